// GNOME's keybinding settings through GIO's GSettings: what the shortcut offer reads, and the
// one thing it writes, a new custom shortcut (GnomeCaptureShortcut.h says what and why).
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

}  // namespace gnome_shortcut
