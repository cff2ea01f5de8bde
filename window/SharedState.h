// The program's shared state: the global variables that several subsystems share. They live
// for the whole run and are touched only by the user-interface thread. Flags are 32-bit signed
// integers holding 0 or 1. The table below is the one place that names each variable, its type
// and its initial value. State that one file keeps to itself lives in that file.
#pragma once

#include <cstdint>

#define VELMORIX_SHARED_STATE(X)                                                      \
  /* 1 while one of the program's own dialogs is open; the tick then starts nothing */ \
  X(std::int32_t, dialog_open, 0)                                                     \
  /* settings held in memory, set by the calibration, read by the capture */          \
  X(double, scale_factor, 1.0)                                                        \
  X(std::int32_t, ime_delay_on, 0)                                                    \
  X(std::int32_t, comp15_enabled, 0)                                                  \
  /* the pointer in physical pixels, as the last tick read it */                      \
  X(std::int32_t, cursor_x, 0)                                                        \
  X(std::int32_t, cursor_y, 0)

#define VELMORIX_DECLARE_STATE(type, name, initial) extern type name;
VELMORIX_SHARED_STATE(VELMORIX_DECLARE_STATE)
#undef VELMORIX_DECLARE_STATE

// Every shared variable back to its initial value (reset_program_state resets the rest).
void reset_shared_state();

// dialog_open is 1 while one of the program's own dialogs is open, and back to 0 however
// the dialog ends, also by an exception.
class DialogOpenScope {
 public:
  DialogOpenScope() { dialog_open = 1; }
  ~DialogOpenScope() { dialog_open = 0; }
  DialogOpenScope(const DialogOpenScope&) = delete;
  DialogOpenScope& operator=(const DialogOpenScope&) = delete;
};
