// AltTrigger: which way the lone [Alt] reaches the program on this desktop, chosen once at
// start-up.
//
//   Plasma 6 (KWin 6 and the GlobalShortcuts portal)  PortalAltShortcut
//   Plasma 5.27 (KWin 5)                              ModifierOnlyAltShortcut (kwinrc)
//   anything else (GNOME, no KWin)                    none: `velmorix --capture` bound to a key
//
// KWin's version comes from KWin itself (supportInformation names it), else from
// KDE_SESSION_VERSION. VELMORIX_ALT_TRIGGER=portal|kwinrc|none forces a choice.
#pragma once

#include <QDBusConnection>

#include <functional>
#include <memory>
#include <optional>
#include <string>

enum class AltTriggerKind { None, ModifierOnlyShortcuts, GlobalShortcutsPortal };

// What the session offers, as far as the choice needs it.
struct AltTriggerFacts {
  bool kwin_running = false;    // org.kde.KWin on the session bus
  int kwin_major_version = 0;   // 0: unknown
  int kde_session_version = 0;  // KDE_SESSION_VERSION; 0: not set
  bool global_shortcuts_portal = false;
  std::optional<AltTriggerKind> forced;  // VELMORIX_ALT_TRIGGER
};

struct AltTriggerChoice {
  AltTriggerKind kind = AltTriggerKind::None;
  // When none applies: why, and what the user can do (Japanese, for a message box).
  std::string why;
};

AltTriggerChoice choose_alt_trigger(const AltTriggerFacts& facts);

// Reads KDE_SESSION_VERSION's and VELMORIX_ALT_TRIGGER's values and asks the bus. The portal
// is asked only when KWin is not version 5, and then the application id is registered with the
// host registry first (see PortalAltShortcut.h).
AltTriggerFacts probe_alt_trigger_facts(QDBusConnection bus);
// KWin's major version: the first number after "KWin version:" in KWin's
// supportInformation; 0 when there is none.
int kwin_major_version_from_support_information(const QString& text);
// "portal", "kwinrc", "none"; none for anything else.
std::optional<AltTriggerKind> alt_trigger_kind_from_name(const QString& name);
const char* alt_trigger_name(AltTriggerKind kind);

// One way of the lone [Alt], set up by start(); what goes wrong reaches `on_why`. It is taken
// down with the object.
class AltTrigger {
 public:
  virtual ~AltTrigger() = default;
  virtual void start() = 0;
  // Where it stands, in a few English words for a log ("kwinrc entry installed", "portal: bound
  // to Alt").
  virtual std::string status() const = 0;
};

// None for AltTriggerKind::None. `on_capture` runs for each lone [Alt], from the event loop.
std::unique_ptr<AltTrigger> make_alt_trigger(AltTriggerKind kind, QDBusConnection bus, std::function<void()> on_capture,
                                             std::function<void(const std::string&)> on_why);
