// The program's window as the end-to-end tests see it, the Linux program's and Velmorix.exe's
// alike: its title, where it comes up, its client area and the client positions of the controls
// the tests press or look at (on X11, under Wine, and on KDE Plasma Wayland, where the window is
// an X11 window through XWayland).
#pragma once

#include <string>

inline const std::string kTitle = " Velmorix.exe";
constexpr int kLeft = 440, kTop = 163;                  // where the window comes up
constexpr int kClientWidth = 753, kClientHeight = 309;  // its client area

// Client positions of the controls the tests press or look at.
struct Spot {
  int x, y;
};
constexpr Spot kAlternateCursorButton{60, 31};  // Button1
constexpr Spot kColor32Radio{152, 275};         // RadioButton13 (144, 267, 73 x 17)
constexpr Spot kScale150Radio{54, 153};         // RadioButton3
constexpr Spot kCloseButton{25, 215};           // BitBtn3
constexpr Spot kDisc{16, 75};                   // Image3, the four-colour disc
constexpr Spot kOriginalLamp{692, 6};           // Image18, above "Original Curor"
constexpr Spot kAlternateLamp{63, 6};           // Image19, above "Alternate Cursor"
constexpr Spot kFillHeading{160, 209};          // Label4 "塗潰し"
