/* velmorix-remote-input: drives mutter's pointer and keyboard through its
 * org.gnome.Mutter.RemoteDesktop D-Bus interface (any client of the session bus may use it).
 *
 * At start it opens a RemoteDesktop session and, linked to it ("remote-desktop-session-id"), a
 * ScreenCast session recording one monitor: absolute motion is given in that stream's
 * coordinates, so it needs one. Both stay open while the tool runs; mutter closes them when
 * the tool's bus connection goes. mutter 43 makes its virtual pointer and keyboard at their
 * first event only (and gives no window the focus before there is a keyboard; the event that
 * makes the keyboard reaches nobody), so the tool makes both at once: a relative motion by
 * 0, 0 and a tap of the right Shift key. They go with the session: keep one tool running for
 * a whole test (commands on stdin) rather than one per command.
 *
 * Commands come from argv (separated by ";") or, with no arguments, one per line on stdin
 * (answered "ok" per line), the same language as velmorix-fake-input:
 *   move X Y               pointer to absolute (logical) X, Y on the recorded monitor
 *   rel DX DY              pointer by DX, DY
 *   button B down|up|click B: left, right, middle or a Linux BTN_* code
 *   key CODE down|up|tap   CODE: a Linux evdev key code (KEY_LEFTALT 56, KEY_TAB 15, ...)
 *   wheel DY               vertical scroll by DY wheel steps
 *   sleep MS               waits MS milliseconds (for pacing a gesture, never for syncing)
 *   sync                   a round trip to mutter: every request sent so far has been taken
 *   run PROGRAM [ARGS...]  runs PROGRAM while the pointer and keyboard stay, waits for it, and
 *                          ends the tool with its exit code (the rest of the line is its own)
 * mutter hands each event to its input thread and answers before that thread has handled it:
 * "ok" means mutter took the event in order, not that a window has seen it yet. Tests wait
 * for the effect they check.
 * Options (before the commands): --monitor CONNECTOR (default: mutter's primary monitor).
 * Exit code: 0 done (after "run": the program's), 1 usage or command error, 2 mutter does not
 * offer or refuses the interface, 3 no session bus or the connection lost.
 */
#define _POSIX_C_SOURCE 200809L
#include <errno.h>
#include <gio/gio.h>
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "../input-commands.h"

#define MUTTER_RD "org.gnome.Mutter.RemoteDesktop"
#define MUTTER_SC "org.gnome.Mutter.ScreenCast"

static GDBusConnection *bus;
/* The exit code of the program a "run" command ran. */
static bool ran;
static int ran_status;
static char *remote_session;  /* object path of the RemoteDesktop session */
static char *cast_session;    /* object path of the linked ScreenCast session */
static char *stream;          /* object path of the monitor stream */

/* One synchronous call; NULL (and a message) on error. */
static GVariant *call(const char *service, const char *path, const char *interface, const char *method,
                      GVariant *args, const char *reply_type)
{
    GError *error = NULL;
    GVariant *reply = g_dbus_connection_call_sync(bus, service, path, interface, method, args,
                                                  reply_type ? G_VARIANT_TYPE(reply_type) : NULL,
                                                  G_DBUS_CALL_FLAGS_NONE, 10000, NULL, &error);
    if (!reply) {
        fprintf(stderr, "remote-input: %s.%s failed: %s\n", interface, method, error->message);
        g_error_free(error);
    }
    return reply;
}

static int notify(const char *method, GVariant *args)
{
    GVariant *reply = call(MUTTER_RD, remote_session, MUTTER_RD ".Session", method, args, "()");
    if (!reply)
        return g_dbus_connection_is_closed(bus) ? 3 : 2;
    g_variant_unref(reply);
    return 0;
}

static void stream_added(GDBusConnection *connection, const char *sender, const char *path, const char *interface,
                         const char *signal, GVariant *parameters, gpointer data)
{
    (void)connection, (void)sender, (void)path, (void)interface, (void)signal, (void)parameters;
    *(gboolean *)data = TRUE;
}

