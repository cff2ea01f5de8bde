#include "platform/qt/kwin/KWinPointer.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cerrno>
#include <cmath>

#include <signal.h>
#include <unistd.h>

namespace {

const QString kKWinService = QStringLiteral("org.kde.KWin");
const QString kScriptingPath = QStringLiteral("/Scripting");
const QString kScriptingInterface = QStringLiteral("org.kde.kwin.Scripting");
const QString kScriptInterface = QStringLiteral("org.kde.kwin.Script");
const QString kPluginPrefix = QStringLiteral("velmorix_pointer_");

const char* const kNoBus =
    "セッションの D-Bus に接続できないため、KWin からマウスカーソルの位置を取得できません。"
    "デスクトップのセッションの中から起動して下さい。";
const char* const kNoScripting =
    "KWin がスクリプトを受け付けないため、マウスカーソルの位置が分かりません。"
    "KDE Plasma 5.27 以降の KWin で、スクリプトが無効にされていないか確かめて下さい。";
const char* const kNoScriptFile = "マウスカーソルの位置を知るための一時ファイルを書けませんでした。";
const char* const kNoObject = "KWin からの通知を受ける D-Bus オブジェクトを登録できませんでした。";

// The folder where the loaded scripts are recorded (the user's private runtime folder).
QString record_folder() {
  QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (runtime.isEmpty()) return {};
  return runtime + QStringLiteral("/velmorix-kwin-scripts");
}

// Whether the process that recorded a script still runs this program.
bool owner_alive(const QString& record) {
  QFile file(record);
  if (!file.open(QIODevice::ReadOnly)) return false;
  bool ok = false;
  const qint64 pid = file.readAll().trimmed().toLongLong(&ok);
  if (!ok || pid <= 0) return false;
  if (pid == qint64(::getpid())) return true;
  if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH) return false;
  const QString theirs = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath();
  const QString ours = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
  return !theirs.isEmpty() && theirs == ours;
}

}  // namespace

// The D-Bus object the script calls: takes the reports of KWin's own connection only.
class KWinPointer::Receiver : public QDBusVirtualObject {
 public:
  Receiver(KWinPointer& owner, QString kwin) : owner_(owner), kwin_(std::move(kwin)) {}

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.type() != QDBusMessage::MethodCallMessage) return false;
    if (message.interface() != QLatin1String(kInterface) || message.member() != QLatin1String(kMethod)) return false;
    const QVariantList arguments = message.arguments();
    const bool from_kwin = message.service() == kwin_;
    if (from_kwin && arguments.size() == 2) {
      bool ok_x = false, ok_y = false;
      const double x = arguments[0].toDouble(&ok_x), y = arguments[1].toDouble(&ok_y);
      if (ok_x && ok_y && std::isfinite(x) && std::isfinite(y) && std::abs(x) < 1e6 && std::abs(y) < 1e6)
        owner_.report(int(std::floor(x)), int(std::floor(y)));
    }
    // KWin waits for an answer to each call it makes: answer at once.
    if (!message.isReplyRequired()) return true;
    if (from_kwin)
      connection.send(message.createReply());
    else
      connection.send(message.createErrorReply(QDBusError::AccessDenied, QStringLiteral("Only KWin reports here")));
    return true;
  }

  QString introspect(const QString&) const override {
    return QStringLiteral("<interface name=\"%1\"><method name=\"%2\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
                          "<arg name=\"y\" type=\"i\" direction=\"in\"/></method></interface>")
        .arg(QLatin1String(kInterface), QLatin1String(kMethod));
  }

 private:
  KWinPointer& owner_;
  QString kwin_;
};

KWinPointer::KWinPointer(QDBusConnection bus, int timeout_ms)
    : bus_(std::move(bus)), timeout_ms_(timeout_ms), plugin_name_(kPluginPrefix + QString::number(::getpid())) {}

KWinPointer::~KWinPointer() { stop(); }

QString KWinPointer::script_text(const QString& service, const QString& path, const QString& interface,
                                 const QString& method) {
  // Only what KWin 5.27 and 6 both offer: workspace.cursorPos (a point in 5.27, a point with
  // fractions in 6) and its change signal, callDBus, and QTimer to send at most one report
  // every few milliseconds however fast the pointer reports its moves.
  QString text = QStringLiteral(R"(// Velmorix: reports the pointer's position to the program that loaded this script.
(function () {
    var target = ["@SERVICE@", "@PATH@", "@INTERFACE@", "@METHOD@"];
    var last = null;
    function report() {
        var at = workspace.cursorPos;
        var x = Math.floor(at.x), y = Math.floor(at.y);
        if (last !== null && last.x === x && last.y === y)
            return;
        last = { x: x, y: y };
        callDBus(target[0], target[1], target[2], target[3], x, y);
    }
    var timer = null;
    if (typeof QTimer === "function") {
        timer = new QTimer();
        timer.timeout.connect(report);
    }
    report();
    if (typeof workspace.cursorPosChanged === "object" || typeof workspace.cursorPosChanged === "function") {
        if (timer !== null) {
            timer.singleShot = true;
            timer.interval = 8;
            workspace.cursorPosChanged.connect(function () {
                if (!timer.active)
                    timer.start();
            });
        } else {
            workspace.cursorPosChanged.connect(report);
        }
    } else if (timer !== null) {
        timer.singleShot = false;
        timer.interval = 16;
        timer.start();
    }
})();
)");
  text.replace(QStringLiteral("@SERVICE@"), service);
  text.replace(QStringLiteral("@PATH@"), path);
  text.replace(QStringLiteral("@INTERFACE@"), interface);
  text.replace(QStringLiteral("@METHOD@"), method);
  return text;
}

