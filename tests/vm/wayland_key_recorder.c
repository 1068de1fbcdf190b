// A native Wayland client that writes down every key the compositor gives it, for the virtual machine's
// Wayland test (tests/vm/wayland_guest.sh): one window of plain shm pixels, so that a compositor maps and
// focuses it, and a keyboard read through xkbcommon with the keymap the compositor sends.
//
// Usage: wayland_key_recorder FILE
//
// FILE gets one line per event, written at once:
//   ready                          the window is mapped (its first buffer is committed)
//   enter                          the keyboard focus came to the window
//   press SYM TEXT MODS            a key went down: its keysym name, the text it types as hexadecimal
//   release SYM TEXT MODS          bytes ("-" for none) and the modifiers in effect ("Shift+Control",
//                                  "-" for none), as the client's own keyboard state sees them then
// Key repeat is left to clients; this one repeats nothing, so every press line is a key event sent.
// Ends on SIGTERM or when the compositor goes.

#define _GNU_SOURCE
#include "xdg-shell-client-protocol.h"

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

// State every listener reaches through its data pointer: the globals bound from the registry, the
// window's objects, and the xkb objects the key handler reads.
struct recorder {
    FILE* out;
    struct wl_compositor* compositor;
    struct wl_shm* shm;
    struct xdg_wm_base* wm_base;
    struct wl_seat* seat;
    struct wl_keyboard* keyboard;
    struct wl_surface* surface;
    struct xdg_surface* xdg_surface;
    struct xdg_toplevel* toplevel;
    struct wl_buffer* buffer;
    // Starts at 320x240 in main() and takes the compositor's size whenever it suggests a positive
    // one.
    int width, height;
    // Set at the first configure so "ready" is written only once however often the window is
    // reconfigured.
    int mapped;
    struct xkb_context* xkb;
    struct xkb_keymap* keymap;
    // NULL until the first usable keymap arrives; the key handler checks it, and keymap and state
    // are always replaced together.
    struct xkb_state* state;
};

static void record(struct recorder* r, const char* line) {
    // Flushed after every line so the test script sees each event at once, even if the process is
    // then killed.
    fprintf(r->out, "%s\n", line);
    fflush(r->out);
}

// A white buffer of the window's size; the pixels only have to exist for the window to be mapped.
static struct wl_buffer* make_buffer(struct recorder* r, int width, int height) {
    // XRGB8888 takes 4 bytes per pixel: at 320x240 the stride is 1280 and the buffer 307200 bytes.
    const int stride = width * 4;
    const size_t size = (size_t)stride * (size_t)height;
    // An anonymous in-memory file the compositor maps through the pool; any failure here ends the
    // client.
    int fd = memfd_create("wayland-key-recorder", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, (off_t)size) != 0) {
        perror("shm buffer");
        exit(1);
    }
    void* pixels = mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
        perror("mmap");
        exit(1);
    }
    // 0xff bytes make every pixel white; the client never draws again, so its own mapping is
    // dropped while the file keeps the pixels.
    memset(pixels, 0xff, size);
    munmap(pixels, size);
    struct wl_shm_pool* pool = wl_shm_create_pool(r->shm, fd, (int32_t)size);
    struct wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps the pool's memory alive, so pool and descriptor can go at once.
    wl_shm_pool_destroy(pool);
    close(fd);
    return buffer;
}

static void wm_base_ping(void* data, struct xdg_wm_base* wm_base, uint32_t serial) {
    (void)data;
    // Answering pings keeps the compositor from treating the client as unresponsive.
    xdg_wm_base_pong(wm_base, serial);
}
static const struct xdg_wm_base_listener wm_base_listener = {wm_base_ping};

static void surface_configure(void* data, struct xdg_surface* xdg_surface, uint32_t serial) {
    struct recorder* r = data;
    // Acknowledged before the commit below, so the committed buffer answers this configure;
    // toplevel_configure has already stored the size this configure brings.
    xdg_surface_ack_configure(xdg_surface, serial);
    if (r->buffer)
        wl_buffer_destroy(r->buffer);
    // Each configure gets a fresh buffer at the current size, and the previous one is destroyed.
    r->buffer = make_buffer(r, r->width, r->height);
    wl_surface_attach(r->surface, r->buffer, 0, 0);
    wl_surface_damage(r->surface, 0, 0, r->width, r->height);
    wl_surface_commit(r->surface);
    // "ready" follows the first commit that carries a buffer, which is what maps the window.
    if (!r->mapped) {
        r->mapped = 1;
        record(r, "ready");
    }
}
static const struct xdg_surface_listener surface_listener = {surface_configure};

