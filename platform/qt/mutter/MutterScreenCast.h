// mutter's own screen cast (org.gnome.Mutter.ScreenCast, GNOME 43 to 50: interface version 4):
// a session that records monitors with the cursor as metadata, started, each recording a
// PipeWire node. Any client of the session bus may use it, without a dialog. The interface is
// private to GNOME: its version is checked, and whatever it answers otherwise ends in a failure
// that says what to do, never in a wait without end.
//
// The calls block; the one signal waited for (the node of each recording) is taken from this
// object's own queue, so that no other event of the program runs meanwhile.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class MutterScreenCast : public QObject {
  Q_OBJECT

 public:
  // `timeout_ms`: how long each call and the wait for the nodes may take.
  explicit MutterScreenCast(QDBusConnection bus = QDBusConnection::sessionBus(), int timeout_ms = 3000);
  ~MutterScreenCast() override;

  // The interface's version; none when it does not answer (failure() says why).
  std::optional<int> version();

  enum class Outcome {
    Started,
    Missing,  // no such interface, or one too old or of another kind: another way may serve
    Refused,  // mutter said no: another way may serve
    Silent,   // mutter did not answer in time, or the bus is gone
  };

  // Starts a session that records each of `connectors` with the cursor as metadata; on Started,
  // `nodes` holds the PipeWire node of each, in order. The session ends with stop() (or with
  // the next start()).
  Outcome start(const std::vector<std::string>& connectors, std::vector<std::uint32_t>& nodes);
  void stop();

  // Why the last request gave nothing, in Japanese; empty after a success.
  const std::string& failure() const { return failure_; }

  static constexpr const char* kService = "org.gnome.Mutter.ScreenCast";
  static constexpr const char* kPath = "/org/gnome/Mutter/ScreenCast";
  static constexpr const char* kInterface = "org.gnome.Mutter.ScreenCast";
  static constexpr const char* kSessionInterface = "org.gnome.Mutter.ScreenCast.Session";
  static constexpr const char* kStreamInterface = "org.gnome.Mutter.ScreenCast.Stream";
  // RecordMonitor's cursor modes came with version 2.
  static constexpr int kFirstVersionWithCursorModes = 2;

 private slots:
  void stream_added(const QDBusMessage& message);

 private:
  QDBusMessage call(const QString& path, const QString& interface, const QString& method,
                    const QVariantList& arguments);
  Outcome fail_with(const QDBusMessage& reply);
  void forget_streams();

  QDBusConnection bus_;
  int timeout_ms_;
  std::optional<int> version_;
  std::string failure_;
  QString session_;
  std::vector<QString> stream_paths_;
  std::vector<std::optional<std::uint32_t>> stream_nodes_;
};

// The Japanese text for the user for a D-Bus error that mutter answered with (or the bus gave
// in its place).
std::string screen_cast_failure_text(const QString& dbus_error_name);
