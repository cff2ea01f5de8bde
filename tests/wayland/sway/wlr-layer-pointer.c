/* velmorix-wlr-layer-pointer: a fully transparent layer-shell surface over a whole output
 * (zwlr_layer_shell_v1, overlay layer, no keyboard interactivity) that reports where the
 * pointer enters it: the way a client learns the pointer's position on a compositor that tells
 * it no other way.
 *
 * usage: velmorix-wlr-layer-pointer [--hide-cursor]
 *   --hide-cursor   sets no cursor picture while the pointer is over the surface
 * Reports on stdout, one line each, flushed at once:
 *   configure W H          the compositor's size for the surface
 *   mapped                 the first (transparent) buffer is committed
 *   pointer enter X Y MS   wl_pointer.enter at surface X, Y, MS milliseconds after "mapped"
 *   pointer motion X Y | pointer leave
 *   focus in | focus out   keyboard focus (none is expected: no keyboard interactivity)
 *   closed                 the compositor closed the surface
 * The surface stays until stdin ends or says "quit"; then it is destroyed and the tool exits 0.
 * Exit code 2: the compositor offers no layer shell; 3: no Wayland connection.
 */
#define _GNU_SOURCE
#include <poll.h>
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>

#include "wlr-layer-shell-unstable-v1-client-protocol.h"

static struct wl_compositor *compositor;
static struct wl_shm *shm;
static struct wl_seat *seat;
static struct zwlr_layer_shell_v1 *layer_shell;
static struct wl_surface *surface;
static struct zwlr_layer_surface_v1 *layer_surface;
static bool hide_cursor, running = true, mapped;
static struct timespec mapped_at;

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

static long ms_since_mapped(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - mapped_at.tv_sec) * 1000 + (now.tv_nsec - mapped_at.tv_nsec) / 1000000;
}

static void pointer_enter(void *data, struct wl_pointer *pointer, uint32_t serial, struct wl_surface *s,
                          wl_fixed_t x, wl_fixed_t y)
{
    (void)data, (void)s;
    if (hide_cursor)
        wl_pointer_set_cursor(pointer, serial, NULL, 0, 0);
    report("pointer enter %d %d %ld", wl_fixed_to_int(x), wl_fixed_to_int(y), ms_since_mapped());
}
static void pointer_leave(void *data, struct wl_pointer *p, uint32_t serial, struct wl_surface *s)
{
    (void)data, (void)p, (void)serial, (void)s;
    report("pointer leave");
}
static void pointer_motion(void *data, struct wl_pointer *p, uint32_t time, wl_fixed_t x, wl_fixed_t y)
{
    (void)data, (void)p, (void)time;
    report("pointer motion %d %d", wl_fixed_to_int(x), wl_fixed_to_int(y));
}
static void pointer_button(void *data, struct wl_pointer *p, uint32_t serial, uint32_t time, uint32_t button,
                           uint32_t state)
{
    (void)data, (void)p, (void)serial, (void)time, (void)button, (void)state;
}
static void pointer_axis(void *data, struct wl_pointer *p, uint32_t time, uint32_t axis, wl_fixed_t value)
{
    (void)data, (void)p, (void)time, (void)axis, (void)value;
}
/* The seat is bound in version 1: no frame or axis-source events come. */
static const struct wl_pointer_listener pointer_listener = {
    .enter = pointer_enter, .leave = pointer_leave, .motion = pointer_motion, .button = pointer_button,
    .axis = pointer_axis};

static void keyboard_keymap(void *data, struct wl_keyboard *k, uint32_t format, int32_t fd, uint32_t size)
{
    (void)data, (void)k, (void)format, (void)size;
    close(fd);
}
static void keyboard_enter(void *data, struct wl_keyboard *k, uint32_t serial, struct wl_surface *s,
                           struct wl_array *keys)
{
    (void)data, (void)k, (void)serial, (void)s, (void)keys;
    report("focus in");
}
static void keyboard_leave(void *data, struct wl_keyboard *k, uint32_t serial, struct wl_surface *s)
{
    (void)data, (void)k, (void)serial, (void)s;
    report("focus out");
}
static void keyboard_key(void *data, struct wl_keyboard *k, uint32_t serial, uint32_t time, uint32_t key,
                         uint32_t state)
{
    (void)data, (void)k, (void)serial, (void)time, (void)key, (void)state;
}
static void keyboard_modifiers(void *data, struct wl_keyboard *k, uint32_t serial, uint32_t d, uint32_t la,
                               uint32_t lo, uint32_t g)
{
    (void)data, (void)k, (void)serial, (void)d, (void)la, (void)lo, (void)g;
}
static const struct wl_keyboard_listener keyboard_listener = {
    .keymap = keyboard_keymap, .enter = keyboard_enter, .leave = keyboard_leave, .key = keyboard_key,
    .modifiers = keyboard_modifiers};

