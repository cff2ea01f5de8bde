/* velmorix-x11-window: a small XWayland window kept above the others, shown and hidden the way
 * the program's own window is (keep-above asked before the first map; shown again with a user
 * time of 0, which asks the window manager to leave the focus where it is, then raised).
 *
 * usage: velmorix-x11-window [--geometry WxH+X+Y] [--title TEXT] [--fixed-size] [--type TYPE] [--no-input]
 *                            [--take-focus]
 *   --geometry      the size and place (default 200x120+900+60)
 *   --fixed-size    minimum size = maximum size = the size (what makes tiling window managers
 *                   float a window)
 *   --type TYPE     _NET_WM_WINDOW_TYPE_<TYPE> (e.g. DIALOG, UTILITY; default none set)
 *   --no-input      WM_HINTS input = False (asks never to be given the keyboard focus)
 *   --take-focus    WM_TAKE_FOCUS in WM_PROTOCOLS (as Qt's windows have it; with --no-input
 *                   that is ICCCM's "globally active" input model, without it "no input")
 * Reports on stdout, one line each, flushed at once:
 *   window 0xID         the window exists (before it is mapped)
 *   mapped | unmapped   MapNotify / UnmapNotify
 *   focus in | focus out   the keyboard focus came or went
 *   pointer enter X Y | pointer motion X Y | pointer leave   (window coordinates)
 * Commands on stdin, one per line (each answered "ok" once the X server has it):
 *   map | unmap         shows (user time 0, then raised) or hides the window
 *   opacity VALUE       sets _NET_WM_WINDOW_OPACITY (0 transparent .. 4294967295 opaque)
 *   calm                asks the window manager to drop _NET_WM_STATE_DEMANDS_ATTENTION
 *   quit                exits 0
 */
#define _POSIX_C_SOURCE 200809L
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static Display *display;
static Window window;

static Atom atom(const char *name) { return XInternAtom(display, name, False); }

static void set_cardinal(const char *property, unsigned long value)
{
    XChangeProperty(display, window, atom(property), XA_CARDINAL, 32, PropModeReplace,
                    (unsigned char *)&value, 1);
}

