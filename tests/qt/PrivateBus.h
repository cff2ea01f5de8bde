// A session bus of a test's own: a dbus-daemon started for it and ended with the object, and
// the Qt application that the D-Bus connections need. The bus's socket lies in a folder of the
// object's own, removed with it, so that no socket file is left in /tmp whatever the test did;
// the daemon ends with the test process, also when that is killed.
#pragma once

#include <QCoreApplication>
#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <csignal>
#include <functional>

#include <sys/prctl.h>

inline QCoreApplication& test_application() {
  static int argc = 1;
  static char name[] = "velmorix_qt_tests";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

// Runs this thread's events until `done` holds. A fault that never makes it hold ends in the
// test's time limit, not in an assertion about time.
inline void run_events_until(const std::function<bool()>& done) {
  while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
}

class PrivateBus {
 public:
  // `activation` false: the bus starts no service of the system's (such as a real portal) when
  // a name is called that nobody owns; the test's fakes are all there is.
  explicit PrivateBus(bool activation = true) {
    test_application();
    if (!folder_.isValid()) return;
    QStringList arguments{QStringLiteral("--nofork"), QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1"),
                          QStringLiteral("--address=unix:dir=") + folder_.path()};
    if (activation) {
      arguments.prepend(QStringLiteral("--session"));
    } else {
      // The session bus's own configuration without its service folders.
      if (!config_.open()) return;
      config_.write(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)").arg(folder_.path()).toUtf8());
      config_.flush();
      arguments.prepend(QStringLiteral("--config-file=") + config_.fileName());
    }
    // SIGTERM, on which the daemon removes its socket, when the test process ends without
    // running the destructor (a crash, a time limit).
    daemon_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    daemon_.start(QStringLiteral("dbus-daemon"), arguments);
    if (!daemon_.waitForStarted()) return;
    while (!daemon_.canReadLine() && daemon_.state() == QProcess::Running) daemon_.waitForReadyRead(-1);
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
  }
  ~PrivateBus() {
    for (const QString& name : names_) QDBusConnection::disconnectFromBus(name);
    if (daemon_.state() == QProcess::NotRunning) return;
    daemon_.terminate();  // the daemon removes its socket on SIGTERM
    if (!daemon_.waitForFinished(5000)) {
      daemon_.kill();
      daemon_.waitForFinished(-1);
    }
  }
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  bool running() const { return !address_.isEmpty(); }
  const QString& address() const { return address_; }
  // A new connection to the bus: each stands for another program. Its name is unique in the
  // process, so that what Qt keeps per connection never mixes buses.
  QDBusConnection connect() {
    static int count = 0;
    names_ << QStringLiteral("velmorix-test-bus-%1").arg(++count);
    return QDBusConnection::connectToBus(address_, names_.last());
  }

 private:
  QTemporaryDir folder_;
  QTemporaryFile config_;
  QProcess daemon_;
  QString address_;
  QStringList names_;
};
