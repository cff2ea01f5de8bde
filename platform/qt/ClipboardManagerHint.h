// KDE's mark for a clipboard entry that clipboard managers keep out of their history: the
// entry offers this MIME type with this content. Klipper honours it (KDE Plasma, on X11 and
// Wayland); other clipboard managers ignore it, and nothing pastes it.
#pragma once

inline constexpr char kClipboardManagerHint[] = "x-kde-passwordManagerHint";
inline constexpr char kClipboardManagerSecret[] = "secret";
