/* velmorix-wlr-screencopy: one frame of an output through zwlr_screencopy_manager_v1 (version 3)
 * into a shared-memory buffer, written as a binary PPM (rows top to bottom, whatever the frame's
 * y_invert flag says).
 *
 * usage: velmorix-wlr-screencopy [--output NAME] [--cursor] FILE.ppm
 *   --output NAME   the output (xdg-output name, e.g. HEADLESS-2; default: the first one)
 *   --cursor        overlay_cursor 1 (the compositor is asked to draw the cursor in)
 * Prints on stdout, one line each:
 *   shm-format NAME       every pixel format wl_shm lists (ARGB8888, XRGB8888, ... or 0xHEX)
 *   manager-version N     the screencopy version the compositor offers
 *   buffer NAME W H STRIDE   the shared-memory buffer the compositor asks for
 *   flags N               the frame's flags (1 = y_invert)
 *   ready                 the frame is in the buffer (then the file is written)
 * Exit code: 0 written, 1 usage or file error, 2 the compositor does not offer screencopy or
 * the output, 3 no Wayland connection, 4 the compositor failed the frame or sent none within
 * 10 s.
 */
#define _GNU_SOURCE
#include <errno.h>
#include <poll.h>
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>

#include "wlr-screencopy-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

enum { MAX_OUTPUTS = 8 };
struct output {
    struct wl_output *output;
    char name[64];
};

static struct wl_shm *shm;
static struct zwlr_screencopy_manager_v1 *manager;
static uint32_t manager_version;
static struct zxdg_output_manager_v1 *output_manager;
static struct output outputs[MAX_OUTPUTS];
static int output_count;

static struct {
    bool have_buffer, ready, failed;
    uint32_t format, width, height, stride, flags;
} frame;

static const char *format_name(uint32_t format)
{
    static char hex[16];
    switch (format) {
    case WL_SHM_FORMAT_ARGB8888: return "ARGB8888";
    case WL_SHM_FORMAT_XRGB8888: return "XRGB8888";
    case WL_SHM_FORMAT_ABGR8888: return "ABGR8888";
    case WL_SHM_FORMAT_XBGR8888: return "XBGR8888";
    default: snprintf(hex, sizeof hex, "0x%08x", format); return hex;
    }
}

static void shm_format(void *data, struct wl_shm *wl_shm, uint32_t format)
{
    (void)data;
    (void)wl_shm;
    printf("shm-format %s\n", format_name(format));
}
static const struct wl_shm_listener shm_listener = {shm_format};

static void global_add(void *data, struct wl_registry *registry, uint32_t name, const char *interface,
                       uint32_t version)
{
    (void)data;
    if (strcmp(interface, wl_shm_interface.name) == 0) {
        shm = wl_registry_bind(registry, name, &wl_shm_interface, 1);
        wl_shm_add_listener(shm, &shm_listener, NULL);
    } else if (strcmp(interface, zwlr_screencopy_manager_v1_interface.name) == 0) {
        manager_version = version;
        if (version >= 3)
            manager = wl_registry_bind(registry, name, &zwlr_screencopy_manager_v1_interface, 3);
    } else if (strcmp(interface, zxdg_output_manager_v1_interface.name) == 0) {
        output_manager = wl_registry_bind(registry, name, &zxdg_output_manager_v1_interface, 2);
    } else if (strcmp(interface, wl_output_interface.name) == 0 && output_count < MAX_OUTPUTS) {
        outputs[output_count++].output = wl_registry_bind(registry, name, &wl_output_interface, 1);
    }
}

static void global_remove(void *data, struct wl_registry *registry, uint32_t name)
{
    (void)data;
    (void)registry;
    (void)name;
}
static const struct wl_registry_listener registry_listener = {global_add, global_remove};

