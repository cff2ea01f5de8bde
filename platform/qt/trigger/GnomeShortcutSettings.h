// GNOME's keybinding settings through GIO's GSettings: what the shortcut offer reads, the one
// thing it writes, a new custom shortcut (GnomeCaptureShortcut.h says what and why), and that
// shortcut taken away again (velmorix --forget).
#pragma once

#include "platform/qt/trigger/GnomeCaptureShortcut.h"

typedef struct _GSettingsBackend GSettingsBackend;

namespace gnome_shortcut {

// Every binding of the keybinding schemas installed (their keys as the user has them), and the
// custom shortcuts. `backend` null: the user's own settings (dconf in a GNOME session).
Settings read_settings(GSettingsBackend* backend = nullptr);

// Writes `shortcut` at its path and appends the path to the custom-keybindings list; the
// entries already listed are left as they are. False when the path is listed already or
// something could not be written.
bool add_custom_shortcut(const CustomShortcut& shortcut, GSettingsBackend* backend = nullptr);

// What remove_added_shortcuts did.
struct Removal {
  std::vector<CustomShortcut> removed;  // in the list's order
  bool written = true;                  // false: the list could not be written, nothing was removed
};
// Takes the shortcuts the offer added (added_by_velmorix) out of GNOME's settings: their paths
// leave the list, the other paths keep theirs and their order, and the keys at their paths are
// reset so that nothing of them stays in the user's settings.
Removal remove_added_shortcuts(const std::string& program_path, GSettingsBackend* backend = nullptr);

}  // namespace gnome_shortcut
