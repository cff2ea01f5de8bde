/* velmorix-test-window: a native Wayland (xdg-shell) window in one known solid colour.
 *
 * Options:
 *   --color RRGGBB      fill colour (default 2a7fff)
 *   --size WxH          asked size when the compositor leaves the choice (default 800x600)
 *   --fullscreen        asks to be full-screen
 *   --maximized         asks to be maximised
 *   --title TEXT        window title (default "velmorix-test-window")
 *   --app-id ID         xdg app id (default "velmorix-test-window")
 *
 * Reports on stdout, one line each, flushed at once:
 *   ready W H           the first buffer of W x H pixels is shown
 *   configure W H       the compositor asked for a new size
 *   focus in | focus out   wl_keyboard enter / leave
 *   key CODE down|up    a key event while focused (evdev code)
 *   modifiers DEPRESSED LATCHED LOCKED GROUP
 *   pointer enter X Y | pointer motion X Y | pointer leave | button CODE down|up
 *   selection MIME...   a new selection (clipboard) offer and its mime types, or
 *   selection none
 *   pasted N FILE       answer to a paste command
 *   paste-failed REASON
 *   closed              the compositor asked the window to close (the program exits 0)
 * Commands on stdin, one per line:
 *   paste MIME FILE     writes the current selection in MIME to FILE
 *   mimes               prints the current selection's mime types ("selection ...")
 *   quit                exits 0
 * End of stdin is not a quit (so it can run in the background with stdin closed).
 */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include "xdg-shell-client-protocol.h"

struct offer {
    struct wl_data_offer *offer;
    char *mimes[32];
    int mime_count;
};

static struct wl_display *display;
static struct wl_compositor *compositor;
static struct wl_shm *shm;
static struct xdg_wm_base *wm_base;
static struct wl_seat *seat;
static struct wl_data_device_manager *data_device_manager;
static struct wl_data_device *data_device;
static struct wl_keyboard *keyboard;
static struct wl_pointer *pointer;
static struct wl_surface *surface;
static struct xdg_surface *xdg_surface;
static struct xdg_toplevel *toplevel;
static struct wl_buffer *buffer;
static int buffer_width, buffer_height;
static int pending_width, pending_height;
static int asked_width = 800, asked_height = 600;
static uint32_t colour = 0xff2a7fff;
/* The pointer's picture over the window: a square of one colour, its hotspot at its top-left
   corner (--cursor); none asked: the compositor's choice. */
enum { CURSOR_SIZE = 16 };
static uint32_t cursor_colour;
static bool cursor_asked;
static struct wl_surface *cursor_surface;
static bool running = true;
static bool ready_reported;
static struct offer *current_selection;
static struct offer *newest_offer;

static void report(const char *format, ...) __attribute__((format(printf, 1, 2)));
#include <stdarg.h>
static void report(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
    putchar('\n');
    fflush(stdout);
}

static void free_offer(struct offer *offer)
{
    if (!offer)
        return;
    wl_data_offer_destroy(offer->offer);
    for (int i = 0; i < offer->mime_count; ++i)
        free(offer->mimes[i]);
    free(offer);
}

static void report_selection(void)
{
    if (!current_selection) {
        report("selection none");
        return;
    }
    char line[4096] = "selection";
    for (int i = 0; i < current_selection->mime_count; ++i) {
        if (strlen(line) + strlen(current_selection->mimes[i]) + 2 >= sizeof line)
            break;
        strcat(line, " ");
        strcat(line, current_selection->mimes[i]);
    }
    report("%s", line);
}

/* --- buffers --- */

static void buffer_release(void *data, struct wl_buffer *released)
{
    (void)data;
    (void)released;
}
static const struct wl_buffer_listener buffer_listener = {buffer_release};

