// A fake of the desktop's portals on a private bus (xdg-desktop-portal's ScreenCast, Screenshot
// and host registry as GNOME's answer them), for the tests of the program's portal users.
#pragma once

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "PrivateBus.h"

// A Start Response's stream as the portal sends it: (ua{sv}), position and size as (ii).
struct IntPair {
  int first = 0;
  int second = 0;
};
struct StreamEntry {
  uint node = 0;
  QVariantMap properties;
};
Q_DECLARE_METATYPE(IntPair)
Q_DECLARE_METATYPE(StreamEntry)
Q_DECLARE_METATYPE(QList<StreamEntry>)

inline QDBusArgument& operator<<(QDBusArgument& argument, const IntPair& pair) {
  argument.beginStructure();
  argument << pair.first << pair.second;
  argument.endStructure();
  return argument;
}
inline const QDBusArgument& operator>>(const QDBusArgument& argument, IntPair& pair) {
  argument.beginStructure();
  argument >> pair.first >> pair.second;
  argument.endStructure();
  return argument;
}
inline QDBusArgument& operator<<(QDBusArgument& argument, const StreamEntry& entry) {
  argument.beginStructure();
  argument << entry.node << entry.properties;
  argument.endStructure();
  return argument;
}
inline const QDBusArgument& operator>>(const QDBusArgument& argument, StreamEntry& entry) {
  argument.beginStructure();
  argument >> entry.node >> entry.properties;
  argument.endStructure();
  return argument;
}

#define START_PRIVATE_BUS(bus)                                                          \
  ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) \
      << "dbus-daemon is not installed (Debian package dbus-daemon)";                   \
  PrivateBus bus(false);                                                                \
  ASSERT_TRUE(bus.running()) << "dbus-daemon did not start"

inline constexpr char kPipeWireMark[] = "pipewire";

// xdg-desktop-portal's ScreenCast, Screenshot and host registry as GNOME's answers them.
class FakeScreenPortal : public QDBusVirtualObject {
 public:
  struct Setup {
    bool registry = true;
    bool screen_cast = true;  // the interface is there
    uint version = 5;
    uint cursor_modes = 7;
    // The Start Response: 0 granted, 1 declined, 2 failed; -1 an error reply; -2 no Response at all.
    int start = 0;
    QString issued_token = QStringLiteral("granted-1");
    int screenshot = 0;  // as start
    QString screenshot_uri;
  };
  explicit FakeScreenPortal(Setup setup) : setup_(std::move(setup)) {
    ::pipe(pipe_);
    ::write(pipe_[1], kPipeWireMark, sizeof kPipeWireMark);
  }
  ~FakeScreenPortal() override {
    ::close(pipe_[0]);
    ::close(pipe_[1]);
  }