static void xdg_ignore_position(void *data, struct zxdg_output_v1 *o, int32_t x, int32_t y)
{
    (void)data, (void)o, (void)x, (void)y;
}
static void xdg_ignore_done(void *data, struct zxdg_output_v1 *o) { (void)data, (void)o; }
static void xdg_name(void *data, struct zxdg_output_v1 *o, const char *name)
{
    (void)o;
    struct output *output = data;
    snprintf(output->name, sizeof output->name, "%s", name);
}
static void xdg_ignore_description(void *data, struct zxdg_output_v1 *o, const char *text)
{
    (void)data, (void)o, (void)text;
}
static const struct zxdg_output_v1_listener xdg_output_listener = {
    xdg_ignore_position, xdg_ignore_position, xdg_ignore_done, xdg_name, xdg_ignore_description};

static void frame_buffer(void *data, struct zwlr_screencopy_frame_v1 *f, uint32_t format, uint32_t width,
                         uint32_t height, uint32_t stride)
{
    (void)data;
    (void)f;
    printf("buffer %s %u %u %u\n", format_name(format), width, height, stride);
    if (!frame.have_buffer) {
        frame.have_buffer = true;
        frame.format = format;
        frame.width = width;
        frame.height = height;
        frame.stride = stride;
    }
}
static void frame_flags(void *data, struct zwlr_screencopy_frame_v1 *f, uint32_t flags)
{
    (void)data;
    (void)f;
    frame.flags = flags;
    printf("flags %u\n", flags);
}
static void frame_ready(void *data, struct zwlr_screencopy_frame_v1 *f, uint32_t hi, uint32_t lo, uint32_t ns)
{
    (void)data, (void)f, (void)hi, (void)lo, (void)ns;
    frame.ready = true;
    printf("ready\n");
}
static void frame_failed(void *data, struct zwlr_screencopy_frame_v1 *f)
{
    (void)data, (void)f;
    frame.failed = true;
}
static void frame_damage(void *data, struct zwlr_screencopy_frame_v1 *f, uint32_t x, uint32_t y, uint32_t w,
                         uint32_t h)
{
    (void)data, (void)f, (void)x, (void)y, (void)w, (void)h;
}
static void frame_dmabuf(void *data, struct zwlr_screencopy_frame_v1 *f, uint32_t format, uint32_t w, uint32_t h)
{
    (void)data, (void)f, (void)format, (void)w, (void)h;
}
static bool buffer_done;
static void frame_buffer_done(void *data, struct zwlr_screencopy_frame_v1 *f)
{
    (void)data, (void)f;
    buffer_done = true;
}
static const struct zwlr_screencopy_frame_v1_listener frame_listener = {
    frame_buffer, frame_flags, frame_ready, frame_failed, frame_damage, frame_dmabuf, frame_buffer_done};

/* Dispatches events until *flag is set or the frame failed; false after 10 s without it. */
static bool wait_for(struct wl_display *display, const bool *flag)
{
    struct timespec start, now;
    clock_gettime(CLOCK_MONOTONIC, &start);
    while (!*flag && !frame.failed) {
        while (wl_display_prepare_read(display) != 0)
            wl_display_dispatch_pending(display);
        wl_display_flush(display);
        struct pollfd fd = {wl_display_get_fd(display), POLLIN, 0};
        clock_gettime(CLOCK_MONOTONIC, &now);
        long left = 10000 - ((now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000);
        if (left <= 0 || poll(&fd, 1, (int)left) <= 0) {
            wl_display_cancel_read(display);
            return *flag;
        }
        if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0)
            return false;
    }
    return *flag;
}

/* Writes the frame as PPM, top row first; bytes in memory are B, G, R, X/A for the
 * [AX]RGB8888 formats and R, G, B, X/A for [AX]BGR8888. */