static void toplevel_configure(void* data, struct xdg_toplevel* toplevel, int32_t width, int32_t height,
                               struct wl_array* states) {
    (void)toplevel;
    (void)states;
    struct recorder* r = data;
    // Zero means the client may pick its size, so the previous size stays.
    if (width > 0 && height > 0) {
        r->width = width;
        r->height = height;
    }
}
// Ignored: the window stays until SIGTERM or the compositor goes.
static void toplevel_close(void* data, struct xdg_toplevel* toplevel) {
    (void)data;
    (void)toplevel;
}
static const struct xdg_toplevel_listener toplevel_listener = {.configure = toplevel_configure,
                                                               .close = toplevel_close};

static void keyboard_keymap(void* data, struct wl_keyboard* keyboard, uint32_t format, int32_t fd, uint32_t size) {
    (void)keyboard;
    struct recorder* r = data;
    // Only XKB text keymaps are used; the descriptor is closed on every path.
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
        close(fd);
        return;
    }
    char* text = mmap(NULL, size, PROT_READ, MAP_PRIVATE, fd, 0);
    // The mapping stays valid after the descriptor is closed.
    close(fd);
    if (text == MAP_FAILED)
        return;
    struct xkb_keymap* keymap =
        xkb_keymap_new_from_string(r->xkb, text, XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    munmap(text, size);
    // On failure the previous keymap and state stay in use.
    if (!keymap) {
        record(r, "error keymap");
        return;
    }
    // On the first keymap both are still NULL, which xkbcommon's unref functions accept.
    xkb_state_unref(r->state);
    xkb_keymap_unref(r->keymap);
    r->keymap = keymap;
    // A fresh state has no modifiers active until the next modifiers event.
    r->state = xkb_state_new(keymap);
}

static void keyboard_enter(void* data, struct wl_keyboard* keyboard, uint32_t serial, struct wl_surface* surface,
                           struct wl_array* keys) {
    (void)keyboard;
    (void)serial;
    (void)surface;
    (void)keys;
    // Keys already held when focus arrives are not recorded as presses.
    record(data, "enter");
}

static void keyboard_leave(void* data, struct wl_keyboard* keyboard, uint32_t serial, struct wl_surface* surface) {
    (void)keyboard;
    (void)serial;
    (void)surface;
    record(data, "leave");
}

static void keyboard_key(void* data, struct wl_keyboard* keyboard, uint32_t serial, uint32_t time, uint32_t key,
                         uint32_t state) {
    (void)keyboard;
    (void)serial;
    (void)time;
    struct recorder* r = data;
    // Written as an error line rather than dropped so the test sees that a key came too early.
    if (!r->state) {
        record(r, "error key before keymap");
        return;
    }
    // Wayland sends evdev codes and XKB keycodes are evdev plus 8: KEY_A, evdev 30, is XKB keycode
    // 38.
    const xkb_keycode_t code = key + 8; // evdev code to XKB keycode
    char name[64];
    xkb_keysym_get_name(xkb_state_key_get_one_sym(r->state, code), name, sizeof name);
    char text[16];
    // Returns the byte count without the NUL, 0 for keys that type nothing, which leaves hex as
    // "-".
    const int length = xkb_state_key_get_utf8(r->state, code, text, sizeof text);
    char hex[40] = "-";
    // At most 15 bytes are shown, two hex digits each, so "a" gives "61"; 31 characters fit in
    // hex.
    for (int k = 0; k < length && k < (int)sizeof text - 1; ++k)
        sprintf(hex + 2 * k, "%02x", (unsigned char)text[k]);
    // Checked in this fixed order, so Control held with Shift still reads "Shift+Control".
    static const char* const modifiers[] = {XKB_MOD_NAME_SHIFT, XKB_MOD_NAME_CTRL, XKB_MOD_NAME_ALT, XKB_MOD_NAME_LOGO};
    static const char* const shown[] = {"Shift", "Control", "Alt", "Super"};
    char mods[64] = "";
    for (size_t k = 0; k < sizeof modifiers / sizeof *modifiers; ++k)
        if (xkb_state_mod_name_is_active(r->state, modifiers[k], XKB_STATE_MODS_EFFECTIVE) > 0) {
            if (mods[0])
                strcat(mods, "+");
            strcat(mods, shown[k]);
        }
    char line[192];
    // Any key state other than pressed is written as a release.
    snprintf(line, sizeof line, "%s %s %s %s", state == WL_KEYBOARD_KEY_STATE_PRESSED ? "press" : "release", name, hex,
             mods[0] ? mods : "-");
    record(r, line);
}