bool KWinPointer::unload(const QString& plugin_name) {
  QDBusMessage call = QDBusMessage::createMethodCall(kKWinService, kScriptingPath, kScriptingInterface,
                                                     QStringLiteral("unloadScript"));
  call << plugin_name;
  const QDBusMessage reply = bus_.call(call, QDBus::Block, timeout_ms_);
  return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
         reply.arguments().first().toBool();
}

void KWinPointer::unload_stale_scripts() {
  const QString folder = record_folder();
  if (folder.isEmpty()) return;
  const QStringList names = QDir(folder).entryList({kPluginPrefix + QLatin1Char('*')}, QDir::Files);
  for (const QString& name : names) {
    const QString record = folder + QLatin1Char('/') + name;
    if (owner_alive(record) && name != plugin_name_) continue;
    unload(name);
    QFile::remove(record);
  }
  // A script of this very name (a process id used again) is replaced as well.
  unload(plugin_name_);
}

bool KWinPointer::run_script(int id) {
  // KWin 6 first, then 5.27; each answers an unknown object for the other's path. The reply
  // comes once KWin has read the script's file.
  const QString paths[] = {QStringLiteral("/Scripting/Script%1").arg(id), QStringLiteral("/%1").arg(id)};
  for (const QString& path : paths) {
    const QDBusMessage reply =
        bus_.call(QDBusMessage::createMethodCall(kKWinService, path, kScriptInterface, QStringLiteral("run")),
                  QDBus::Block, timeout_ms_);
    if (reply.type() == QDBusMessage::ReplyMessage) return true;
  }
  return false;
}

bool KWinPointer::start() {
  if (running_) return true;
  failure_.clear();
  if (!bus_.isConnected() || !bus_.interface()) {
    failure_ = kNoBus;
    return false;
  }
  const QDBusReply<QString> kwin = bus_.interface()->serviceOwner(kKWinService);
  if (!kwin.isValid() || kwin.value().isEmpty()) {
    failure_ = kNoScripting;
    return false;
  }
  receiver_ = std::make_unique<Receiver>(*this, kwin.value());
  if (!bus_.registerVirtualObject(QLatin1String(kObjectPath), receiver_.get())) {
    receiver_.reset();
    failure_ = kNoObject;
    return false;
  }

  unload_stale_scripts();

  // The script lives in a private file with a name no other user can guess, only as long as
  // KWin needs to read it.
  const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  QTemporaryFile script((runtime.isEmpty() ? QDir::tempPath() : runtime) + QStringLiteral("/velmorix-pointer-XXXXXX.js"));
  const QByteArray text = script_text(bus_.baseService(), QLatin1String(kObjectPath), QLatin1String(kInterface),
                                      QLatin1String(kMethod))
                              .toUtf8();
  if (!script.open() || script.write(text) != text.size() || !script.flush()) {
    bus_.unregisterObject(QLatin1String(kObjectPath));
    receiver_.reset();
    failure_ = kNoScriptFile;
    return false;
  }

  QDBusMessage load = QDBusMessage::createMethodCall(kKWinService, kScriptingPath, kScriptingInterface,
                                                     QStringLiteral("loadScript"));
  load << script.fileName() << plugin_name_;
  const QDBusMessage loaded = bus_.call(load, QDBus::Block, timeout_ms_);
  bool ok = false;
  const int id = loaded.type() == QDBusMessage::ReplyMessage && !loaded.arguments().isEmpty()
                     ? loaded.arguments().first().toInt(&ok)
                     : -1;
  if (!ok || id < 0 || !run_script(id)) {
    if (ok && id >= 0) unload(plugin_name_);
    bus_.unregisterObject(QLatin1String(kObjectPath));
    receiver_.reset();
    failure_ = kNoScripting;
    return false;
  }

  // Recorded, so that a later run unloads it should this one end without stop().
  const QString folder = record_folder();
  if (!folder.isEmpty() && QDir().mkpath(folder)) {
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    record_ = folder + QLatin1Char('/') + plugin_name_;
    QFile record(record_);
    if (record.open(QIODevice::WriteOnly | QIODevice::Truncate)) record.write(QByteArray::number(::getpid()));
  }
  running_ = true;
  return true;
}

void KWinPointer::stop() {
  if (!running_) return;
  running_ = false;
  if (bus_.isConnected()) unload(plugin_name_);
  bus_.unregisterObject(QLatin1String(kObjectPath));
  receiver_.reset();
  if (!record_.isEmpty()) QFile::remove(record_);
  record_.clear();
}