static struct wl_buffer *make_buffer(int width, int height, uint32_t fill)
{
    const int stride = width * 4;
    const size_t size = (size_t)stride * (size_t)height;
    int fd = memfd_create("velmorix-test-window", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, (off_t)size) < 0) {
        perror("test-window: shared memory");
        exit(1);
    }
    uint32_t *pixels = mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
        perror("test-window: mmap");
        exit(1);
    }
    for (size_t i = 0; i < size / 4; ++i)
        pixels[i] = fill;
    munmap(pixels, size);
    struct wl_shm_pool *pool = wl_shm_create_pool(shm, fd, (int32_t)size);
    struct wl_buffer *made = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    wl_buffer_add_listener(made, &buffer_listener, NULL);
    return made;
}

/* --- xdg-shell --- */

static void wm_base_ping(void *data, struct xdg_wm_base *base, uint32_t serial)
{
    (void)data;
    xdg_wm_base_pong(base, serial);
}
static const struct xdg_wm_base_listener wm_base_listener = {wm_base_ping};

static struct wl_callback *ready_callback;

static void ready_done(void *data, struct wl_callback *callback, uint32_t time)
{
    (void)data;
    (void)time;
    wl_callback_destroy(callback);
    ready_reported = true;
    report("ready %d %d", buffer_width, buffer_height);
}
static const struct wl_callback_listener ready_listener = {ready_done};

static void xdg_surface_configure(void *data, struct xdg_surface *surf, uint32_t serial)
{
    (void)data;
    xdg_surface_ack_configure(surf, serial);
    int width = pending_width > 0 ? pending_width : asked_width;
    int height = pending_height > 0 ? pending_height : asked_height;
    if (!buffer || width != buffer_width || height != buffer_height) {
        if (buffer)
            wl_buffer_destroy(buffer);
        buffer = make_buffer(width, height, colour);
        buffer_width = width;
        buffer_height = height;
        wl_surface_attach(surface, buffer, 0, 0);
        wl_surface_damage_buffer(surface, 0, 0, width, height);
    }
    if (!ready_reported && !ready_callback) {
        ready_callback = wl_surface_frame(surface);
        wl_callback_add_listener(ready_callback, &ready_listener, NULL);
    }
    wl_surface_commit(surface);
}
static const struct xdg_surface_listener xdg_surface_listener = {xdg_surface_configure};

static void toplevel_configure(void *data, struct xdg_toplevel *top, int32_t width, int32_t height,
                               struct wl_array *states)
{
    (void)data;
    (void)top;
    (void)states;
    if (width != pending_width || height != pending_height)
        report("configure %d %d", width, height);
    pending_width = width;
    pending_height = height;
}

static void toplevel_close(void *data, struct xdg_toplevel *top)
{
    (void)data;
    (void)top;
    report("closed");
    running = false;
}

static void toplevel_configure_bounds(void *data, struct xdg_toplevel *top, int32_t width, int32_t height)
{
    (void)data;
    (void)top;
    (void)width;
    (void)height;
}

static void toplevel_wm_capabilities(void *data, struct xdg_toplevel *top, struct wl_array *caps)
{
    (void)data;
    (void)top;
    (void)caps;
}

static const struct xdg_toplevel_listener toplevel_listener = {
    toplevel_configure, toplevel_close, toplevel_configure_bounds, toplevel_wm_capabilities};

/* --- keyboard --- */

static void keyboard_keymap(void *data, struct wl_keyboard *kb, uint32_t format, int32_t fd, uint32_t size)
{
    (void)data;
    (void)kb;
    (void)format;
    (void)size;
    close(fd);
}

static void keyboard_enter(void *data, struct wl_keyboard *kb, uint32_t serial, struct wl_surface *surf,
                           struct wl_array *keys)
{
    (void)data;
    (void)kb;
    (void)serial;
    (void)keys;
    if (surf == surface)
        report("focus in");
}

static void keyboard_leave(void *data, struct wl_keyboard *kb, uint32_t serial, struct wl_surface *surf)
{
    (void)data;
    (void)kb;
    (void)serial;
    if (surf == surface)
        report("focus out");
}