static void keyboard_modifiers(void* data, struct wl_keyboard* keyboard, uint32_t serial, uint32_t depressed,
                               uint32_t latched, uint32_t locked, uint32_t group) {
    (void)keyboard;
    (void)serial;
    struct recorder* r = data;
    // The compositor's group goes in as the locked group with base and latched groups 0; before
    // the first keymap there is no state to update.
    if (r->state)
        xkb_state_update_mask(r->state, depressed, latched, locked, 0, 0, group);
}

static void keyboard_repeat_info(void* data, struct wl_keyboard* keyboard, int32_t rate, int32_t delay) {
    (void)data;
    (void)keyboard;
    (void)rate;
    (void)delay;
}

// Positional, so the order must follow the fields of wl_keyboard_listener.
static const struct wl_keyboard_listener keyboard_listener = {
    keyboard_keymap, keyboard_enter, keyboard_leave, keyboard_key, keyboard_modifiers, keyboard_repeat_info};

// A keyboard can come after the window: the compositor finds the input devices as they appear.
static void seat_capabilities(void* data, struct wl_seat* seat, uint32_t capabilities) {
    struct recorder* r = data;
    // At most one keyboard is held: it is dropped when the capability goes and bound afresh if it
    // returns.
    const int has = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
    if (has && !r->keyboard) {
        r->keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(r->keyboard, &keyboard_listener, r);
    } else if (!has && r->keyboard) {
        wl_keyboard_destroy(r->keyboard);
        r->keyboard = NULL;
    }
}
static void seat_name(void* data, struct wl_seat* seat, const char* name) {
    (void)data;
    (void)seat;
    (void)name;
}
static const struct wl_seat_listener seat_listener = {seat_capabilities, seat_name};

static void registry_global(void* data, struct wl_registry* registry, uint32_t id, const char* interface,
                            uint32_t version) {
    struct recorder* r = data;
    if (strcmp(interface, wl_compositor_interface.name) == 0) {
        // Versions are pinned to those whose events the listeners here cover.
        r->compositor = wl_registry_bind(registry, id, &wl_compositor_interface, 4);
    } else if (strcmp(interface, wl_shm_interface.name) == 0) {
        r->shm = wl_registry_bind(registry, id, &wl_shm_interface, 1);
    } else if (strcmp(interface, xdg_wm_base_interface.name) == 0) {
        r->wm_base = wl_registry_bind(registry, id, &xdg_wm_base_interface, 1);
        xdg_wm_base_add_listener(r->wm_base, &wm_base_listener, r);
    } else if (strcmp(interface, wl_seat_interface.name) == 0 && !r->seat) {
        // Capped at 5 and never above what the compositor offers, which would be a protocol error;
        // the keyboard shares this version, whose events the six-entry listener covers.
        r->seat = wl_registry_bind(registry, id, &wl_seat_interface, version < 5 ? version : 5);
        wl_seat_add_listener(r->seat, &seat_listener, r);
    }
}
static void registry_global_remove(void* data, struct wl_registry* registry, uint32_t id) {
    (void)data;
    (void)registry;
    (void)id;
}
static const struct wl_registry_listener registry_listener = {registry_global, registry_global_remove};

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    // Zeroed so every object pointer, buffer and keymap starts NULL, which the handlers test.
    struct recorder r = {0};
    r.width = 320;
    r.height = 240;
    r.out = fopen(argv[1], "w");
    if (!r.out) {
        fprintf(stderr, "%s: %s\n", argv[1], strerror(errno));
        return 1;
    }
    r.xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    struct wl_display* display = wl_display_connect(NULL);
    if (!display || !r.xkb) {
        // Written before exiting even if only the xkb context failed, so the test script learns
        // why the client stopped.
        record(&r, "error no display");
        return 1;
    }
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, &r);
    // One roundtrip delivers all globals present now, so the check below sees every bind.
    wl_display_roundtrip(display);
    if (!r.compositor || !r.shm || !r.wm_base || !r.seat) {
        record(&r, "error the compositor lacks wl_compositor, wl_shm, xdg_wm_base or wl_seat");
        return 1;
    }
    r.surface = wl_compositor_create_surface(r.compositor);
    r.xdg_surface = xdg_wm_base_get_xdg_surface(r.wm_base, r.surface);
    xdg_surface_add_listener(r.xdg_surface, &surface_listener, &r);
    r.toplevel = xdg_surface_get_toplevel(r.xdg_surface);
    xdg_toplevel_add_listener(r.toplevel, &toplevel_listener, &r);
    xdg_toplevel_set_title(r.toplevel, "key recorder");
    // The first commit carries no buffer; it asks the compositor for the initial configure, which
    // attaches one.
    wl_surface_commit(r.surface);
    // Dispatches until the connection fails; SIGTERM ends the process through its default action,
    // so "gone" appears only when the compositor goes.
    while (wl_display_dispatch(display) != -1) {
    }
    record(&r, "gone");
    return 0;
}
