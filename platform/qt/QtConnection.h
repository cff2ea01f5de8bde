// Qt's own connection to the X server, shared by the desktop and the window.
#pragma once

#include <QWindow>

// Chooses how Qt talks to the X server; called before the application object is made.
void configure_qt_for_x11();

// Sends every request Qt has queued for the X server and waits until it has handled them,
// so that a window hidden just now is really off the screen.
void flush_qt_connection();

// Lets clicks on a top-level window reach it, or pass through it to what lies below (its input
// region emptied).
void set_window_takes_clicks(WId window, bool takes_clicks);
