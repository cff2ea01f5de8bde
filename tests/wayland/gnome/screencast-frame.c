/* velmorix-screencast-frame: one frame of a monitor as mutter's org.gnome.Mutter.ScreenCast
 * gives it: the screen as mutter shows it, for checks of what is on it.
 *
 * usage: velmorix-screencast-frame [--monitor CONNECTOR] RAW_FILE
 * Records the monitor (default: the primary one) with cursor-mode "hidden", takes the first
 * frame with pixels from the PipeWire stream, writes its rows without padding (4 bytes a pixel,
 * in the stream's order) to RAW_FILE and prints:
 *   frame W H FORMAT STRIDE      FORMAT: the stream's video format (BGRx, BGRA, RGBx, RGBA, xRGB ...);
 *                                STRIDE: the file's bytes per row
 * Exit code: 0 done, 1 usage, 2 mutter refused or the stream failed, 3 no bus or no PipeWire,
 * 4 no frame within 10 s.
 */
#include <gio/gio.h>
#include <pipewire/pipewire.h>
#include <spa/debug/types.h>
#include <spa/param/video/format-utils.h>
#include <spa/param/video/type-info.h>
#include <stdio.h>
#include <string.h>

#define MUTTER_SC "org.gnome.Mutter.ScreenCast"

struct grab {
    struct pw_main_loop *loop;
    struct pw_stream *stream;
    struct spa_video_info_raw format;
    const char *path;
    int status;
};

static void param_changed(void *data, uint32_t id, const struct spa_pod *param)
{
    struct grab *grab = data;
    if (param && id == SPA_PARAM_Format)
        spa_format_video_raw_parse(param, &grab->format);
}

static void process(void *data)
{
    struct grab *grab = data;
    struct pw_buffer *buffer = pw_stream_dequeue_buffer(grab->stream);
    if (!buffer)
        return;
    struct spa_buffer *spa = buffer->buffer;
    struct spa_data *plane = &spa->datas[0];
    if (grab->status == -1 && plane->data && plane->chunk->size > 0) {
        const uint32_t width = grab->format.size.width, height = grab->format.size.height;
        const int32_t stride = plane->chunk->stride ? plane->chunk->stride : (int32_t)width * 4;
        FILE *out = fopen(grab->path, "wb");
        const uint8_t *pixels = (const uint8_t *)plane->data + plane->chunk->offset;
        for (uint32_t row = 0; out && row < height; ++row)
            fwrite(pixels + (size_t)row * (size_t)stride, 4, width, out);
        if (!out || fclose(out) != 0) {
            fprintf(stderr, "screencast-frame: cannot write %s\n", grab->path);
            grab->status = 1;
        } else {
            const char *name = spa_debug_type_find_short_name(spa_type_video_format, grab->format.format);
            printf("frame %u %u %s %d\n", width, height, name ? name : "?", (int)width * 4);
            grab->status = 0;
        }
        pw_main_loop_quit(grab->loop);
    }
    pw_stream_queue_buffer(grab->stream, buffer);
}

static void state_changed(void *data, enum pw_stream_state old, enum pw_stream_state state, const char *error)
{
    struct grab *grab = data;
    (void)old;
    if (state == PW_STREAM_STATE_ERROR) {
        fprintf(stderr, "screencast-frame: the stream failed: %s\n", error ? error : "?");
        grab->status = 2;
        pw_main_loop_quit(grab->loop);
    }
}

static const struct pw_stream_events stream_events = {
    PW_VERSION_STREAM_EVENTS,
    .state_changed = state_changed,
    .param_changed = param_changed,
    .process = process,
};

static void no_frame(void *data, uint64_t expirations)
{
    struct grab *grab = data;
    (void)expirations;
    fprintf(stderr, "screencast-frame: no frame within 10 s\n");
    grab->status = 4;
    pw_main_loop_quit(grab->loop);
}

static GVariant *call(GDBusConnection *bus, const char *path, const char *interface, const char *method,
                      GVariant *args, const char *reply_type)
{
    GError *error = NULL;
    GVariant *reply = g_dbus_connection_call_sync(bus, MUTTER_SC, path, interface, method, args,
                                                  G_VARIANT_TYPE(reply_type), G_DBUS_CALL_FLAGS_NONE, 10000, NULL,
                                                  &error);
    if (!reply) {
        fprintf(stderr, "screencast-frame: %s.%s failed: %s\n", interface, method, error->message);
        g_error_free(error);
    }
    return reply;
}

static void stream_added(GDBusConnection *bus, const char *sender, const char *path, const char *interface,
                         const char *signal, GVariant *parameters, gpointer data)
{
    (void)bus, (void)sender, (void)path, (void)interface, (void)signal;
    g_variant_get(parameters, "(u)", (guint32 *)data);
}

