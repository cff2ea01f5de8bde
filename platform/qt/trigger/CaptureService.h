// CaptureService: Velmorix's own D-Bus service, through which the desktop and the command line
// ask the running program for a capture.
//
// The program owns the session-bus name io.github.velmorix.Velmorix and exports the object
// /io/github/velmorix/Velmorix with the interface io.github.velmorix.Velmorix and its one method
// Capture() (no arguments, no answer but an empty reply). KWin 5.27 calls it when a lone [Alt]
// is let go; `velmorix --capture`, bound to a key in the desktop's settings, calls it through
// request_capture().
#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>

#include <functional>
#include <string>

inline constexpr char kVelmorixBusName[] = "io.github.velmorix.Velmorix";
inline constexpr char kVelmorixObjectPath[] = "/io/github/velmorix/Velmorix";
inline constexpr char kVelmorixInterface[] = "io.github.velmorix.Velmorix";

class CaptureService : public QDBusVirtualObject {
 public:
  // Exports the object on `bus` and asks for the name. Each Capture() call runs `on_capture`
  // from the event loop of the thread that made the service, once per call.
  CaptureService(QDBusConnection bus, std::function<void()> on_capture);
  // Lets the name go and takes the object away.
  ~CaptureService() override;
  CaptureService(const CaptureService&) = delete;
  CaptureService& operator=(const CaptureService&) = delete;

  // Whether this program owns the name (another Velmorix may own it; then calls reach that one).
  bool owns_name() const { return owns_name_; }
  // Why the service is not reachable as it should be, as the user reads it (Japanese); empty
  // when it is.
  const std::string& why() const { return why_; }

  QString introspect(const QString& path) const override;
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

 private:
  QDBusConnection bus_;
  std::function<void()> on_capture_;
  bool exported_ = false;
  bool owns_name_ = false;
  std::string why_;
};

// `velmorix --capture`: asks the running Velmorix on the session bus for a capture, waiting a
// short while for its answer. 0 when it took the request; 1 with `message` (one line for
// standard error, without its line end) when no Velmorix runs or the bus cannot be reached.
int request_capture(std::string& message);
// The same on a given bus.
int request_capture(QDBusConnection bus, std::string& message);