static void global_add(void *data, struct wl_registry *registry, uint32_t name, const char *interface,
                       uint32_t version)
{
    (void)data, (void)version;
    if (strcmp(interface, wl_compositor_interface.name) == 0)
        compositor = wl_registry_bind(registry, name, &wl_compositor_interface, 4);
    else if (strcmp(interface, wl_shm_interface.name) == 0)
        shm = wl_registry_bind(registry, name, &wl_shm_interface, 1);
    else if (strcmp(interface, wl_seat_interface.name) == 0 && !seat)
        seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
    else if (strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0)
        layer_shell = wl_registry_bind(registry, name, &zwlr_layer_shell_v1_interface, 1);
}
static void global_remove(void *data, struct wl_registry *registry, uint32_t name)
{
    (void)data, (void)registry, (void)name;
}
static const struct wl_registry_listener registry_listener = {global_add, global_remove};

/* A buffer of W x H fully transparent pixels (ARGB8888 zeros). */
static struct wl_buffer *transparent_buffer(int width, int height)
{
    size_t size = (size_t)width * 4 * (size_t)height;
    int fd = memfd_create("velmorix-layer", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, (off_t)size) < 0)
        return NULL;
    struct wl_shm_pool *pool = wl_shm_create_pool(shm, fd, (int32_t)size);
    struct wl_buffer *buffer = wl_shm_pool_create_buffer(pool, 0, width, height, width * 4, WL_SHM_FORMAT_ARGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    return buffer;
}

static void layer_configure(void *data, struct zwlr_layer_surface_v1 *s, uint32_t serial, uint32_t width,
                            uint32_t height)
{
    (void)data;
    report("configure %u %u", width, height);
    zwlr_layer_surface_v1_ack_configure(s, serial);
    if (!mapped) {
        struct wl_buffer *buffer = transparent_buffer((int)width, (int)height);
        wl_surface_attach(surface, buffer, 0, 0);
        wl_surface_damage(surface, 0, 0, (int32_t)width, (int32_t)height);
        clock_gettime(CLOCK_MONOTONIC, &mapped_at);
        mapped = true;
        report("mapped");
    }
    wl_surface_commit(surface);
}
static void layer_closed(void *data, struct zwlr_layer_surface_v1 *s)
{
    (void)data, (void)s;
    report("closed");
    running = false;
}
static const struct zwlr_layer_surface_v1_listener layer_listener = {layer_configure, layer_closed};

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--hide-cursor") == 0) {
            hide_cursor = true;
        } else {
            fprintf(stderr, "usage: %s [--hide-cursor]\n", argv[0]);
            return 1;
        }
    }
    struct wl_display *display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "wlr-layer-pointer: cannot connect to the Wayland display\n");
        return 3;
    }
    struct wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    wl_display_roundtrip(display);
    if (!layer_shell || !compositor || !shm || !seat) {
        fprintf(stderr, "wlr-layer-pointer: the compositor offers no zwlr_layer_shell_v1 (or no seat)\n");
        return 2;
    }
    struct wl_pointer *pointer = wl_seat_get_pointer(seat);
    wl_pointer_add_listener(pointer, &pointer_listener, NULL);
    struct wl_keyboard *keyboard = wl_seat_get_keyboard(seat);
    wl_keyboard_add_listener(keyboard, &keyboard_listener, NULL);

    surface = wl_compositor_create_surface(compositor);
    /* No input region set: the whole surface takes the pointer. */
    layer_surface = zwlr_layer_shell_v1_get_layer_surface(layer_shell, surface, NULL, ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY,
                                                          "velmorix-pointer-probe");
    zwlr_layer_surface_v1_set_anchor(layer_surface,
                                     ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                         ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    zwlr_layer_surface_v1_set_exclusive_zone(layer_surface, -1);
    zwlr_layer_surface_v1_set_keyboard_interactivity(layer_surface, 0);
    zwlr_layer_surface_v1_add_listener(layer_surface, &layer_listener, NULL);
    wl_surface_commit(surface);

    struct pollfd fds[2] = {{wl_display_get_fd(display), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    char line[256];
    while (running) {
        while (wl_display_prepare_read(display) != 0)
            wl_display_dispatch_pending(display);
        wl_display_flush(display);
        if (poll(fds, 2, -1) < 0) {
            wl_display_cancel_read(display);
            break;
        }
        if (fds[0].revents & POLLIN) {
            if (wl_display_read_events(display) < 0)
                break;
        } else {
            wl_display_cancel_read(display);
        }
        if (wl_display_dispatch_pending(display) < 0)
            break;
        if (fds[1].revents & (POLLIN | POLLHUP)) {
            if (!fgets(line, sizeof line, stdin) || strncmp(line, "quit", 4) == 0)
                running = false;
        }
    }
    zwlr_layer_surface_v1_destroy(layer_surface);
    wl_surface_destroy(surface);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