static void keyboard_key(void *data, struct wl_keyboard *kb, uint32_t serial, uint32_t time, uint32_t key,
                         uint32_t state)
{
    (void)data;
    (void)kb;
    (void)serial;
    (void)time;
    report("key %u %s", key, state == WL_KEYBOARD_KEY_STATE_PRESSED ? "down" : "up");
}

static void keyboard_modifiers(void *data, struct wl_keyboard *kb, uint32_t serial, uint32_t depressed,
                               uint32_t latched, uint32_t locked, uint32_t group)
{
    (void)data;
    (void)kb;
    (void)serial;
    report("modifiers %u %u %u %u", depressed, latched, locked, group);
}

static void keyboard_repeat_info(void *data, struct wl_keyboard *kb, int32_t rate, int32_t delay)
{
    (void)data;
    (void)kb;
    (void)rate;
    (void)delay;
}

static const struct wl_keyboard_listener keyboard_listener = {
    keyboard_keymap, keyboard_enter, keyboard_leave, keyboard_key, keyboard_modifiers, keyboard_repeat_info};

/* --- pointer --- */

static void pointer_enter(void *data, struct wl_pointer *p, uint32_t serial, struct wl_surface *surf,
                          wl_fixed_t x, wl_fixed_t y)
{
    (void)data;
    (void)surf;
    if (cursor_asked) {
        if (!cursor_surface) {
            cursor_surface = wl_compositor_create_surface(compositor);
            wl_surface_attach(cursor_surface, make_buffer(CURSOR_SIZE, CURSOR_SIZE, cursor_colour), 0, 0);
            wl_surface_damage(cursor_surface, 0, 0, CURSOR_SIZE, CURSOR_SIZE);
            wl_surface_commit(cursor_surface);
        }
        wl_pointer_set_cursor(p, serial, cursor_surface, 0, 0);
    }
    report("pointer enter %d %d", wl_fixed_to_int(x), wl_fixed_to_int(y));
}

static void pointer_leave(void *data, struct wl_pointer *p, uint32_t serial, struct wl_surface *surf)
{
    (void)data;
    (void)p;
    (void)serial;
    (void)surf;
    report("pointer leave");
}

static void pointer_motion(void *data, struct wl_pointer *p, uint32_t time, wl_fixed_t x, wl_fixed_t y)
{
    (void)data;
    (void)p;
    (void)time;
    report("pointer motion %d %d", wl_fixed_to_int(x), wl_fixed_to_int(y));
}

static void pointer_button(void *data, struct wl_pointer *p, uint32_t serial, uint32_t time, uint32_t button,
                           uint32_t state)
{
    (void)data;
    (void)p;
    (void)serial;
    (void)time;
    report("button %u %s", button, state == WL_POINTER_BUTTON_STATE_PRESSED ? "down" : "up");
}

static void pointer_axis(void *data, struct wl_pointer *p, uint32_t time, uint32_t axis, wl_fixed_t value)
{
    (void)data;
    (void)p;
    (void)time;
    (void)axis;
    (void)value;
}

static void pointer_frame(void *data, struct wl_pointer *p)
{
    (void)data;
    (void)p;
}

static void pointer_axis_source(void *data, struct wl_pointer *p, uint32_t source)
{
    (void)data;
    (void)p;
    (void)source;
}

static void pointer_axis_stop(void *data, struct wl_pointer *p, uint32_t time, uint32_t axis)
{
    (void)data;
    (void)p;
    (void)time;
    (void)axis;
}

static void pointer_axis_discrete(void *data, struct wl_pointer *p, uint32_t axis, int32_t discrete)
{
    (void)data;
    (void)p;
    (void)axis;
    (void)discrete;
}