static int write_ppm(const char *path, const unsigned char *pixels)
{
    bool bgr_order = frame.format == WL_SHM_FORMAT_XRGB8888 || frame.format == WL_SHM_FORMAT_ARGB8888;
    FILE *file = fopen(path, "wb");
    if (!file)
        return -1;
    fprintf(file, "P6\n%u %u\n255\n", frame.width, frame.height);
    unsigned char *row = malloc((size_t)frame.width * 3);
    for (uint32_t y = 0; y < frame.height; ++y) {
        uint32_t source_y = (frame.flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT) ? frame.height - 1 - y : y;
        const unsigned char *in = pixels + (size_t)source_y * frame.stride;
        for (uint32_t x = 0; x < frame.width; ++x) {
            row[x * 3 + 0] = in[x * 4 + (bgr_order ? 2 : 0)];
            row[x * 3 + 1] = in[x * 4 + 1];
            row[x * 3 + 2] = in[x * 4 + (bgr_order ? 0 : 2)];
        }
        fwrite(row, 3, frame.width, file);
    }
    free(row);
    return fclose(file);
}

int main(int argc, char **argv)
{
    const char *output_name = NULL, *path = NULL;
    int cursor = 0;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--output") == 0 && i + 1 < argc)
            output_name = argv[++i];
        else if (strcmp(argv[i], "--cursor") == 0)
            cursor = 1;
        else if (argv[i][0] != '-' && !path)
            path = argv[i];
        else
            path = NULL, i = argc;
    }
    if (!path) {
        fprintf(stderr, "usage: %s [--output NAME] [--cursor] FILE.ppm\n", argv[0]);
        return 1;
    }
    struct wl_display *display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "wlr-screencopy: cannot connect to the Wayland display\n");
        return 3;
    }
    struct wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    wl_display_roundtrip(display);
    printf("manager-version %u\n", manager_version);
    if (!manager || !shm || !output_manager || output_count == 0) {
        fprintf(stderr, "wlr-screencopy: the compositor offers no screencopy version 3, wl_shm, xdg-output or output\n");
        return 2;
    }
    for (int i = 0; i < output_count; ++i) {
        struct zxdg_output_v1 *xdg = zxdg_output_manager_v1_get_xdg_output(output_manager, outputs[i].output);
        zxdg_output_v1_add_listener(xdg, &xdg_output_listener, &outputs[i]);
    }
    wl_display_roundtrip(display);
    struct wl_output *chosen = NULL;
    for (int i = 0; i < output_count && !chosen; ++i)
        if (!output_name || strcmp(outputs[i].name, output_name) == 0)
            chosen = outputs[i].output;
    if (!chosen) {
        fprintf(stderr, "wlr-screencopy: no output %s\n", output_name);
        return 2;
    }

    struct zwlr_screencopy_frame_v1 *copy = zwlr_screencopy_manager_v1_capture_output(manager, cursor, chosen);
    zwlr_screencopy_frame_v1_add_listener(copy, &frame_listener, NULL);
    if (!wait_for(display, &buffer_done) || !frame.have_buffer) {
        fprintf(stderr, "wlr-screencopy: %s\n", frame.failed ? "the compositor failed the frame" : "no buffer description within 10 s");
        return 4;
    }
    size_t size = (size_t)frame.stride * frame.height;
    int fd = memfd_create("velmorix-screencopy", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, (off_t)size) < 0) {
        fprintf(stderr, "wlr-screencopy: no shared memory: %s\n", strerror(errno));
        return 1;
    }
    unsigned char *pixels = mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    struct wl_shm_pool *pool = wl_shm_create_pool(shm, fd, (int32_t)size);
    struct wl_buffer *buffer = wl_shm_pool_create_buffer(pool, 0, (int32_t)frame.width, (int32_t)frame.height,
                                                         (int32_t)frame.stride, frame.format);
    zwlr_screencopy_frame_v1_copy(copy, buffer);
    if (!wait_for(display, &frame.ready)) {
        fprintf(stderr, "wlr-screencopy: %s\n", frame.failed ? "the compositor failed the frame" : "no frame within 10 s");
        return 4;
    }
    fflush(stdout);
    int status = write_ppm(path, pixels) == 0 ? 0 : 1;
    if (status)
        fprintf(stderr, "wlr-screencopy: cannot write %s\n", path);
    zwlr_screencopy_frame_v1_destroy(copy);
    wl_buffer_destroy(buffer);
    wl_shm_pool_destroy(pool);
    munmap(pixels, size);
    close(fd);
    wl_display_disconnect(display);
    return status;
}
