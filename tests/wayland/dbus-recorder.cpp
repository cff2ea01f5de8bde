// velmorix-dbus-recorder: owns a D-Bus name on the session bus and writes every method call
// it receives (any object path under /, any interface) to stdout, one line each, flushed at
// once, answering each with an empty reply. Stands in for a service that KWin calls (a
// modifier-only shortcut's target, a script's callDBus) so that a test sees the call.
//
//   velmorix-dbus-recorder NAME
// prints "ready NAME" once the name is owned, then for each call:
//   call PATH INTERFACE MEMBER (SIGNATURE) [ARG...]
// Exit code 1 when the name cannot be owned.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QStringList>

#include <cstdio>

namespace {

class Recorder : public QDBusVirtualObject
{
public:
    QString introspect(const QString &) const override { return QString(); }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        QStringList words{QStringLiteral("call"), message.path(), message.interface(), message.member(),
                          QLatin1Char('(') + message.signature() + QLatin1Char(')')};
        for (const QVariant &argument : message.arguments())
            words << argument.toString();
        std::printf("%s\n", qPrintable(words.join(QLatin1Char(' '))));
        std::fflush(stdout);
        if (!message.isReplyRequired())
            return true;
        connection.send(message.createReply());
        return true;
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (app.arguments().size() != 2) {
        std::fprintf(stderr, "usage: velmorix-dbus-recorder NAME\n");
        return 1;
    }
    const QString name = app.arguments().at(1);
    QDBusConnection bus = QDBusConnection::sessionBus();
    Recorder recorder;
    if (!bus.registerVirtualObject(QStringLiteral("/"), &recorder, QDBusConnection::SubPath)) {
        std::fprintf(stderr, "dbus-recorder: cannot register the object: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    if (!bus.registerService(name)) {
        std::fprintf(stderr, "dbus-recorder: cannot own %s: %s\n", qPrintable(name), qPrintable(bus.lastError().message()));
        return 1;
    }
    std::printf("ready %s\n", qPrintable(name));
    std::fflush(stdout);
    return app.exec();
}