/* Designated: newer headers have more members (seat version 5 is bound, so they stay unused). */
static const struct wl_pointer_listener pointer_listener = {
    .enter = pointer_enter,
    .leave = pointer_leave,
    .motion = pointer_motion,
    .button = pointer_button,
    .axis = pointer_axis,
    .frame = pointer_frame,
    .axis_source = pointer_axis_source,
    .axis_stop = pointer_axis_stop,
    .axis_discrete = pointer_axis_discrete,
};

/* --- clipboard --- */

static void offer_offer(void *data, struct wl_data_offer *o, const char *mime)
{
    (void)o;
    struct offer *offer = data;
    if (offer->mime_count < 32)
        offer->mimes[offer->mime_count++] = strdup(mime);
}

static void offer_source_actions(void *data, struct wl_data_offer *o, uint32_t actions)
{
    (void)data;
    (void)o;
    (void)actions;
}

static void offer_action(void *data, struct wl_data_offer *o, uint32_t action)
{
    (void)data;
    (void)o;
    (void)action;
}

static const struct wl_data_offer_listener offer_listener = {offer_offer, offer_source_actions, offer_action};

static void device_data_offer(void *data, struct wl_data_device *dev, struct wl_data_offer *o)
{
    (void)data;
    (void)dev;
    struct offer *offer = calloc(1, sizeof *offer);
    offer->offer = o;
    wl_data_offer_add_listener(o, &offer_listener, offer);
    if (newest_offer && newest_offer != current_selection)
        free_offer(newest_offer);
    newest_offer = offer;
}

static void device_enter(void *data, struct wl_data_device *dev, uint32_t serial, struct wl_surface *surf,
                         wl_fixed_t x, wl_fixed_t y, struct wl_data_offer *o)
{
    (void)data;
    (void)dev;
    (void)serial;
    (void)surf;
    (void)x;
    (void)y;
    (void)o;
}

static void device_leave(void *data, struct wl_data_device *dev)
{
    (void)data;
    (void)dev;
}

static void device_motion(void *data, struct wl_data_device *dev, uint32_t time, wl_fixed_t x, wl_fixed_t y)
{
    (void)data;
    (void)dev;
    (void)time;
    (void)x;
    (void)y;
}

static void device_drop(void *data, struct wl_data_device *dev)
{
    (void)data;
    (void)dev;
}

static void device_selection(void *data, struct wl_data_device *dev, struct wl_data_offer *o)
{
    (void)data;
    (void)dev;
    struct offer *old = current_selection;
    current_selection = NULL;
    if (o && newest_offer && newest_offer->offer == o)
        current_selection = newest_offer;
    if (old && old != current_selection)
        free_offer(old);
    if (newest_offer == current_selection || newest_offer == old)
        newest_offer = NULL;
    report_selection();
}

static const struct wl_data_device_listener data_device_listener = {
    device_data_offer, device_enter, device_leave, device_motion, device_drop, device_selection};

static void paste(const char *mime, const char *path)
{
    bool offered = false;
    for (int i = 0; current_selection && i < current_selection->mime_count; ++i)
        offered = offered || strcmp(current_selection->mimes[i], mime) == 0;
    if (!offered) {
        report("paste-failed no selection offers %s", mime);
        return;
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) < 0) {
        report("paste-failed pipe: %s", strerror(errno));
        return;
    }
    wl_data_offer_receive(current_selection->offer, mime, fds[1]);
    close(fds[1]);
    wl_display_flush(display);
    FILE *out = fopen(path, "wb");
    if (!out) {
        close(fds[0]);
        report("paste-failed cannot write %s: %s", path, strerror(errno));
        return;
    }
    size_t total = 0;
    char chunk[65536];
    for (;;) {
        /* The source may be this process's own compositor round trip away: keep dispatching
         * while waiting for data. */
        struct pollfd pfds[2] = {{fds[0], POLLIN, 0}, {wl_display_get_fd(display), POLLIN, 0}};
        wl_display_flush(display);
        if (poll(pfds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (pfds[1].revents & POLLIN)
            wl_display_dispatch(display);
        if (pfds[0].revents & (POLLIN | POLLHUP)) {
            ssize_t got = read(fds[0], chunk, sizeof chunk);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            fwrite(chunk, 1, (size_t)got, out);
            total += (size_t)got;
        }
    }
    close(fds[0]);
    fclose(out);
    report("pasted %zu %s", total, path);
}

/* --- setup --- */

static void seat_capabilities(void *data, struct wl_seat *s, uint32_t caps)
{
    (void)data;
    if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) && !keyboard) {
        keyboard = wl_seat_get_keyboard(s);
        wl_keyboard_add_listener(keyboard, &keyboard_listener, NULL);
    }
    if ((caps & WL_SEAT_CAPABILITY_POINTER) && !pointer) {
        pointer = wl_seat_get_pointer(s);
        wl_pointer_add_listener(pointer, &pointer_listener, NULL);
    }
}

