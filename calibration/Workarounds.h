// The two switches that work around Windows 10: the extra wait for the IME indicator and
// the live complementary preview.
#pragma once

// Start-up: the IME delay switch from its settings file.
void restore_ime_delay();
