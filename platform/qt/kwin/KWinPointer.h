// KWinPointer: the pointer's position from KWin, for a program whose window is an X11 window on
// KWin's Wayland session (XWayland sees the pointer only over its own windows). A small KWin
// script, loaded over D-Bus, reports `workspace.cursorPos` when it starts and whenever it
// changes, by calling a D-Bus object of this program on its own session-bus connection. The
// script stays loaded until stop(); one that a crashed earlier run left behind is unloaded at
// the next start.
//
// Works with KWin 5.27 and 6: the script uses only what both offer, and the script's own D-Bus
// object (to run it) lies at /<id> in 5.27 and at /Scripting/Script<id> in 6.
#pragma once

#include <QDBusConnection>
#include <QString>

#include <memory>
#include <optional>
#include <string>

#include "system/Desktop.h"

class KWinPointer {
 public:
  explicit KWinPointer(QDBusConnection bus = QDBusConnection::sessionBus(), int timeout_ms = 3000);
  ~KWinPointer();  // stops
  KWinPointer(const KWinPointer&) = delete;
  KWinPointer& operator=(const KWinPointer&) = delete;

  // Loads and runs the script. False, with failure() saying why in Japanese, when KWin did not
  // take it. The reports arrive through the connection's event dispatch (the Qt event loop).
  bool start();
  // Unloads the script and stops taking reports; position() keeps the last one.
  void stop();
  bool running() const { return running_; }

  // The last position KWin reported, in KWin's coordinates; none until the first report.
  std::optional<TPoint> position() const { return position_; }
  const std::string& failure() const { return failure_; }

  // The script's name in KWin, unique to this process.
  const QString& plugin_name() const { return plugin_name_; }

  // Where the reports go on this program's connection.
  static constexpr const char* kObjectPath = "/io/github/velmorix/Velmorix/KWinPointer";
  static constexpr const char* kInterface = "io.github.velmorix.Velmorix.KWinPointer";
  static constexpr const char* kMethod = "Moved";

  // The script's text: it calls `method` of `interface` at `path` of `service` with x and y.
  static QString script_text(const QString& service, const QString& path, const QString& interface,
                             const QString& method);

 private:
  class Receiver;
  // Unloads the scripts that earlier runs of the program recorded and that no running
  // instance owns any more, and forgets them.
  void unload_stale_scripts();
  bool unload(const QString& plugin_name);
  // Runs the loaded script `id` at its object path of KWin 6 or 5.27.
  bool run_script(int id);
  void report(int x, int y) { position_ = TPoint{x, y}; }

  QDBusConnection bus_;
  int timeout_ms_;
  QString plugin_name_;
  QString record_;  // the file that records the loaded script for a later run
  std::unique_ptr<Receiver> receiver_;
  bool running_ = false;
  std::optional<TPoint> position_;
  std::string failure_;
};
