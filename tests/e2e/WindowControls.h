// The Linux program's window as the end-to-end tests see it: its title, where it comes up and
// the client positions of the controls the tests press (X11 and KDE Plasma Wayland alike, where
// the window is an X11 window through XWayland).
#pragma once

#include <string>

inline const std::string kTitle = " Velmorix.exe";
constexpr int kLeft = 440, kTop = 163;  // where the window comes up

// Client positions of the controls the tests press.
struct Spot {
  int x, y;
};
constexpr Spot kAlternateCursorButton{60, 31};  // Button1
constexpr Spot kColor32Radio{152, 275};         // RadioButton13
constexpr Spot kScale150Radio{54, 153};         // RadioButton3
constexpr Spot kCloseButton{25, 215};           // BitBtn3
constexpr Spot kDisc{16, 75};                   // Image3, the four-colour disc
constexpr Spot kOriginalLamp{692, 6};           // Image18, above "Original Curor"
constexpr Spot kAlternateLamp{63, 6};           // Image19, above "Alternate Cursor"
