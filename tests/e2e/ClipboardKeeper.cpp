// A stand-in for a clipboard manager that refuses an empty clipboard: whenever the clipboard
// loses its owner it claims it at once (serving no data). Real managers behave like this.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 1;
  int event_base = 0, error_base = 0;
  if (!XFixesQueryExtension(display, &event_base, &error_base)) return 1;
  const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
  XFixesSelectSelectionInput(display, window, clipboard, XFixesSetSelectionOwnerNotifyMask);
  XFlush(display);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == event_base + XFixesSelectionNotify) {
      const auto& notify = reinterpret_cast<const XFixesSelectionNotifyEvent&>(event);
      if (notify.owner == None) {
        XSetSelectionOwner(display, clipboard, window, CurrentTime);
        XFlush(display);
      }
    } else if (event.type == SelectionRequest) {
      // Refuse every request: the keeper holds no data.
      const XSelectionRequestEvent& request = event.xselectionrequest;
      XEvent reply{};
      reply.xselection.type = SelectionNotify;
      reply.xselection.requestor = request.requestor;
      reply.xselection.selection = request.selection;
      reply.xselection.target = request.target;
      reply.xselection.property = None;
      reply.xselection.time = request.time;
      XSendEvent(display, request.requestor, False, 0, &reply);
      XFlush(display);
    }
  }
}