static void seat_name(void *data, struct wl_seat *s, const char *name)
{
    (void)data;
    (void)s;
    (void)name;
}

static const struct wl_seat_listener seat_listener = {seat_capabilities, seat_name};

static void global_add(void *data, struct wl_registry *registry, uint32_t name, const char *interface,
                       uint32_t version)
{
    (void)data;
    if (strcmp(interface, wl_compositor_interface.name) == 0)
        compositor = wl_registry_bind(registry, name, &wl_compositor_interface, 4);
    else if (strcmp(interface, wl_shm_interface.name) == 0)
        shm = wl_registry_bind(registry, name, &wl_shm_interface, 1);
    else if (strcmp(interface, xdg_wm_base_interface.name) == 0) {
        wm_base = wl_registry_bind(registry, name, &xdg_wm_base_interface, 1);
        xdg_wm_base_add_listener(wm_base, &wm_base_listener, NULL);
    } else if (strcmp(interface, wl_seat_interface.name) == 0 && !seat) {
        seat = wl_registry_bind(registry, name, &wl_seat_interface, version < 5 ? version : 5);
        wl_seat_add_listener(seat, &seat_listener, NULL);
    } else if (strcmp(interface, wl_data_device_manager_interface.name) == 0)
        data_device_manager = wl_registry_bind(registry, name, &wl_data_device_manager_interface, version < 3 ? version : 3);
}

