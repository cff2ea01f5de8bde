// The user's choice of alternate cursor and the files that keep it over a restart.
#pragma once

// Writes "radio<n>.bin" holding n.
void write_choice_file(int n);
// Deletes every choice file except the one of n.
void delete_choice_files(int n);
// Start-up: checks the radio button of the saved choice (the last one wins when several
// files exist).
void restore_cursor_choice();
