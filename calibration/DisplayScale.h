// The display scale: the factor that turns the pointer position that the system reports to
// this program into physical pixels of the screen picture.
#pragma once

// Start-up: the scale from its settings file (100 % without one), applied through the
// scale radio buttons, so the file holds the scale in force afterwards.
void restore_display_scale();

// The percent that restore_display_scale found in the file (100 when none of the six).
int restored_scale_percent();
// Start-up of a run: no percent read yet.
void reset_display_scale_state();
