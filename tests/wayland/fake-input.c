/* velmorix-fake-input: drives KWin's pointer and keyboard through org_kde_kwin_fake_input.
 *
 * KWin offers that global only to an executable whose desktop entry (Exec= this file's
 * absolute path) lists it in X-KDE-Wayland-Interfaces; kwin-session.sh writes such an entry
 * with --allow-wayland.
 *
 * Commands come from argv (separated by ";" or as one command per invocation) or, with no
 * arguments, one per line on stdin:
 *   move X Y               pointer to absolute (logical) X, Y
 *   rel DX DY              pointer by DX, DY
 *   button B down|up|click B: left, right, middle or a Linux BTN_* code
 *   key CODE down|up|tap   CODE: a Linux evdev key code (KEY_LEFTALT 56, KEY_TAB 15, ...)
 *   wheel DY               vertical scroll by DY
 *   sleep MS               waits MS milliseconds (for pacing a gesture, never for syncing)
 *   sync                   waits until KWin has handled every request sent so far
 * Each command ends with a round trip to KWin, so when the tool answers "ok" KWin has
 * processed it. Exit code: 0 done, 1 usage or command error, 2 KWin does not offer the
 * interface to this executable (not authorised), 3 no Wayland connection.
 */
#define _POSIX_C_SOURCE 200809L
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <wayland-client.h>

#include "fake-input-client-protocol.h"
#include "input-commands.h"

static struct org_kde_kwin_fake_input *fake;
static uint32_t fake_version;

static void global_add(void *data, struct wl_registry *registry, uint32_t name,
                       const char *interface, uint32_t version)
{
    (void)data;
    if (strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0) {
        fake_version = version < 4 ? version : 4;
        fake = wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, fake_version);
    }
}

static void global_remove(void *data, struct wl_registry *registry, uint32_t name)
{
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registry_listener = {global_add, global_remove};

static int run_command(void *context, int argc, char **argv)
{
    struct wl_display *display = context;
    if (argc == 0)
        return 0;
    const char *verb = argv[0];
    if (strcmp(verb, "move") == 0 && argc == 3) {
        double x, y;
        if (parse_double(argv[1], &x) || parse_double(argv[2], &y))
            goto bad;
        if (fake_version < 3) {
            fprintf(stderr, "fake-input: KWin's interface version %u has no absolute motion\n", fake_version);
            return 1;
        }
        org_kde_kwin_fake_input_pointer_motion_absolute(fake, wl_fixed_from_double(x), wl_fixed_from_double(y));
    } else if (strcmp(verb, "rel") == 0 && argc == 3) {
        double dx, dy;
        if (parse_double(argv[1], &dx) || parse_double(argv[2], &dy))
            goto bad;
        org_kde_kwin_fake_input_pointer_motion(fake, wl_fixed_from_double(dx), wl_fixed_from_double(dy));
    } else if (strcmp(verb, "button") == 0 && argc == 3) {
        uint32_t button;
        int action = parse_action(argv[2]);
        if (parse_button(argv[1], &button) || action < 0)
            goto bad;
        if (action != 1)
            org_kde_kwin_fake_input_button(fake, button, WL_POINTER_BUTTON_STATE_PRESSED);
        if (action != 0)
            org_kde_kwin_fake_input_button(fake, button, WL_POINTER_BUTTON_STATE_RELEASED);
    } else if (strcmp(verb, "key") == 0 && argc == 3) {
        long code;
        int action = parse_action(argv[2]);
        if (parse_long(argv[1], &code) || code <= 0 || action < 0)
            goto bad;
        if (fake_version < 4) {
            fprintf(stderr, "fake-input: KWin's interface version %u has no keyboard\n", fake_version);
            return 1;
        }
        if (action != 1)
            org_kde_kwin_fake_input_keyboard_key(fake, (uint32_t)code, 1);
        if (action != 0)
            org_kde_kwin_fake_input_keyboard_key(fake, (uint32_t)code, 0);
    } else if (strcmp(verb, "wheel") == 0 && argc == 2) {
        double dy;
        if (parse_double(argv[1], &dy))
            goto bad;
        org_kde_kwin_fake_input_axis(fake, WL_POINTER_AXIS_VERTICAL_SCROLL, wl_fixed_from_double(dy));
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
        fprintf(stderr, "fake-input: lost the connection to the compositor\n");
        return 3;
    }
    return 0;
bad:
    fprintf(stderr, "fake-input: cannot understand command:");
    for (int i = 0; i < argc; ++i)
        fprintf(stderr, " %s", argv[i]);
    fprintf(stderr, "\n");
    return 1;
}

int main(int argc, char **argv)
{
    if (argc > 1 && (strcmp(argv[1], "-h") == 0 || strcmp(argv[1], "--help") == 0)) {
        printf("usage: %s [COMMAND ARGS... [; COMMAND ARGS...]]  (no arguments: commands on stdin)\n"
               "commands: move X Y | rel DX DY | button left|right|middle|CODE down|up|click |\n"
               "          key CODE down|up|tap | wheel DY | sleep MS | sync\n",
               argv[0]);
        return 0;
    }
    struct wl_display *display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "fake-input: cannot connect to the Wayland display\n");
        return 3;
    }
    struct wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    wl_display_roundtrip(display);
    if (!fake) {
        fprintf(stderr, "fake-input: the compositor does not offer org_kde_kwin_fake_input to this "
                        "executable (is it authorised by a desktop entry?)\n");
        wl_display_disconnect(display);
        return 2;
    }
    org_kde_kwin_fake_input_authenticate(fake, "velmorix-fake-input", "end-to-end tests");
    if (wl_display_roundtrip(display) < 0)
        return 3;

    int status = run_commands(argc - 1, argv + 1, run_command, display, "fake-input");
    wl_proxy_destroy((struct wl_proxy *)fake);  // the request "destroy" exists only from version 5 on
    wl_registry_destroy(registry);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return status;
}
