/* velmorix-wlr-input: a keyboard and a pointer for a wlroots compositor (sway), through
 * zwp_virtual_keyboard_manager_v1 and zwlr_virtual_pointer_manager_v1. Both devices exist while
 * the tool runs: a test keeps one tool reading stdin for its whole length, since a seat without
 * a keyboard gives no window the keyboard focus.
 *
 * Commands come from argv (separated by ";") or, with no arguments, one per line on stdin:
 *   move X Y               pointer to X, Y in the compositor's logical coordinates (the outputs'
 *                          xdg-output places; the first output's top-left corner is 0, 0)
 *   button B down|up|click B: left, right, middle or a Linux BTN_* code
 *   key CODE down|up|tap   CODE: a Linux evdev key code (KEY_LEFTALT 56, KEY_LEFTSHIFT 42, ...)
 *   sleep MS               waits MS milliseconds (for pacing a gesture, never for syncing)
 *   sync                   waits until the compositor has handled every request sent so far
 * The keyboard has the "us" layout; after each key the tool sends the modifier state that key
 * leaves, as a real keyboard's driver does. Each command ends with a round trip, so when the
 * tool answers "ok" the compositor has processed it. Exit code: 0 done, 1 usage or command
 * error, 2 the compositor does not offer the virtual keyboard or pointer, 3 no Wayland
 * connection.
 */
#define _GNU_SOURCE
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
#include "../input-commands.h"

enum { MAX_OUTPUTS = 8 };
struct output {
    struct wl_output *output;
    struct zxdg_output_v1 *xdg_output;
    int x, y, width, height;
};

static struct wl_seat *seat;
static struct zwp_virtual_keyboard_manager_v1 *keyboard_manager;
static struct zwlr_virtual_pointer_manager_v1 *pointer_manager;
static struct zxdg_output_manager_v1 *output_manager;
static struct output outputs[MAX_OUTPUTS];
static int output_count;
static struct zwp_virtual_keyboard_v1 *keyboard;
static struct zwlr_virtual_pointer_v1 *pointer;
static struct xkb_state *xkb_state;

static void global_add(void *data, struct wl_registry *registry, uint32_t name, const char *interface,
                       uint32_t version)
{
    (void)data;
    (void)version;
    if (strcmp(interface, wl_seat_interface.name) == 0 && !seat)
        seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
    else if (strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0)
        keyboard_manager = wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1);
    else if (strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        pointer_manager = wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1);
    else if (strcmp(interface, zxdg_output_manager_v1_interface.name) == 0)
        output_manager = wl_registry_bind(registry, name, &zxdg_output_manager_v1_interface, 2);
    else if (strcmp(interface, wl_output_interface.name) == 0 && output_count < MAX_OUTPUTS)
        outputs[output_count++].output = wl_registry_bind(registry, name, &wl_output_interface, 1);
}