/* Starts a monitor recording; its PipeWire node id, 0 on failure. */
static guint32 start_recording(GDBusConnection *bus, const char *monitor)
{
    GVariantBuilder none;
    g_variant_builder_init(&none, G_VARIANT_TYPE("a{sv}"));
    GVariant *reply = call(bus, "/org/gnome/Mutter/ScreenCast", MUTTER_SC, "CreateSession",
                           g_variant_new("(a{sv})", &none), "(o)");
    if (!reply)
        return 0;
    char *session = NULL;
    g_variant_get(reply, "(o)", &session);
    g_variant_unref(reply);

    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&properties, "{sv}", "cursor-mode", g_variant_new_uint32(0 /* hidden */));
    reply = call(bus, session, MUTTER_SC ".Session", "RecordMonitor", g_variant_new("(sa{sv})", monitor, &properties),
                 "(o)");
    if (!reply)
        return 0;
    char *stream = NULL;
    g_variant_get(reply, "(o)", &stream);
    g_variant_unref(reply);

    guint32 node = 0;
    g_dbus_connection_signal_subscribe(bus, MUTTER_SC, MUTTER_SC ".Stream", "PipeWireStreamAdded", stream, NULL,
                                       G_DBUS_SIGNAL_FLAGS_NONE, stream_added, &node, NULL);
    reply = call(bus, session, MUTTER_SC ".Session", "Start", NULL, "()");
    if (!reply)
        return 0;
    g_variant_unref(reply);
    gint64 give_up = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
    while (node == 0 && g_get_monotonic_time() < give_up)
        g_main_context_iteration(NULL, TRUE);
    if (node == 0)
        fprintf(stderr, "screencast-frame: no PipeWireStreamAdded within 10 s\n");
    g_free(session);
    g_free(stream);
    return node;
}

int main(int argc, char **argv)
{
    const char *monitor = "";
    int first = 1;
    if (argc > 2 && strcmp(argv[1], "--monitor") == 0) {
        monitor = argv[2];
        first = 3;
    }
    if (argc != first + 1) {
        fprintf(stderr, "usage: %s [--monitor CONNECTOR] RAW_FILE\n", argv[0]);
        return 1;
    }
    GError *error = NULL;
    GDBusConnection *bus = g_bus_get_sync(G_BUS_TYPE_SESSION, NULL, &error);
    if (!bus) {
        fprintf(stderr, "screencast-frame: no session bus: %s\n", error->message);
        return 3;
    }
    guint32 node = start_recording(bus, monitor);
    if (node == 0)
        return 2;

    pw_init(NULL, NULL);
    struct grab grab = {.path = argv[first], .status = -1};
    grab.loop = pw_main_loop_new(NULL);
    struct pw_context *context = pw_context_new(pw_main_loop_get_loop(grab.loop), NULL, 0);
    struct pw_core *core = pw_context_connect(context, NULL, 0);
    if (!core) {
        fprintf(stderr, "screencast-frame: cannot connect to PipeWire\n");
        return 3;
    }
    grab.stream = pw_stream_new(core, "velmorix-screencast-frame",
                                pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                                                  PW_KEY_MEDIA_ROLE, "Screen", NULL));
    struct spa_hook listener;
    pw_stream_add_listener(grab.stream, &listener, &stream_events, &grab);

    uint8_t buffer[1024];
    struct spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
    const struct spa_pod *params[1];
    params[0] = spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
        SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
        SPA_POD_CHOICE_ENUM_Id(6, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA,
                               SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA, SPA_VIDEO_FORMAT_xRGB),
        SPA_FORMAT_VIDEO_size,
        SPA_POD_CHOICE_RANGE_Rectangle(&SPA_RECTANGLE(1280, 1024), &SPA_RECTANGLE(1, 1), &SPA_RECTANGLE(16384, 16384)),
        SPA_FORMAT_VIDEO_framerate,
        SPA_POD_CHOICE_RANGE_Fraction(&SPA_FRACTION(30, 1), &SPA_FRACTION(0, 1), &SPA_FRACTION(1000, 1)));
    if (pw_stream_connect(grab.stream, PW_DIRECTION_INPUT, node,
                          PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS, params, 1) < 0) {
        fprintf(stderr, "screencast-frame: cannot connect to the stream\n");
        return 2;
    }
    struct spa_source *timer = pw_loop_add_timer(pw_main_loop_get_loop(grab.loop), no_frame, &grab);
    struct timespec ten_seconds = {10, 0};
    pw_loop_update_timer(pw_main_loop_get_loop(grab.loop), timer, &ten_seconds, NULL, false);
    pw_main_loop_run(grab.loop);

    pw_stream_destroy(grab.stream);
    pw_core_disconnect(core);
    pw_context_destroy(context);
    pw_main_loop_destroy(grab.loop);
    g_object_unref(bus); /* mutter ends the recording with the connection */
    return grab.status < 0 ? 4 : grab.status;
}
