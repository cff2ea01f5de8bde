// The user's choice of alternate cursor and the files that keep it over a restart.
#pragma once

// Clears every cursor choice flag and hides the lamp above "Alternate Cursor" and the icon
// preview; the choice files stay.
void reset_cursor_choice();
// Start-up: checks the radio button of the saved choice (the last one wins when several
// files exist).
void restore_cursor_choice();
