/*
 * libTavrinelWidgets: how a host application asks the widget host to reload its widgets and
 * learns which widgets the user has placed.
 *
 * Strings in are NUL-terminated UTF-8 and stay the caller's. Strings out are fresh heap blocks
 * owned by the caller, released with tavrinel_free exactly once. Every function may be called
 * from any thread, at the same time, whether or not the process runs a GLib main loop.
 */
#ifndef TAVRINEL_WIDGETS_H
#define TAVRINEL_WIDGETS_H

#if defined(__GNUC__)
#define TAVRINEL_WIDGETS_API __attribute__((visibility("default")))
#else
#define TAVRINEL_WIDGETS_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Asks for the timelines of every placed widget of `kind` (for example "tavrinel.slot.3") to
 * be made again; with NULL, of every placed widget. Call it after writing one plugin's content,
 * or with NULL after several. Bytes that are not UTF-8 become U+FFFD. Returns at once.
 */
TAVRINEL_WIDGETS_API void tavrinel_reload_widgets(const char* kind);

/*
 * Asks the widget gallery to read the slot names, descriptions and sizes again (when the
 * running host offers it), then reloads every widget. Call it after changing the slot index.
 * Returns at once.
 */
TAVRINEL_WIDGETS_API void tavrinel_refresh_gallery(void);

/*
 * The kinds of all placed widgets, joined by "," in the host's order, a kind placed twice
 * appearing twice: "tavrinel.slot.1,tavrinel.slot.4,tavrinel.slot.1". The empty string when
 * nothing is placed. NULL when no answer came within 3 seconds or the host failed: a missing
 * answer, never an empty list. Blocks the caller for at most 3 seconds. Release the result
 * with tavrinel_free.
 */
TAVRINEL_WIDGETS_API char* tavrinel_current_widgets(void);

/* Releases a result of tavrinel_current_widgets. NULL does nothing. */
TAVRINEL_WIDGETS_API void tavrinel_free(char* p);

#ifdef __cplusplus
}
#endif

#endif /* TAVRINEL_WIDGETS_H */