static int open_sessions(const char *monitor)
{
    GVariant *reply = call(MUTTER_RD, "/org/gnome/Mutter/RemoteDesktop", MUTTER_RD, "CreateSession", NULL, "(o)");
    if (!reply)
        return 2;
    g_variant_get(reply, "(o)", &remote_session);
    g_variant_unref(reply);

    reply = call(MUTTER_RD, remote_session, "org.freedesktop.DBus.Properties", "Get",
                 g_variant_new("(ss)", MUTTER_RD ".Session", "SessionId"), "(v)");
    if (!reply)
        return 2;
    GVariant *id_value = NULL;
    g_variant_get(reply, "(v)", &id_value);
    g_variant_unref(reply);

    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&properties, "{sv}", "remote-desktop-session-id", id_value);
    reply = call(MUTTER_SC, "/org/gnome/Mutter/ScreenCast", MUTTER_SC, "CreateSession",
                 g_variant_new("(a{sv})", &properties), "(o)");
    if (!reply)
        return 2;
    g_variant_get(reply, "(o)", &cast_session);
    g_variant_unref(reply);

    GVariantBuilder stream_properties;
    g_variant_builder_init(&stream_properties, G_VARIANT_TYPE("a{sv}"));
    reply = call(MUTTER_SC, cast_session, MUTTER_SC ".Session", "RecordMonitor",
                 g_variant_new("(sa{sv})", monitor, &stream_properties), "(o)");
    if (!reply)
        return 2;
    g_variant_get(reply, "(o)", &stream);
    g_variant_unref(reply);

    /* Starts the linked screen cast as well. mutter takes absolute motion on the stream only
     * once the stream is up, which it tells with PipeWireStreamAdded. */
    gboolean stream_up = FALSE;
    guint subscription = g_dbus_connection_signal_subscribe(bus, MUTTER_SC, MUTTER_SC ".Stream", "PipeWireStreamAdded",
                                                            stream, NULL, G_DBUS_SIGNAL_FLAGS_NONE, stream_added,
                                                            &stream_up, NULL);
    reply = call(MUTTER_RD, remote_session, MUTTER_RD ".Session", "Start", NULL, "()");
    if (!reply)
        return 2;
    g_variant_unref(reply);
    gint64 give_up = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
    while (!stream_up && g_get_monotonic_time() < give_up) {
        if (!g_main_context_iteration(NULL, FALSE))
            g_usleep(10000);
    }
    g_dbus_connection_signal_unsubscribe(bus, subscription);
    if (!stream_up) {
        fprintf(stderr, "remote-input: mutter did not start the screen cast within 10 s\n");
        return 2;
    }
    return 0;
}

/* mutter makes the session's virtual devices at their first event. */
static int make_devices(void)
{
    int status = notify("NotifyPointerMotionRelative", g_variant_new("(dd)", 0.0, 0.0));
    if (status == 0)
        status = notify("NotifyKeyboardKeycode", g_variant_new("(ub)", 54u /* KEY_RIGHTSHIFT */, TRUE));
    if (status == 0)
        status = notify("NotifyKeyboardKeycode", g_variant_new("(ub)", 54u, FALSE));
    return status;
}

