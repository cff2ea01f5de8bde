// velmorix --forget: takes away what Velmorix added to the user's desktop and its own settings
// folder, and nothing else: never the screenshots, the settings files of a working folder, or a
// shortcut or setting of the user's own.
//
// Each thing Velmorix may have added is one row of kItems, which finds it, removes it and says
// so: GNOME's custom shortcut, the KDE Plasma global shortcut, an [Alt] entry in kwinrc left by
// a run that crashed, the screen-cast grant the desktop keeps for the restore token, and the
// settings folder ($XDG_CONFIG_HOME/velmorix). A binding made on
// another desktop is one more row. Nothing needs a display or a running Velmorix; a running one
// is asked to end first, since it would add again what it holds.
#pragma once

#include <QDBusConnection>
#include <QString>

#include <span>
#include <string>
#include <vector>

typedef struct _GSettingsBackend GSettingsBackend;

namespace forget {

// The lines of the terminal (Japanese). {…} stands for a name filled in. What was removed goes
// to standard output, one line each:
inline const char* const kForgetGnomeRemovedMessage =
    "GNOME の設定から、Velmorix が追加したカスタムショートカット「{name}」（キー {binding}、コマンド {command}）を"
    "削除しました。";
inline const char* const kForgetPlasmaRemovedMessage =
    "KDE Plasma のショートカットから、Velmorix の撮影のショートカット（{component}）を削除しました。";
inline const char* const kForgetKwinrcRemovedMessage =
    "正しく終了しなかった Velmorix が KWin の設定ファイル {file} に残した [Alt] の設定（[ModifierOnlyShortcuts] "
    "グループの Alt の行）を削除しました。";
inline const char* const kForgetRestoreGrantRemovedMessage =
    "デスクトップが保存していた、Velmorix に画面の撮影を許可した記録を削除しました（次に撮影するときは、もう一度許可を"
    "求められます）。";
inline const char* const kForgetFolderRemovedMessage = "Velmorix の設定フォルダーを中身ごと削除しました: {folder}（{contents}）";
inline const char* const kForgetFolderLinkRemovedMessage =
    "Velmorix の設定フォルダーの名前で置かれていたリンクを削除しました: {folder}（リンク先の {target} はそのままです）";
// What the folder held, for {contents}: the files the program writes there, by what they are.
inline const char* const kForgetRestoreTokenContent = "画面の撮影を毎回確認しないための許可";
inline const char* const kForgetDeclinedContent = "GNOME の撮影キーの提案に「いいえ」と答えた記録";
inline const char* const kForgetOtherContent = "そのほかのファイル {count} 個";
inline const char* const kForgetEmptyContent = "中は空でした";
inline const char* const kForgetNothingMessage = "Velmorix が追加したものは何も残っていませんでした。";

// What could not be removed or checked goes to standard error, after "velmorix: ".
inline const char* const kForgetRunningMessage =
    "Velmorix が動いています。Velmorix を終了してから、もう一度 velmorix --forget を実行してください。";
inline const char* const kForgetNoBusMessage =
    "セッションの D-Bus に接続できないため、Velmorix が動いているかどうかを確認できませんでした。動いているときは、"
    "終了してからもう一度 velmorix --forget を実行してください。";
inline const char* const kForgetGnomeNoBusMessage =
    "セッションの D-Bus に接続できないため、GNOME の設定にある Velmorix のカスタムショートカット「{name}」を削除"
    "できませんでした。GNOME にログインしている状態で、もう一度 velmorix --forget を実行してください。";
inline const char* const kForgetGnomeFailedMessage =
    "GNOME の設定から Velmorix のカスタムショートカット「{name}」を削除できませんでした。「設定」›「キーボード」›"
    "「カスタムショートカット」で削除してください。";
inline const char* const kForgetPlasmaNotRunningMessage =
    "KDE Plasma のショートカットの設定に Velmorix の撮影のショートカットが残っていますが（{file}）、KDE の"
    "ショートカットの仕組み（kglobalaccel）が動いていないため削除できませんでした。KDE Plasma にログインしてから、"
    "もう一度 velmorix --forget を実行してください。";
inline const char* const kForgetPlasmaFailedMessage =
    "KDE Plasma のショートカットから Velmorix の撮影のショートカット（{component}）を削除できませんでした。"
    "Velmorix が動いていないことを確かめてからもう一度実行するか、システム設定の「ショートカット」で Velmorix を"
    "削除してください。";
inline const char* const kForgetPlasmaNoAnswerMessage =
    "KDE のショートカットの仕組み（kglobalaccel）が応答しないため、KDE Plasma のショートカットを確認できませんでした。"
    "システム設定の「ショートカット」に Velmorix があれば、そこで削除してください。";
inline const char* const kForgetKwinrcFailedMessage =
    "正しく終了しなかった Velmorix が KWin の設定ファイル {file} に残した [Alt] の設定を削除できませんでした。ファイルの "
    "[ModifierOnlyShortcuts] グループにある「Alt=io.github.velmorix.Velmorix,…」の行を削除してください。";
inline const char* const kForgetFolderFailedMessage =
    "Velmorix の設定フォルダーを削除できませんでした（{path} が残っています）。ファイルの権限を確かめてください。";

// Where the user's things are, and the bus to reach the desktop's services on.
struct Places {
  QDBusConnection bus;                    // the session bus; may be unconnected
  std::string program_path;               // this program, as a GNOME shortcut names it
  QString kwinrc;                         // the user's kwinrc
  QString kglobalshortcutsrc;             // the user's kglobalshortcutsrc
  GSettingsBackend* gsettings = nullptr;  // null: the user's own settings (dconf)
};
// The user's: the session bus and the files under $XDG_CONFIG_HOME.
Places user_places(const std::string& program_path);

// What was done, as the terminal shows it.
struct Report {
  std::vector<std::string> removed;   // for standard output
  std::vector<std::string> problems;  // for standard error
  bool failed = false;                // something stayed that Velmorix added
};

// One thing Velmorix may have added: finds it, removes it, and tells `report`.
using Item = void (*)(const Places& places, Report& report);
// In the order they are taken away: the desktop's shortcuts, then the settings folder.
std::span<const Item> items();

// Every item, unless Velmorix runs; "nothing" when nothing was there and nothing failed.
Report forget_everything(const Places& places);
// Writes the report to standard output and error; the exit status (0, or 1 when something failed).
int print(const Report& report);

// `text` with each "{name}" replaced by its value.
std::string filled(std::string text, std::initializer_list<std::pair<const char*, std::string>> values);

}  // namespace forget
