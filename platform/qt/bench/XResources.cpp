#include "platform/qt/bench/XResources.h"

#include <X11/Xlib.h>
#include <X11/extensions/XRes.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

XResourceCounts own_x_resources() {
  static Display* const display = XOpenDisplay(nullptr);
  XResClientIdSpec every_client{0, XRES_CLIENT_ID_PID_MASK};
  long client_count = 0;
  XResClientIdValue* clients = nullptr;
  if (!display || XResQueryClientIds(display, 1, &every_client, &client_count, &clients) != Success) {
    std::fprintf(stderr, "the X server does not answer X-Resource queries\n");
    std::exit(1);
  }
  XResourceCounts counts;
  for (long i = 0; i < client_count; ++i) {
    if (XResGetClientPid(&clients[i]) != getpid()) continue;
    const XID client = clients[i].spec.client;
    int type_count = 0;
    XResType* types = nullptr;
    // These two answer as Xlib calls do, nonzero on success (XResQueryClientIds: Success).
    if (XResQueryClientResources(display, client, &type_count, &types)) {
      for (int type = 0; type < type_count; ++type) counts.resources += types[type].count;
      XFree(types);
    }
    unsigned long bytes = 0;
    if (XResQueryClientPixmapBytes(display, client, &bytes)) counts.pixmap_bytes += (long long)bytes;
  }
  XResClientIdsDestroy(client_count, clients);
  return counts;
}