static int run_command(void *context, int argc, char **argv)
{
    (void)context;
    if (argc == 0)
        return 0;
    const char *verb = argv[0];
    int status = 0;
    if (strcmp(verb, "move") == 0 && argc == 3) {
        double x, y;
        if (parse_double(argv[1], &x) || parse_double(argv[2], &y))
            goto bad;
        status = notify("NotifyPointerMotionAbsolute", g_variant_new("(sdd)", stream, x, y));
    } else if (strcmp(verb, "rel") == 0 && argc == 3) {
        double dx, dy;
        if (parse_double(argv[1], &dx) || parse_double(argv[2], &dy))
            goto bad;
        status = notify("NotifyPointerMotionRelative", g_variant_new("(dd)", dx, dy));
    } else if (strcmp(verb, "button") == 0 && argc == 3) {
        uint32_t button;
        int action = parse_action(argv[2]);
        if (parse_button(argv[1], &button) || action < 0)
            goto bad;
        if (action != 1)
            status = notify("NotifyPointerButton", g_variant_new("(ib)", (gint32)button, TRUE));
        if (status == 0 && action != 0)
            status = notify("NotifyPointerButton", g_variant_new("(ib)", (gint32)button, FALSE));
    } else if (strcmp(verb, "key") == 0 && argc == 3) {
        long code;
        int action = parse_action(argv[2]);
        if (parse_long(argv[1], &code) || code <= 0 || action < 0)
            goto bad;
        if (action != 1)
            status = notify("NotifyKeyboardKeycode", g_variant_new("(ub)", (guint32)code, TRUE));
        if (status == 0 && action != 0)
            status = notify("NotifyKeyboardKeycode", g_variant_new("(ub)", (guint32)code, FALSE));
    } else if (strcmp(verb, "wheel") == 0 && argc == 2) {
        long steps;
        if (parse_long(argv[1], &steps))
            goto bad;
        status = notify("NotifyPointerAxisDiscrete", g_variant_new("(ui)", 0u /* vertical */, (gint32)steps));
    } else if (strcmp(verb, "sleep") == 0 && argc == 2) {
        long ms;
        if (parse_long(argv[1], &ms) || ms < 0)
            goto bad;
        struct timespec delay = {ms / 1000, (ms % 1000) * 1000000L};
        while (nanosleep(&delay, &delay) != 0 && errno == EINTR) {
        }
    } else if (strcmp(verb, "run") == 0 && argc >= 2) {
        fflush(stdout);
        pid_t child = fork();
        if (child < 0)
            return 1;
        if (child == 0) {
            execvp(argv[1], argv + 1);
            fprintf(stderr, "remote-input: cannot run %s: %s\n", argv[1], strerror(errno));
            _exit(127);
        }
        int waited = 0;
        while (waitpid(child, &waited, 0) < 0 && errno == EINTR) {
        }
        ran = true;
        ran_status = WIFEXITED(waited) ? WEXITSTATUS(waited) : 128 + WTERMSIG(waited);
        return -1; /* nothing runs after the program */
    } else if (strcmp(verb, "sync") == 0 && argc == 1) {
        GVariant *reply = call(MUTTER_RD, "/org/gnome/Mutter/RemoteDesktop", "org.freedesktop.DBus.Peer", "Ping",
                               NULL, "()");
        if (!reply)
            return 3;
        g_variant_unref(reply);
    } else {
        goto bad;
    }
    return status;
bad:
    fprintf(stderr, "remote-input: cannot understand command:");
    for (int i = 0; i < argc; ++i)
        fprintf(stderr, " %s", argv[i]);
    fprintf(stderr, "\n");
    return 1;
}

int main(int argc, char **argv)
{
    if (argc > 1 && (strcmp(argv[1], "-h") == 0 || strcmp(argv[1], "--help") == 0)) {
        printf("usage: %s [--monitor CONNECTOR] [COMMAND ARGS... [; COMMAND ARGS...]]  (no commands: on stdin)\n"
               "commands: move X Y | rel DX DY | button left|right|middle|CODE down|up|click |\n"
               "          key CODE down|up|tap | wheel DY | sleep MS | sync | run PROGRAM [ARGS...]\n",
               argv[0]);
        return 0;
    }
    int first = 1;
    const char *monitor = "";
    if (argc > 2 && strcmp(argv[1], "--monitor") == 0) {
        monitor = argv[2];
        first = 3;
    }
    GError *error = NULL;
    bus = g_bus_get_sync(G_BUS_TYPE_SESSION, NULL, &error);
    if (!bus) {
        fprintf(stderr, "remote-input: no session bus: %s\n", error->message);
        g_error_free(error);
        return 3;
    }
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    int status = open_sessions(monitor);
    if (status == 0)
        status = make_devices();
    if (status != 0)
        return status;

    status = run_commands(argc - first, argv + first, run_command, NULL, "remote-input");
    GVariant *reply = call(MUTTER_RD, remote_session, MUTTER_RD ".Session", "Stop", NULL, "()");
    if (reply)
        g_variant_unref(reply);
    g_object_unref(bus);
    return ran ? ran_status : status;
}
