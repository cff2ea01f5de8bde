// One portal call that answers through a Request object, waited for with deadlines.
//
// The call blocks the calling thread without running its event loop (the capture that needs it
// must not see other events run meanwhile): the method is called with a blocking D-Bus call, and
// the Response signal is caught on a thread of its own while this one waits. A deadline ends
// both waits; a Response that does not come in time closes the request, so that a dialog the
// portal may still show goes away.
#pragma once

#include <QDBusConnection>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

// How long the program waits for the portal.
struct PortalTimeouts {
  int call_ms = 10000;      // a method's reply (the bus may start the portal first)
  int response_ms = 10000;  // a Response that needs no user
  int dialog_ms = 120000;   // a Response that may wait for the user's answer in a dialog
};

namespace portal {

struct Answer {
  enum class Kind {
    Answered,  // response 0: `results` holds what the portal gives
    Declined,  // response 1: the user said no in the portal's dialog
    Failed,    // response 2, or the portal's call ended with an error
    NoPortal,  // no portal on the bus, or it lacks the interface or method
    TimedOut,  // no reply or no Response before the deadline
  };
  Kind kind = Kind::Failed;
  QVariantMap results;
  QString error;  // the method and what went wrong (a D-Bus error, a response, the deadline), for a log
};

// Calls `method` of `interface` on the portal's object with `arguments` and then `options`
// (with a new handle_token added), and waits for the request's Response: at most `call_ms`
// for the method's reply, then at most `response_ms` for the Response.
Answer call_with_request(QDBusConnection bus, const char* interface, const QString& method, QVariantList arguments,
                         QVariantMap options, int call_ms, int response_ms);

// Whether a D-Bus error name says the portal or its interface is not there.
bool is_missing_portal_error(const QString& error_name);

}  // namespace portal