static void global_remove(void *data, struct wl_registry *registry, uint32_t name)
{
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registry_listener = {global_add, global_remove};

static void handle_command(char *line)
{
    char *save = NULL;
    char *verb = strtok_r(line, " \t\r\n", &save);
    if (!verb)
        return;
    if (strcmp(verb, "paste") == 0) {
        char *mime = strtok_r(NULL, " \t\r\n", &save);
        char *path = strtok_r(NULL, "\r\n", &save);
        if (!mime || !path)
            report("paste-failed usage: paste MIME FILE");
        else
            paste(mime, path);
    } else if (strcmp(verb, "mimes") == 0) {
        report_selection();
    } else if (strcmp(verb, "quit") == 0) {
        running = false;
    } else {
        report("unknown-command %s", verb);
    }
}

static uint32_t parse_colour(const char *text)
{
    char *end = NULL;
    unsigned long value = strtoul(text[0] == '#' ? text + 1 : text, &end, 16);
    if (!end || *end != '\0' || strlen(text) < 6) {
        fprintf(stderr, "test-window: bad colour %s (want RRGGBB)\n", text);
        exit(1);
    }
    return 0xff000000u | (uint32_t)(value & 0xffffffu);
}

int main(int argc, char **argv)
{
    bool fullscreen = false, maximized = false;
    const char *title = "velmorix-test-window";
    const char *app_id = "velmorix-test-window";
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--color") == 0 && i + 1 < argc)
            colour = parse_colour(argv[++i]);
        else if (strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
            if (sscanf(argv[++i], "%dx%d", &asked_width, &asked_height) != 2 || asked_width <= 0 || asked_height <= 0) {
                fprintf(stderr, "test-window: bad size %s\n", argv[i]);
                return 1;
            }
        } else if (strcmp(argv[i], "--cursor") == 0 && i + 1 < argc) {
            cursor_colour = parse_colour(argv[++i]);
            cursor_asked = true;
        } else if (strcmp(argv[i], "--fullscreen") == 0)
            fullscreen = true;
        else if (strcmp(argv[i], "--maximized") == 0)
            maximized = true;
        else if (strcmp(argv[i], "--title") == 0 && i + 1 < argc)
            title = argv[++i];
        else if (strcmp(argv[i], "--app-id") == 0 && i + 1 < argc)
            app_id = argv[++i];
        else {
            fprintf(stderr, "usage: %s [--color RRGGBB] [--cursor RRGGBB] [--size WxH] [--fullscreen] [--maximized] "
                            "[--title TEXT] [--app-id ID]\n", argv[0]);
            return 1;
        }
    }

    display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "test-window: cannot connect to the Wayland display\n");
        return 3;
    }
    struct wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    wl_display_roundtrip(display);
    if (!compositor || !shm || !wm_base) {
        fprintf(stderr, "test-window: the compositor lacks wl_compositor, wl_shm or xdg_wm_base\n");
        return 3;
    }
    wl_display_roundtrip(display); /* seat capabilities */
    if (seat && data_device_manager) {
        data_device = wl_data_device_manager_get_data_device(data_device_manager, seat);
        wl_data_device_add_listener(data_device, &data_device_listener, NULL);
    }

    surface = wl_compositor_create_surface(compositor);
    xdg_surface = xdg_wm_base_get_xdg_surface(wm_base, surface);
    xdg_surface_add_listener(xdg_surface, &xdg_surface_listener, NULL);
    toplevel = xdg_surface_get_toplevel(xdg_surface);
    xdg_toplevel_add_listener(toplevel, &toplevel_listener, NULL);
    xdg_toplevel_set_title(toplevel, title);
    xdg_toplevel_set_app_id(toplevel, app_id);
    if (fullscreen)
        xdg_toplevel_set_fullscreen(toplevel, NULL);
    if (maximized)
        xdg_toplevel_set_maximized(toplevel);
    wl_surface_commit(surface);

    bool stdin_open = true;
    char line[4096];
    size_t line_length = 0;
    while (running) {
        while (wl_display_prepare_read(display) != 0)
            wl_display_dispatch_pending(display);
        wl_display_flush(display);
        struct pollfd pfds[2] = {{wl_display_get_fd(display), POLLIN, 0}, {stdin_open ? 0 : -1, POLLIN, 0}};
        if (poll(pfds, 2, -1) < 0) {
            wl_display_cancel_read(display);
            if (errno == EINTR)
                continue;
            break;
        }
        if (pfds[0].revents & POLLIN) {
            if (wl_display_read_events(display) < 0)
                break;
        } else {
            wl_display_cancel_read(display);
        }
        if (wl_display_dispatch_pending(display) < 0)
            break;
        if (pfds[0].revents & (POLLERR | POLLHUP)) {
            fprintf(stderr, "test-window: lost the connection to the compositor\n");
            return 3;
        }
        if (pfds[1].revents & (POLLIN | POLLHUP)) {
            ssize_t got = read(0, line + line_length, sizeof line - 1 - line_length);
            if (got <= 0) {
                stdin_open = false;
                continue;
            }
            line_length += (size_t)got;
            char *newline;
            while ((newline = memchr(line, '\n', line_length)) != NULL) {
                *newline = '\0';
                handle_command(line);
                size_t used = (size_t)(newline - line) + 1;
                memmove(line, newline + 1, line_length - used);
                line_length -= used;
            }
            if (line_length == sizeof line - 1)
                line_length = 0; /* a line too long: dropped */
        }
    }
    wl_display_disconnect(display);
    return 0;
}
