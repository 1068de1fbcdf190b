// Clicks the left button at a point of KWin's screen through KWin's fake-input protocol: the only pointer
// of a KWin without input devices (its virtual backend), and so the only way a test's click reaches an X
// client of its XWayland (XTEST clicks go nowhere while the seat has no pointer).
//
// usage: kwin_click X Y      (WAYLAND_DISPLAY names KWin's socket)

#include "fake-input-client-protocol.h"

#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static struct org_kde_kwin_fake_input* fake_input;

static void global_added(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                         uint32_t version) {
    (void)data;
    if (strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 3)
        fake_input = wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 3);
}

static void global_removed(void* data, struct wl_registry* registry, uint32_t name) {
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registry_listener = {global_added, global_removed};

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: kwin_click X Y\n");
        return 2;
    }
    struct wl_display* display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "kwin_click: no Wayland display\n");
        return 1;
    }
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    wl_display_roundtrip(display);
    if (!fake_input) {
        fprintf(stderr, "kwin_click: the compositor offers no org_kde_kwin_fake_input (version 3)\n");
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(fake_input, "kwin_click", "a test clicks into the session");
    org_kde_kwin_fake_input_pointer_motion_absolute(fake_input, wl_fixed_from_int(atoi(argv[1])),
                                                    wl_fixed_from_int(atoi(argv[2])));
    wl_display_roundtrip(display);
    usleep(200 * 1000); // the window under the pointer learns of it before the press
    org_kde_kwin_fake_input_button(fake_input, BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
    wl_display_roundtrip(display);
    usleep(50 * 1000);
    org_kde_kwin_fake_input_button(fake_input, BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