static void global_remove(void *data, struct wl_registry *registry, uint32_t name)
{
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registry_listener = {global_add, global_remove};

static void xdg_position(void *data, struct zxdg_output_v1 *xdg_output, int32_t x, int32_t y)
{
    (void)xdg_output;
    struct output *output = data;
    output->x = x;
    output->y = y;
}

static void xdg_size(void *data, struct zxdg_output_v1 *xdg_output, int32_t width, int32_t height)
{
    (void)xdg_output;
    struct output *output = data;
    output->width = width;
    output->height = height;
}

static void xdg_done(void *data, struct zxdg_output_v1 *xdg_output) { (void)data; (void)xdg_output; }
static void xdg_name(void *data, struct zxdg_output_v1 *xdg_output, const char *name)
{
    (void)data;
    (void)xdg_output;
    (void)name;
}
static const struct zxdg_output_v1_listener xdg_output_listener = {xdg_position, xdg_size, xdg_done, xdg_name,
                                                                   xdg_name};

static uint32_t now_ms(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (uint32_t)(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

/* The keyboard's layout goes to the compositor as a keymap file; the same keymap keeps the
 * modifier state here. */
static int make_keyboard(void)
{
    struct xkb_context *context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    struct xkb_rule_names names = {.layout = "us"};
    struct xkb_keymap *keymap = context ? xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : NULL;
    if (!keymap) {
        fprintf(stderr, "wlr-input: cannot compile the us keymap (xkb-data missing?)\n");
        return -1;
    }
    char *text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    size_t size = strlen(text) + 1;
    int fd = memfd_create("velmorix-keymap", MFD_CLOEXEC);
    if (fd < 0 || write(fd, text, size) != (ssize_t)size) {
        fprintf(stderr, "wlr-input: cannot write the keymap: %s\n", strerror(errno));
        return -1;
    }
    keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(keyboard_manager, seat);
    zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, (uint32_t)size);
    close(fd);
    free(text);
    xkb_state = xkb_state_new(keymap);
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
    return 0;
}

static void send_key(uint32_t code, int pressed)
{
    zwp_virtual_keyboard_v1_key(keyboard, now_ms(), code,
                                pressed ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
    xkb_state_update_key(xkb_state, code + 8, pressed ? XKB_KEY_DOWN : XKB_KEY_UP);
    zwp_virtual_keyboard_v1_modifiers(keyboard, xkb_state_serialize_mods(xkb_state, XKB_STATE_MODS_DEPRESSED),
                                      xkb_state_serialize_mods(xkb_state, XKB_STATE_MODS_LATCHED),
                                      xkb_state_serialize_mods(xkb_state, XKB_STATE_MODS_LOCKED),
                                      xkb_state_serialize_layout(xkb_state, XKB_STATE_LAYOUT_EFFECTIVE));
}

/* The box around all outputs: absolute motion is a fraction of it. */
static void layout_box(int *left, int *top, int *right, int *bottom)
{
    *left = *top = 0;
    *right = *bottom = 1;
    for (int i = 0; i < output_count; ++i) {
        const struct output *o = &outputs[i];
        if (i == 0 || o->x < *left)
            *left = o->x;
        if (i == 0 || o->y < *top)
            *top = o->y;
        if (i == 0 || o->x + o->width > *right)
            *right = o->x + o->width;
        if (i == 0 || o->y + o->height > *bottom)
            *bottom = o->y + o->height;
    }
}

static int run_command(void *context, int argc, char **argv)
{
    struct wl_display *display = context;
    if (argc == 0)
        return 0;
    const char *verb = argv[0];
    if (strcmp(verb, "move") == 0 && argc == 3) {
        long x, y;
        int left, top, right, bottom;
        layout_box(&left, &top, &right, &bottom);
        if (parse_long(argv[1], &x) || parse_long(argv[2], &y) || x < left || x >= right || y < top || y >= bottom)
            goto bad;
        zwlr_virtual_pointer_v1_motion_absolute(pointer, now_ms(), (uint32_t)(x - left), (uint32_t)(y - top),
                                                (uint32_t)(right - left), (uint32_t)(bottom - top));
        zwlr_virtual_pointer_v1_frame(pointer);
    } else if (strcmp(verb, "button") == 0 && argc == 3) {
        uint32_t button;
        int action = parse_action(argv[2]);
        if (parse_button(argv[1], &button) || action < 0)
            goto bad;
        if (action != 1) {
            zwlr_virtual_pointer_v1_button(pointer, now_ms(), button, WL_POINTER_BUTTON_STATE_PRESSED);
            zwlr_virtual_pointer_v1_frame(pointer);
        }
        if (action != 0) {
            zwlr_virtual_pointer_v1_button(pointer, now_ms(), button, WL_POINTER_BUTTON_STATE_RELEASED);
            zwlr_virtual_pointer_v1_frame(pointer);
        }
    } else if (strcmp(verb, "key") == 0 && argc == 3) {
        long code;
        int action = parse_action(argv[2]);
        if (parse_long(argv[1], &code) || code <= 0 || action < 0)
            goto bad;
        if (action != 1)
            send_key((uint32_t)code, 1);
        if (action != 0)
            send_key((uint32_t)code, 0);
    } else if (strcmp(verb, "sleep") == 0 && argc == 2) {
        long ms;
        if (parse_long(argv[1], &ms) || ms < 0)
            goto bad;
        struct timespec delay = {ms / 1000, (ms % 1000) * 1000000L};
        while (nanosleep(&delay, &delay) != 0 && errno == EINTR) {
        }
    } else if (strcmp(verb, "sync") == 0 && argc == 1) {
        /* the round trip below does it */
    } else {
        goto bad;
    }
    if (wl_display_roundtrip(display) < 0) {
        fprintf(stderr, "wlr-input: lost the connection to the compositor\n");
        return 3;
    }
    return 0;
bad:
    fprintf(stderr, "wlr-input: cannot understand command:");
    for (int i = 0; i < argc; ++i)
        fprintf(stderr, " %s", argv[i]);
    fprintf(stderr, "\n");
    return 1;
}

int main(int argc, char **argv)
{
    if (argc > 1 && (strcmp(argv[1], "-h") == 0 || strcmp(argv[1], "--help") == 0)) {
        printf("usage: %s [COMMAND ARGS... [; COMMAND ARGS...]]  (no arguments: commands on stdin)\n"
               "commands: move X Y | button left|right|middle|CODE down|up|click |\n"
               "          key CODE down|up|tap | sleep MS | sync\n",
               argv[0]);
        return 0;
    }
    struct wl_display *display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "wlr-input: cannot connect to the Wayland display\n");
        return 3;
    }
    struct wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    wl_display_roundtrip(display);
    if (!seat || !keyboard_manager || !pointer_manager || !output_manager) {
        fprintf(stderr, "wlr-input: the compositor does not offer%s%s%s%s\n", seat ? "" : " wl_seat",
                keyboard_manager ? "" : " zwp_virtual_keyboard_manager_v1",
                pointer_manager ? "" : " zwlr_virtual_pointer_manager_v1",
                output_manager ? "" : " zxdg_output_manager_v1");
        wl_display_disconnect(display);
        return 2;
    }
    for (int i = 0; i < output_count; ++i) {
        outputs[i].xdg_output = zxdg_output_manager_v1_get_xdg_output(output_manager, outputs[i].output);
        zxdg_output_v1_add_listener(outputs[i].xdg_output, &xdg_output_listener, &outputs[i]);
    }
    if (make_keyboard() < 0)
        return 1;
    pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(pointer_manager, seat);
    if (wl_display_roundtrip(display) < 0)
        return 3;

    int status = run_commands(argc - 1, argv + 1, run_command, display, "wlr-input");
    zwp_virtual_keyboard_v1_destroy(keyboard);
    zwlr_virtual_pointer_v1_destroy(pointer);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return status;
}
