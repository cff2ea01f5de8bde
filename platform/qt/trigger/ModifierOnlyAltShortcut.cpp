#include "platform/qt/trigger/ModifierOnlyAltShortcut.h"

#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <utility>

#include "platform/qt/trigger/KwinrcAltEntry.h"

namespace {

std::string text_of(const QString& text) { return text.toStdString(); }

// What the user can do instead, said at the end of every refusal.
constexpr char kInstead[] =
    "システム設定の「ショートカット」で、コマンド「velmorix --capture」を好きなキーに割り当てて撮影することも"
    "できます。";

// A kwinrc that KWin may read otherwise than the program: it is never written.
std::string unreadable_reason(const std::string& file, const std::string& text) {
  return "KWin の設定ファイル（" + file + "）の " + std::to_string(kwinrc::unreadable_line(text)) +
         " 行目は、KWin がどう読むか確かでない書き方（「]」で閉じていないグループ名か、正しくない「\\」のエスケープ）"
         "のため、Velmorix はこのファイルを変えません。[Alt] だけを押して離したときに撮影するには、その行を直して"
         "から Velmorix を起動し直してください。" + kInstead;
}

}  // namespace

namespace kwinrc {

namespace {

// What went wrong with a file, in the user's words (Qt's own texts are English).
QString failure_of(const QFileDevice& file) {
  switch (file.error()) {
    case QFileDevice::ReadError: return QStringLiteral("ファイルを読めません");
    case QFileDevice::WriteError: return QStringLiteral("ファイルに書き込めません");
    case QFileDevice::PermissionsError: return QStringLiteral("ファイルの権限がありません");
    case QFileDevice::ResourceError: return QStringLiteral("ディスクの空きが足りません");
    case QFileDevice::RenameError: return QStringLiteral("書いたファイルを置き換えられません");
    default: return QStringLiteral("ファイルを開けません");
  }
}

}  // namespace

bool read_text(const QString& path, std::string& text, bool& exists, QString& error) {
  text.clear();
  QFile file(path);
  exists = file.exists();
  if (!exists) return true;
  if (!file.open(QIODevice::ReadOnly)) {
    error = failure_of(file);
    return false;
  }
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    error = failure_of(file);
    return false;
  }
  text.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  return true;
}

bool rewrite(const QString& path, const std::function<std::optional<std::string>(const std::string&, bool exists)>& edit,
             bool remove_if_empty, QString& error) {
  // KWin and the system settings write this file too: each try reads it anew, and a try whose
  // file changed while the new one was written starts again.
  for (int attempt = 0; attempt < 5; ++attempt) {
    std::string current;
    bool exists = false;
    if (!read_text(path, current, exists, error)) return false;
    const std::optional<std::string> edited = edit(current, exists);
    if (!edited) return true;
    if (exists && *edited == current) return true;
    if (!exists && edited->empty()) return true;
    const QFileInfo info(path);
    if (remove_if_empty && edited->empty() && !info.isSymLink()) {
      if (QFile::remove(path)) return true;
      error = QStringLiteral("ファイルを削除できません");
      return false;
    }
    if (!QDir().mkpath(info.absolutePath())) {
      error = QStringLiteral("フォルダー %1 を作れません").arg(info.absolutePath());
      return false;
    }
    // QSaveFile writes a new file of an unpredictable name in the same folder (of the link's
    // target for a link), gives it the old file's permissions, and renames it into place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
      error = failure_of(file);
      return false;
    }
    if (file.write(edited->data(), static_cast<qint64>(edited->size())) != static_cast<qint64>(edited->size())) {
      error = failure_of(file);
      file.cancelWriting();
      return false;
    }
    std::string now;
    bool exists_now = false;
    if (!read_text(path, now, exists_now, error)) {
      file.cancelWriting();
      return false;
    }
    if (now != current || exists_now != exists) {
      file.cancelWriting();
      continue;
    }
    if (!file.commit()) {
      error = failure_of(file);
      return false;
    }
    return true;
  }
  error = QStringLiteral("書き込む間にほかのプログラムがファイルを変え続けました");
  return false;
}

bool reconfigure_kwin(QDBusConnection bus, QString& error) {
  const QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.kde.KWin"), QStringLiteral("/KWin"),
                                                           QStringLiteral("org.kde.KWin"), QStringLiteral("reconfigure"));
  const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
  if (reply.type() == QDBusMessage::ReplyMessage) return true;
  error = reply.errorName();  // an identifier; D-Bus messages are English
  return false;
}

}  // namespace kwinrc

