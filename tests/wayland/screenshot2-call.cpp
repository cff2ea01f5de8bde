// velmorix-screenshot2-call: calls KWin's org.kde.KWin.ScreenShot2 D-Bus interface and
// saves what it hands over, to check what KWin gives the program and when it refuses.
//
//   velmorix-screenshot2-call version
//       prints "version N" (the interface's Version property)
//   velmorix-screenshot2-call workspace|active-screen|area X Y W H|screen NAME
//                             [--cursor] [--native] [--decoration] [--png FILE] [--raw FILE]
//       prints the reply's entries as "key=value" lines (sorted) and "bytes=N" (what came
//       through the pipe), then saves the picture as PNG and/or the raw bytes.
// Exit code: 0 success, 1 usage, 4 D-Bus error (printed as "error NAME: MESSAGE"),
// 5 the pipe's bytes do not fit the reply (size != stride * height).
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QFile>
#include <QImage>
#include <QVariantMap>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

const QString service = QStringLiteral("org.kde.KWin.ScreenShot2");
const QString path = QStringLiteral("/org/kde/KWin/ScreenShot2");
const QString interfaceName = QStringLiteral("org.kde.KWin.ScreenShot2");

int usage()
{
    std::fprintf(stderr,
                 "usage: velmorix-screenshot2-call version\n"
                 "       velmorix-screenshot2-call workspace|active-screen|area X Y W H|screen NAME\n"
                 "                                 [--cursor] [--native] [--decoration] [--png FILE] [--raw FILE]\n");
    return 1;
}

QString describe(const QVariant &value)
{
    if (value.canConvert<QDBusVariant>())
        return describe(value.value<QDBusVariant>().variant());
    return QStringLiteral("%1 (%2)").arg(value.toString(), QString::fromLatin1(value.typeName()));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "screenshot2-call: no session bus\n");
        return 4;
    }

    const QString what = args.takeFirst();
    if (what == QLatin1String("version")) {
        QDBusMessage get = QDBusMessage::createMethodCall(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        get << interfaceName << QStringLiteral("Version");
        const QDBusMessage reply = bus.call(get);
        if (reply.type() == QDBusMessage::ErrorMessage) {
            std::printf("error %s: %s\n", qPrintable(reply.errorName()), qPrintable(reply.errorMessage()));
            return 4;
        }
        std::printf("version %s\n", qPrintable(reply.arguments().value(0).value<QDBusVariant>().variant().toString()));
        return 0;
    }

    QString method;
    QVariantList callArgs;
    if (what == QLatin1String("workspace")) {
        method = QStringLiteral("CaptureWorkspace");
    } else if (what == QLatin1String("active-screen")) {
        method = QStringLiteral("CaptureActiveScreen");
    } else if (what == QLatin1String("screen") && !args.isEmpty()) {
        method = QStringLiteral("CaptureScreen");
        callArgs << args.takeFirst();
    } else if (what == QLatin1String("area") && args.size() >= 4) {
        method = QStringLiteral("CaptureArea");
        // KWin's signature is (i i u u a{sv} h): x and y signed, width and height unsigned.
        bool ok[4] = {};
        callArgs << args.takeFirst().toInt(&ok[0]) << args.takeFirst().toInt(&ok[1]);
        callArgs << args.takeFirst().toUInt(&ok[2]) << args.takeFirst().toUInt(&ok[3]);
        if (!ok[0] || !ok[1] || !ok[2] || !ok[3])
            return usage();
    } else {
        return usage();
    }

    QVariantMap options;
    QString pngPath, rawPath;
    while (!args.isEmpty()) {
        const QString option = args.takeFirst();
        if (option == QLatin1String("--cursor"))
            options.insert(QStringLiteral("include-cursor"), true);
        else if (option == QLatin1String("--native"))
            options.insert(QStringLiteral("native-resolution"), true);
        else if (option == QLatin1String("--decoration"))
            options.insert(QStringLiteral("include-decoration"), true);
        else if (option == QLatin1String("--png") && !args.isEmpty())
            pngPath = args.takeFirst();
        else if (option == QLatin1String("--raw") && !args.isEmpty())
            rawPath = args.takeFirst();
        else
            return usage();
    }

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        std::perror("screenshot2-call: pipe");
        return 4;
    }
    QDBusMessage reply;
    {
        // Every copy of the write end must be gone before reading, or the read never ends:
        // QDBusUnixFileDescriptor holds a duplicate of its own, so the call stays in this scope.
        QDBusMessage call = QDBusMessage::createMethodCall(service, path, interfaceName, method);
        callArgs << options << QVariant::fromValue(QDBusUnixFileDescriptor(fds[1]));
        call.setArguments(callArgs);
        close(fds[1]);
        reply = bus.call(call, QDBus::Block, 60000);
        callArgs.clear();
    }
    if (reply.type() == QDBusMessage::ErrorMessage) {
        close(fds[0]);
        std::printf("error %s: %s\n", qPrintable(reply.errorName()), qPrintable(reply.errorMessage()));
        return 4;
    }

    QByteArray bytes;
    char chunk[65536];
    for (;;) {
        const ssize_t got = read(fds[0], chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        bytes.append(chunk, got);
    }
    close(fds[0]);

    const QVariant first = reply.arguments().value(0);
    const QVariantMap results = first.canConvert<QDBusArgument>() ? qdbus_cast<QVariantMap>(first.value<QDBusArgument>())
                                                                  : first.toMap();
    QStringList keys = results.keys();
    keys.sort();
    for (const QString &key : keys)
        std::printf("%s=%s\n", qPrintable(key), qPrintable(describe(results.value(key))));
    std::printf("bytes=%lld\n", static_cast<long long>(bytes.size()));

    const int width = results.value(QStringLiteral("width")).toInt();
    const int height = results.value(QStringLiteral("height")).toInt();
    const int stride = results.value(QStringLiteral("stride")).toInt();
    const int format = results.value(QStringLiteral("format")).toInt();
    if (qint64(stride) * height != bytes.size()) {
        std::printf("mismatch: stride*height=%lld\n", static_cast<long long>(qint64(stride) * height));
        return 5;
    }
    if (!rawPath.isEmpty()) {
        QFile raw(rawPath);
        if (!raw.open(QIODevice::WriteOnly) || raw.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "screenshot2-call: cannot write %s\n", qPrintable(rawPath));
            return 4;
        }
    }
    if (!pngPath.isEmpty()) {
        const QImage image(reinterpret_cast<const uchar *>(bytes.constData()), width, height, stride,
                           static_cast<QImage::Format>(format));
        if (image.isNull() || !image.save(pngPath, "PNG")) {
            std::fprintf(stderr, "screenshot2-call: cannot save %s as PNG\n", qPrintable(pngPath));
            return 4;
        }
    }
    return 0;
}
