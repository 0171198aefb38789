"""The application-group folder that the host shares with the widget extension."""

import json
import os
import tempfile
from pathlib import Path

DEFAULT_GROUP = "7KQ2T4VRNL.app.tavrinel"


def data_home(environ=os.environ):
    """The user's data folder, by the XDG rules: only absolute values count."""
    xdg = environ.get("XDG_DATA_HOME", "")
    if xdg.startswith("/"):
        return Path(xdg)
    home = environ.get("HOME", "")
    if home.startswith("/"):
        return Path(home) / ".local" / "share"
    raise RuntimeError("nem XDG_DATA_HOME nem HOME indicam uma pasta absoluta")


class Container:
    """`widgets/` is ours to write; `actions/` holds the widgets' command files."""

    def __init__(self, root):
        self.root = Path(root)
        self.widgets = self.root / "widgets"
        self.actions = self.root / "actions"

    @classmethod
    def from_environment(cls, environ=os.environ):
        group = environ.get("TAVRINEL_APP_GROUP") or DEFAULT_GROUP
        if "/" in group or group in (".", ".."):
            raise RuntimeError(f"grupo de aplicativos inválido: {group!r}")
        return cls(data_home(environ) / "group-containers" / group)

    def write_bytes(self, name, data):
        """Replaces widgets/<name> whole: the widgets never see a half-written file."""
        path = self.widgets / name
        path.parent.mkdir(parents=True, exist_ok=True)
        descriptor, temporary = tempfile.mkstemp(dir=path.parent, prefix=".", suffix=".tmp")
        try:
            with os.fdopen(descriptor, "wb") as file:
                file.write(data)
            os.chmod(temporary, 0o644)
            os.replace(temporary, path)
        except BaseException:
            os.unlink(temporary)
            raise

    def write_json(self, name, value):
        self.write_bytes(name, json.dumps(value, ensure_ascii=False, indent=2).encode("utf-8"))

    def command_files(self):
        """Finished command files, oldest first (their names start with the time)."""
        if not self.actions.is_dir():
            return []
        return sorted(
            path for path in self.actions.iterdir()
            if path.suffix == ".json" and not path.name.startswith(".") and path.is_file())
