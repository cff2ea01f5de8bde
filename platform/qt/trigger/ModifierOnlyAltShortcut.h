// ModifierOnlyAltShortcut: the lone [Alt] on Plasma 5.27, through KWin's modifier-only shortcuts.
//
// KWin 5.27 calls a D-Bus method when a lone [Alt] (left or right) is let go: no other key, no
// mouse button and no wheel between its press and its release (so never for [Alt]+[Tab],
// [Alt]+[Shift] or a click with [Alt] held). It reads which method from kwinrc, group
// [ModifierOnlyShortcuts], key Alt, and only when told to reconfigure. The program puts its
// entry there for the time it runs, pointing at CaptureService's Capture, and takes it away at
// its end; an entry left by a crash calls a name that nobody owns, which does nothing, and is
// replaced at the next start.
//
// A user's own Alt entry (any other value, also an empty one, which turns the key off) is never
// replaced: then nothing is installed and why() says what the user can do. The same holds for an
// Alt entry of the system's (kwinrc in $XDG_CONFIG_DIRS), which the user's file would override,
// for a file or group that the administrator made immutable, and for a file (the user's or the
// system's) with a line KConfig may read otherwise than the program (KwinrcAltEntry.h says
// which): such a file is never written, and why() names the line.
//
// The file is edited as text (KwinrcAltEntry), read again right before each write because KWin
// or the system settings may write it too, and written through a new file of an unpredictable
// name beside it that is renamed into place, with the permissions the file had. A kwinrc that is
// a link (dotfiles kept elsewhere) is written where it leads, and stays a link: KConfig, which
// KWin reads and writes the file with, does the same.
#pragma once

#include <QDBusConnection>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <string>

class ModifierOnlyAltShortcut {
 public:
  // `kwinrc` is the user's file; `system_kwinrcs` are the system's files under it (those of
  // $XDG_CONFIG_DIRS), read only. KWin is asked to reconfigure on `bus`.
  ModifierOnlyAltShortcut(QDBusConnection bus, QString kwinrc, QStringList system_kwinrcs);
  // Takes our entry away if it is still installed.
  ~ModifierOnlyAltShortcut();
  ModifierOnlyAltShortcut(const ModifierOnlyAltShortcut&) = delete;
  ModifierOnlyAltShortcut& operator=(const ModifierOnlyAltShortcut&) = delete;

  // The user's kwinrc: $XDG_CONFIG_HOME/kwinrc, by default ~/.config/kwinrc; and the system's,
  // from $XDG_CONFIG_DIRS (by default /etc/xdg).
  static QString user_kwinrc();
  static QStringList system_kwinrcs();

  // Puts our entry in place (or keeps the one a crashed run left) and has KWin read it. False,
  // with why(), when the user's or the system's own entry is there or the file or KWin failed.
  bool install();
  // Takes our entry away again (the group too when it holds nothing else and was not the
  // user's) and has KWin read the file. Every other line stays as it is now.
  void uninstall();
  bool installed() const { return installed_; }

  // What went wrong and what the user can do, in Japanese for a message box; empty otherwise.
  const std::string& why() const { return why_; }

 private:
  QDBusConnection bus_;
  QString kwinrc_;
  QStringList system_kwinrcs_;
  bool installed_ = false;
  bool file_existed_ = true;     // the user's kwinrc was there before our entry
  bool group_is_ours_ = false;   // our entry's group goes with it
  std::string why_;
};

namespace kwinrc {

// Reads the file whole; none (with `error`) when it is there but cannot be read. A missing file
// reads as empty text with `exists` false.
bool read_text(const QString& path, std::string& text, bool& exists, QString& error);

// Writes `edit(current text)` as the file's new text: the file is read, edited, written to a new
// file beside it, read once more, and only renamed into place when it did not change meanwhile
// (else all again, a few times). `edit` returns none when nothing is to be written. The file
// keeps its permissions; a link is written where it leads. When `remove_if_empty` and the new
// text is empty, the file is removed instead. True when the file holds the edited text (or
// nothing was to be written).
bool rewrite(const QString& path, const std::function<std::optional<std::string>(const std::string&, bool exists)>& edit,
             bool remove_if_empty, QString& error);

// Has KWin read kwinrc again (org.kde.KWin /KWin reconfigure). False, with `error`, when KWin
// did not answer.
bool reconfigure_kwin(QDBusConnection bus, QString& error);

}  // namespace kwinrc
