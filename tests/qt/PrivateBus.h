// A session bus of a test's own: a dbus-daemon started for it and ended with the object, and
// the Qt application that the D-Bus connections need. The bus listens on an abstract socket
// (Linux), which leaves no file behind whatever ends the test or the daemon; the daemon ends
// with the test process, also when that is killed.
#pragma once

#include <QCoreApplication>
#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>
#include <QUuid>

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
    const QString listen =
        QStringLiteral("unix:abstract=velmorix-test-bus-") + QUuid::createUuid().toString(QUuid::Id128);
    QStringList arguments{QStringLiteral("--nofork"), QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1"),
                          QStringLiteral("--address=") + listen};
    if (activation) {
      arguments.prepend(QStringLiteral("--session"));
    } else {
      // The session bus's own configuration without its service folders.
      if (!config_.open()) return;
      config_.write(QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)").arg(listen).toUtf8());
      config_.flush();
      arguments.prepend(QStringLiteral("--config-file=") + config_.fileName());
    }
    // SIGTERM when the test process ends without running the destructor (a crash, a time
    // limit): no daemon outlives its test.
    daemon_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    daemon_.start(QStringLiteral("dbus-daemon"), arguments);
    if (!daemon_.waitForStarted()) return;
    while (!daemon_.canReadLine() && daemon_.state() == QProcess::Running) daemon_.waitForReadyRead(-1);
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
  }
  ~PrivateBus() {
    for (const QString& name : names_) QDBusConnection::disconnectFromBus(name);
    if (daemon_.state() == QProcess::NotRunning) return;
    daemon_.terminate();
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
  QTemporaryFile config_;
  QProcess daemon_;
  QString address_;
  QStringList names_;
};
