"""The widget control library, when the bundle has one: it tells the widgets to reload and
lists the placed ones."""

import ctypes
import os

from .log import log

LIBRARY_NAME = "libTavrinelWidgets.so"


class Control:
    def __init__(self, library):
        self._library = library
        library.tavrinel_reload_widgets.argtypes = [ctypes.c_char_p]
        library.tavrinel_reload_widgets.restype = None
        library.tavrinel_refresh_gallery.argtypes = []
        library.tavrinel_refresh_gallery.restype = None
        # A pointer, not c_char_p: the block must go back to tavrinel_free, not be copied and lost.
        library.tavrinel_current_widgets.argtypes = []
        library.tavrinel_current_widgets.restype = ctypes.c_void_p
        library.tavrinel_free.argtypes = [ctypes.c_void_p]
        library.tavrinel_free.restype = None

    @classmethod
    def load(cls, environ=os.environ):
        """Contents/Frameworks beside the launcher's Contents/MacOS; None when absent."""
        app = environ.get("TAVRINEL_APP")
        if not app:
            return None
        contents = os.path.dirname(os.path.dirname(os.path.realpath(app)))
        path = os.path.join(contents, "Frameworks", LIBRARY_NAME)
        if not os.path.exists(path):
            return None
        try:
            return cls(ctypes.CDLL(path))
        except (OSError, AttributeError) as error:
            log(f"biblioteca de controle ignorada ({path}): {error}")
            return None

    def reload(self, slot):
        self._library.tavrinel_reload_widgets(f"tavrinel.slot.{slot}".encode())

    def refresh_gallery(self):
        self._library.tavrinel_refresh_gallery()

    def placed_kinds(self):
        """The kinds of the placed widgets in the widget host's order; None when it did not
        answer (within 3 seconds), which is not the same as nothing placed."""
        block = self._library.tavrinel_current_widgets()
        if block is None:
            return None
        try:
            text = ctypes.string_at(block).decode("utf-8")
        finally:
            self._library.tavrinel_free(block)
        return text.split(",") if text else []
