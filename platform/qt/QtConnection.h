// Qt's own connection to the X server, shared by the desktop and the window.
#pragma once

// Chooses how Qt talks to the X server; called before the application object is made.
void configure_qt_for_x11();

// Sends every request Qt has queued for the X server and waits until it has handled them,
// so that a window hidden just now is really off the screen.
void flush_qt_connection();
