// Drives KWin's pointer through its fake-input protocol, for tests of windows inside a
// headless KWin. Reads commands from standard input, one a line, and answers each with "ok"
// once the compositor has seen it (or "error" and ends):
//   move X Y      the pointer to (X, Y) in the compositor's logical pixels
//   press N       button N down (Linux input codes: 272 left, 273 right)
//   release N     button N up
// KWin accepts the requests of unauthorised clients only with
// KWIN_WAYLAND_NO_PERMISSION_CHECKS=1.
#include "fake-input-client-protocol.h"

#include <stdio.h>
#include <string.h>
#include <wayland-client.h>

struct state {
    struct org_kde_kwin_fake_input* input;
};

static void onGlobal(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                     uint32_t version) {
    struct state* state = data;
    if (strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0) {
        state->input = wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface,
                                        version < 4 ? version : 4);
    }
}

static void onGlobalRemove(void* data, struct wl_registry* registry, uint32_t name) {
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registryListener = {onGlobal, onGlobalRemove};

int main(void) {
    struct wl_display* display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "kwin_fake_input: no Wayland display\n");
        return 1;
    }
    struct state state = {NULL};
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &state);
    wl_display_roundtrip(display);
    if (!state.input) {
        fprintf(stderr, "kwin_fake_input: the compositor offers no fake input\n");
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(state.input, "tests", "drive the pointer in tests");
    char line[128];
    while (fgets(line, sizeof line, stdin)) {
        double x = 0;
        double y = 0;
        unsigned button = 0;
        if (sscanf(line, "move %lf %lf", &x, &y) == 2) {
            org_kde_kwin_fake_input_pointer_motion_absolute(state.input, wl_fixed_from_double(x),
                                                            wl_fixed_from_double(y));
        } else if (sscanf(line, "press %u", &button) == 1) {
            org_kde_kwin_fake_input_button(state.input, button, WL_POINTER_BUTTON_STATE_PRESSED);
        } else if (sscanf(line, "release %u", &button) == 1) {
            org_kde_kwin_fake_input_button(state.input, button, WL_POINTER_BUTTON_STATE_RELEASED);
        } else {
            puts("error");
            return 2;
        }
        if (wl_display_roundtrip(display) < 0) {
            puts("error");
            return 1;
        }
        puts("ok");
        fflush(stdout);
    }
    org_kde_kwin_fake_input_destroy(state.input);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return 0;
}