static void map_window(void)
{
    /* The window manager drops _NET_WM_STATE from a withdrawn window: asked again before each
     * map, as Qt does. */
    Atom above = atom("_NET_WM_STATE_ABOVE");
    XChangeProperty(display, window, atom("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace, (unsigned char *)&above, 1);
    set_cardinal("_NET_WM_USER_TIME", 0);
    XMapWindow(display, window);
    XRaiseWindow(display, window);
}

/* Asks the window manager to add (1) or remove (0) a state of the mapped window. */
static void change_state(const char *state, long add)
{
    XEvent event = {0};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom("_NET_WM_STATE");
    event.xclient.format = 32;
    event.xclient.data.l[0] = add;
    event.xclient.data.l[1] = (long)atom(state);
    event.xclient.data.l[3] = 1; /* from an application */
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
}

static void report(const char *line)
{
    printf("%s\n", line);
    fflush(stdout);
}

/* Returns 0 to go on, 1 to quit, -1 for a command it does not know. */
static int run_command(char *line)
{
    char verb[32];
    unsigned long value;
    if (sscanf(line, "%31s", verb) != 1)
        return 0;
    if (strcmp(verb, "map") == 0)
        map_window();
    else if (strcmp(verb, "unmap") == 0)
        XUnmapWindow(display, window);
    else if (strcmp(verb, "opacity") == 0 && sscanf(line, "%*s %lu", &value) == 1)
        set_cardinal("_NET_WM_WINDOW_OPACITY", value);
    else if (strcmp(verb, "calm") == 0)
        change_state("_NET_WM_STATE_DEMANDS_ATTENTION", 0);
    else if (strcmp(verb, "quit") == 0)
        return 1;
    else
        return -1;
    XSync(display, False);
    report("ok");
    return 0;
}

static void handle_event(const XEvent *event)
{
    char line[64];
    switch (event->type) {
    case MapNotify: report("mapped"); break;
    case UnmapNotify: report("unmapped"); break;
    case FocusIn:
        if (event->xfocus.detail != NotifyPointer)
            report("focus in");
        break;
    case FocusOut:
        if (event->xfocus.detail != NotifyPointer)
            report("focus out");
        break;
    case EnterNotify:
        snprintf(line, sizeof line, "pointer enter %d %d", event->xcrossing.x, event->xcrossing.y);
        report(line);
        break;
    case MotionNotify:
        snprintf(line, sizeof line, "pointer motion %d %d", event->xmotion.x, event->xmotion.y);
        report(line);
        break;
    case LeaveNotify: report("pointer leave"); break;
    default: break;
    }
}

int main(int argc, char **argv)
{
    unsigned width = 200, height = 120;
    int x = 900, y = 60;
    const char *title = "velmorix-x11-window";
    const char *type = NULL;
    int fixed_size = 0, no_input = 0, take_focus = 0;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--geometry") == 0 && i + 1 < argc) {
            if (sscanf(argv[++i], "%ux%u+%d+%d", &width, &height, &x, &y) != 4) {
                fprintf(stderr, "x11-window: --geometry needs WxH+X+Y\n");
                return 1;
            }
        } else if (strcmp(argv[i], "--title") == 0 && i + 1 < argc) {
            title = argv[++i];
        } else if (strcmp(argv[i], "--fixed-size") == 0) {
            fixed_size = 1;
        } else if (strcmp(argv[i], "--type") == 0 && i + 1 < argc) {
            type = argv[++i];
        } else if (strcmp(argv[i], "--no-input") == 0) {
            no_input = 1;
        } else if (strcmp(argv[i], "--take-focus") == 0) {
            take_focus = 1;
        } else {
            fprintf(stderr, "usage: %s [--geometry WxH+X+Y] [--title TEXT] [--fixed-size] [--type TYPE] [--no-input] [--take-focus]\n", argv[0]);
            return 1;
        }
    }
    display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "x11-window: cannot open the X display\n");
        return 3;
    }
    int screen = DefaultScreen(display);
    window = XCreateSimpleWindow(display, RootWindow(display, screen), x, y, width, height, 0, 0, 0xc02060);
    XSelectInput(display, window, StructureNotifyMask | FocusChangeMask | EnterWindowMask | LeaveWindowMask | PointerMotionMask);
    XStoreName(display, window, title);
    /* The place is the program's: the window manager keeps it (as a user-given position). */
    XSizeHints hints = {.flags = USPosition | PPosition | USSize, .x = x, .y = y, .width = (int)width,
                        .height = (int)height};
    if (fixed_size) {
        hints.flags |= PMinSize | PMaxSize;
        hints.min_width = hints.max_width = (int)width;
        hints.min_height = hints.max_height = (int)height;
    }
    XSetWMNormalHints(display, window, &hints);
    if (no_input) {
        XWMHints wm_hints = {.flags = InputHint, .input = False};
        XSetWMHints(display, window, &wm_hints);
    }
    if (take_focus) {
        Atom protocol = atom("WM_TAKE_FOCUS");
        XSetWMProtocols(display, window, &protocol, 1);
    }
    if (type) {
        char name[64];
        snprintf(name, sizeof name, "_NET_WM_WINDOW_TYPE_%s", type);
        Atom value = atom(name);
        XChangeProperty(display, window, atom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                        (unsigned char *)&value, 1);
    }
    char id[32];
    snprintf(id, sizeof id, "window 0x%lx", window);
    report(id);
    map_window();
    XFlush(display);

    char line[256];
    size_t used = 0;
    struct pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    for (;;) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            handle_event(&event);
        }
        if (poll(fds, fds[1].fd >= 0 ? 2 : 1, -1) < 0)
            break;
        if (fds[1].fd >= 0 && (fds[1].revents & (POLLIN | POLLHUP))) {
            ssize_t got = read(STDIN_FILENO, line + used, sizeof line - 1 - used);
            if (got <= 0) {
                fds[1].fd = -1; /* end of input is not a quit */
                continue;
            }
            used += (size_t)got;
            line[used] = '\0';
            char *end;
            while ((end = strchr(line, '\n'))) {
                *end = '\0';
                int result = run_command(line);
                if (result == 1)
                    goto done;
                if (result < 0)
                    fprintf(stderr, "x11-window: cannot understand: %s\n", line);
                memmove(line, end + 1, used - (size_t)(end + 1 - line) + 1);
                used -= (size_t)(end + 1 - line);
            }
            if (used == sizeof line - 1)
                used = 0; /* a line too long: dropped */
        }
    }
done:
    XCloseDisplay(display);
    return 0;
}
