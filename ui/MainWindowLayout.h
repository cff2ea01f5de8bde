// The layout of the main window: every control with its place, size, text, font, colour,
// flags, tab order, picture and event binding, as one table read once when the window is
// built.
#pragma once

class TForm1;

// Creates every control and component of the window from the layout table, binds their
// events to the window's handlers and starts the timer.
void build_main_window(TForm1& form);
