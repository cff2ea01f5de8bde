// Moves mutter's pointer from the command line, through mutter's RemoteDesktop interface (a
// session tied to a screen cast of the first monitor, whose stream names the monitor for
// absolute positions). mutter creates its virtual pointer at the first event; it goes with the
// session, so the tool stays until its commands are done.
//
// usage: velmorix_mutter_input COMMAND...
//   move X Y      the pointer to (X, Y) of the first monitor
//   wait MS       waits
//   run PROGRAM [ARGS...]  runs PROGRAM, waits for it and ends with its exit code (last command)
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QProcess>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

QDBusMessage call(const QString& service, const QString& path, const QString& interface, const QString& method,
                  const QVariantList& arguments = {}) {
  QDBusMessage request = QDBusMessage::createMethodCall(service, path, interface, method);
  request.setArguments(arguments);
  const QDBusMessage reply = QDBusConnection::sessionBus().call(request, QDBus::Block, 5000);
  if (reply.type() != QDBusMessage::ReplyMessage) {
    std::fprintf(stderr, "velmorix_mutter_input: %s: %s\n", qPrintable(method), qPrintable(reply.errorMessage()));
    std::exit(2);
  }
  return reply;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QString remote = QStringLiteral("org.gnome.Mutter.RemoteDesktop");
  const QString cast = QStringLiteral("org.gnome.Mutter.ScreenCast");
  const QString session = call(remote, QStringLiteral("/org/gnome/Mutter/RemoteDesktop"), remote,
                               QStringLiteral("CreateSession"))
                              .arguments()
                              .first()
                              .value<QDBusObjectPath>()
                              .path();
  const QString session_id =
      call(remote, session, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
           {remote + QStringLiteral(".Session"), QStringLiteral("SessionId")})
          .arguments()
          .first()
          .value<QDBusVariant>()
          .variant()
          .toString();
  QVariantMap cast_properties;
  cast_properties.insert(QStringLiteral("remote-desktop-session-id"), session_id);
  const QString cast_session = call(cast, QStringLiteral("/org/gnome/Mutter/ScreenCast"), cast,
                                    QStringLiteral("CreateSession"), {cast_properties})
                                   .arguments()
                                   .first()
                                   .value<QDBusObjectPath>()
                                   .path();
  const QString stream = call(cast, cast_session, cast + QStringLiteral(".Session"), QStringLiteral("RecordMonitor"),
                              {QString(), QVariantMap()})
                             .arguments()
                             .first()
                             .value<QDBusObjectPath>()
                             .path();
  call(remote, session, remote + QStringLiteral(".Session"), QStringLiteral("Start"));
  QThread::msleep(200);

  for (int index = 1; index < argc; ++index) {
    if (!std::strcmp(argv[index], "move") && index + 2 < argc) {
      const double x = std::atof(argv[index + 1]), y = std::atof(argv[index + 2]);
      call(remote, session, remote + QStringLiteral(".Session"), QStringLiteral("NotifyPointerMotionAbsolute"),
           {stream, x, y});
      index += 2;
    } else if (!std::strcmp(argv[index], "wait") && index + 1 < argc) {
      QThread::msleep(unsigned(std::atoi(argv[++index])));
    } else if (!std::strcmp(argv[index], "run") && index + 1 < argc) {
      QStringList arguments;
      for (int rest = index + 2; rest < argc; ++rest) arguments << QString::fromLocal8Bit(argv[rest]);
      QProcess program;
      program.setProcessChannelMode(QProcess::ForwardedChannels);
      program.start(QString::fromLocal8Bit(argv[index + 1]), arguments);
      program.waitForFinished(-1);
      return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : 1;
    } else {
      std::fprintf(stderr, "velmorix_mutter_input: unknown command %s\n", argv[index]);
      return 2;
    }
  }
  return 0;
}