ModifierOnlyAltShortcut::ModifierOnlyAltShortcut(QDBusConnection bus, QString kwinrc, QStringList system_kwinrcs)
    : bus_(std::move(bus)), kwinrc_(std::move(kwinrc)), system_kwinrcs_(std::move(system_kwinrcs)) {}

ModifierOnlyAltShortcut::~ModifierOnlyAltShortcut() { uninstall(); }

QString ModifierOnlyAltShortcut::user_kwinrc() {
  QString folder = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (folder.isEmpty() || !QDir::isAbsolutePath(folder)) folder = QDir::homePath() + QStringLiteral("/.config");
  return folder + QStringLiteral("/kwinrc");
}

QStringList ModifierOnlyAltShortcut::system_kwinrcs() {
  QString dirs = qEnvironmentVariable("XDG_CONFIG_DIRS");
  if (dirs.isEmpty()) dirs = QStringLiteral("/etc/xdg");
  QStringList files;
  for (const QString& dir : dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
    if (QDir::isAbsolutePath(dir)) files << dir + QStringLiteral("/kwinrc");
  return files;
}

bool ModifierOnlyAltShortcut::install() {
  why_.clear();
  if (installed_) return true;
  const std::string file = text_of(kwinrc_);

  // The system's own Alt entry counts as the user's: ours in the user's file would hide it.
  for (const QString& system_file : system_kwinrcs_) {
    std::string text;
    bool exists = false;
    QString error;
    if (!kwinrc::read_text(system_file, text, exists, error) || !exists) continue;
    const kwinrc::AltEntry state = kwinrc::inspect_alt_entry(text);
    if (state == kwinrc::AltEntry::Unreadable) {
      why_ = unreadable_reason(text_of(system_file), text);
      return false;
    }
    if (state == kwinrc::AltEntry::Users || state == kwinrc::AltEntry::Locked) {
      why_ = "[Alt] だけを押して離したときの KWin の動作が、システム全体の設定（" + text_of(system_file) +
             "）で決められているため、Velmorix はそれを変えません。" + kInstead;
      return false;
    }
  }

  kwinrc::AltEntry found = kwinrc::AltEntry::Absent;
  std::string read;
  QString error;
  const bool written = kwinrc::rewrite(
      kwinrc_,
      [&](const std::string& current, bool exists) -> std::optional<std::string> {
        found = kwinrc::inspect_alt_entry(current);
        read = current;
        const std::optional<kwinrc::WithOurEntry> with = kwinrc::with_our_alt_entry(current);
        if (!with) return std::nullopt;
        file_existed_ = exists;
        group_is_ours_ = with->group_is_ours;
        return with->text;
      },
      false, error);
  if (!written) {
    why_ = "KWin の設定ファイル（" + file + "）を書き換えられませんでした（" + text_of(error) +
           "）。そのため [Alt] だけを押して離しても撮影されません。" + kInstead;
    return false;
  }
  if (found == kwinrc::AltEntry::Users) {
    why_ = "[Alt] だけを押して離したときの KWin の動作が、あなたの設定（" + file +
           " の [ModifierOnlyShortcuts] グループの Alt の行。空の値は「何もしない」の意味です）ですでに決められているため、"
           "Velmorix はそれを変えません。[Alt] で撮影したいときは、Velmorix を終了してからその Alt の行を削除し"
           "（例: kwriteconfig5 --file kwinrc --group ModifierOnlyShortcuts --key Alt --delete）、Velmorix を起動し直して"
           "ください。" + kInstead;
    return false;
  }
  if (found == kwinrc::AltEntry::Unreadable) {
    why_ = unreadable_reason(file, read);
    return false;
  }
  if (found == kwinrc::AltEntry::Locked) {
    why_ = "KWin の設定（" + file + "）は変更できないように固定されているため、[Alt] だけを押して離したときの動作を"
           "設定できません。" + kInstead;
    return false;
  }
  installed_ = true;
  if (!kwinrc::reconfigure_kwin(bus_, error)) {
    uninstall();
    why_ = "KWin に設定を読み直させられませんでした（" + text_of(error) + "）。そのため [Alt] だけを押して離しても撮影"
           "されません。" + kInstead;
    return false;
  }
  return true;
}

void ModifierOnlyAltShortcut::uninstall() {
  if (!installed_) return;
  installed_ = false;
  QString error;
  const bool drop_group = group_is_ours_;
  kwinrc::rewrite(
      kwinrc_,
      [drop_group](const std::string& current, bool) -> std::optional<std::string> {
        return kwinrc::without_our_alt_entry(current, drop_group);
      },
      !file_existed_, error);
  // KWin may be gone already (the session ends): then there is nobody left to tell.
  kwinrc::reconfigure_kwin(bus_, error);
}