  QString introspect(const QString&) const override { return {}; }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    const QString call = message.interface() + QLatin1Char('.') + message.member();
    const QVariantList arguments = message.arguments();
    const auto missing = [&] {
      connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), call));
      return true;
    };
    if (call == QLatin1String("org.freedesktop.host.portal.Registry.Register")) {
      if (!setup_.registry) return missing();
      note(call);
      connection.send(message.createReply());
      return true;
    }
    if (message.member() == QLatin1String("Close")) {
      note(call + QLatin1Char(' ') + message.path());
      connection.send(message.createReply());
      return true;
    }
    if (call == QLatin1String("org.freedesktop.DBus.Properties.Get")) {
      if (arguments.value(0).toString() != QLatin1String("org.freedesktop.portal.ScreenCast") || !setup_.screen_cast) {
        // As xdg-desktop-portal (GDBus) answers for an interface it does not have.
        connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                                                 QStringLiteral("No such interface")));
        return true;
      }
      const uint value =
          arguments.value(1).toString() == QLatin1String("version") ? setup_.version : setup_.cursor_modes;
      connection.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
      return true;
    }
    if (message.interface() == QLatin1String("org.freedesktop.portal.ScreenCast")) {
      if (!setup_.screen_cast) return missing();
      note(call);
      if (message.member() == QLatin1String("CreateSession")) {
        const QVariantMap options = qdbus_cast<QVariantMap>(arguments.value(0));
        const QString session = path_of(QStringLiteral("session"), message.service(),
                                        options.value(QStringLiteral("session_handle_token")).toString());
        answer(message, connection, options, 0, {{QStringLiteral("session_handle"), session}});
        return true;
      }
      if (message.member() == QLatin1String("SelectSources")) {
        const QVariantMap options = qdbus_cast<QVariantMap>(arguments.value(1));
        {
          std::lock_guard lock(mutex_);
          sources_ = options;
        }
        answer(message, connection, options, 0, {});
        return true;
      }
      if (message.member() == QLatin1String("Start")) {
        const QVariantMap options = qdbus_cast<QVariantMap>(arguments.value(2));
        QList<StreamEntry> streams{{44,
                                    {{QStringLiteral("position"), QVariant::fromValue(IntPair{0, 0})},
                                     {QStringLiteral("size"), QVariant::fromValue(IntPair{1280, 1024})},
                                     {QStringLiteral("source_type"), uint(1)}}},
                                   {45,
                                    {{QStringLiteral("position"), QVariant::fromValue(IntPair{1280, 0})},
                                     {QStringLiteral("size"), QVariant::fromValue(IntPair{800, 600})}}}};
        respond(message, connection, options, setup_.start,
                {{QStringLiteral("streams"), QVariant::fromValue(streams)},
                 {QStringLiteral("restore_token"), setup_.issued_token}});
        return true;
      }
      if (message.member() == QLatin1String("OpenPipeWireRemote")) {
        connection.send(message.createReply(QVariant::fromValue(QDBusUnixFileDescriptor(pipe_[0]))));
        return true;
      }
      return missing();
    }
    if (call == QLatin1String("org.freedesktop.portal.Screenshot.Screenshot")) {
      const QVariantMap options = qdbus_cast<QVariantMap>(arguments.value(1));
      note(call + (options.value(QStringLiteral("interactive")).toBool() ? QStringLiteral(" interactive")
                                                                         : QStringLiteral(" not interactive")));
      respond(message, connection, options, setup_.screenshot, {{QStringLiteral("uri"), setup_.screenshot_uri}});
      return true;
    }
    return missing();
  }

  QStringList calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  QVariantMap sources() {
    std::lock_guard lock(mutex_);
    return sources_;
  }

 private:
  static QString path_of(const QString& kind, QString sender, const QString& token) {
    sender.remove(0, 1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/") + kind + QLatin1Char('/') + sender + QLatin1Char('/') +
           token;
  }
  void respond(const QDBusMessage& message, const QDBusConnection& connection, const QVariantMap& options, int how,
               const QVariantMap& results) {
    if (how == -1) {
      connection.send(
          message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.Failed"), QStringLiteral("no")));
    } else if (how == -2) {
      const QString request = path_of(QStringLiteral("request"), message.service(),
                                      options.value(QStringLiteral("handle_token")).toString());
      connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
    } else {
      answer(message, connection, options, uint(how), how == 0 ? results : QVariantMap{});
    }
  }
  void answer(const QDBusMessage& message, const QDBusConnection& connection, const QVariantMap& options, uint response,
              const QVariantMap& results) {
    const QString request =
        path_of(QStringLiteral("request"), message.service(), options.value(QStringLiteral("handle_token")).toString());
    QDBusMessage signal = QDBusMessage::createTargetedSignal(
        message.service(), request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
    signal << response << results;
    connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
    connection.send(signal);
  }
  void note(const QString& call) {
    std::lock_guard lock(mutex_);
    calls_ << call;
  }

  Setup setup_;
  int pipe_[2] = {-1, -1};
  std::mutex mutex_;
  QStringList calls_;
  QVariantMap sources_;
};

inline void register_stream_types() {
  static bool done = false;
  if (done) return;
  done = true;
  qDBusRegisterMetaType<IntPair>();
  qDBusRegisterMetaType<StreamEntry>();
  qDBusRegisterMetaType<QList<StreamEntry>>();
}

class ScreenPortalOnBus {
 public:
  ScreenPortalOnBus(PrivateBus& bus, FakeScreenPortal::Setup setup) : portal_(std::move(setup)) {
    register_stream_types();
    connection_ = std::make_unique<QDBusConnection>(bus.connect());
    // Registered before it moves: the registration gives the object a child of Qt's own.
    connection_->registerVirtualObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal_,
                                       QDBusConnection::SubPath);
    thread_.start();
    portal_.moveToThread(&thread_);
    connection_->registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
  }
  ~ScreenPortalOnBus() {
    connection_->unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
    connection_->unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"), QDBusConnection::UnregisterTree);
    thread_.quit();
    thread_.wait();
  }
  FakeScreenPortal& fake() { return portal_; }

 private:
  QThread thread_;
  FakeScreenPortal portal_;
  std::unique_ptr<QDBusConnection> connection_;
};

