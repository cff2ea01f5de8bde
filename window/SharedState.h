// The program's shared state: global variables that live for the whole run and are touched
// only by the user-interface thread. Flags are 32-bit signed integers holding 0 or 1.
// The table below is the one place that names each variable, its type and its initial value.
#pragma once

#include <cstdint>

#include "graphics/Color.h"

#define VELMORIX_SHARED_STATE(X)                                                      \
  /* mode, lamps and clock */                                                         \
  X(std::int32_t, original_mode, 1)                                                   \
  X(std::int32_t, original_lamp_blink, 1)                                             \
  X(std::int32_t, alternate_lamp_blink, 0)                                            \
  X(std::int32_t, tick_count, 0)                                                      \
  X(std::int32_t, show_seconds, 1)                                                    \
  /* capture guards */                                                                \
  X(std::int32_t, original_capture_busy, 0)                                           \
  X(std::int32_t, alternate_capture_busy, 0)                                          \
  X(std::int32_t, dialog_open, 0)                                                     \
  /* 1 while the [Alt] held down is part of another program's shortcut */            \
  X(std::int32_t, alt_hold_is_shortcut, 0)                                            \
  /* 1 from a trigger the desktop pushed until the next tick takes it */              \
  X(std::int32_t, trigger_pushed, 0)                                                  \
  /* cursor choice: at most one is 1; all 0 means no alternate cursor is chosen */    \
  X(std::int32_t, choice_color_15, 0)                                                 \
  X(std::int32_t, choice_color_20, 0)                                                 \
  X(std::int32_t, choice_color_32, 0)                                                 \
  X(std::int32_t, choice_color_48, 0)                                                 \
  X(std::int32_t, choice_tra_15, 0)                                                   \
  X(std::int32_t, choice_tra_20, 0)                                                   \
  X(std::int32_t, choice_tra_32, 0)                                                   \
  X(std::int32_t, choice_tra_48, 0)                                                   \
  X(std::int32_t, choice_memo, 0)                                                     \
  X(std::int32_t, choice_ico, 0)                                                      \
  /* settings held in memory */                                                       \
  X(double, scale_factor, 1.0)                                                        \
  X(std::int32_t, scale_percent, 100)                                                 \
  X(std::int32_t, scale_restored, 0)                                                  \
  X(std::int32_t, ime_delay_on, 0)                                                    \
  X(std::int32_t, comp15_enabled, 0)                                                  \
  X(TColor, cursor_color, 0x00FFFFFF)                                                 \
  /* tick working values */                                                           \
  X(std::int32_t, cursor_x, 0)                                                        \
  X(std::int32_t, cursor_y, 0)                                                        \
  X(std::int32_t, pixel_r, 0)                                                         \
  X(std::int32_t, pixel_g, 0)                                                         \
  X(std::int32_t, pixel_b, 0)                                                         \
  X(std::int32_t, rgb_min, 0)                                                         \
  X(std::int32_t, rgb_max, 0)                                                         \
  X(std::int32_t, rgb_sum, 0)

#define VELMORIX_DECLARE_STATE(type, name, initial) extern type name;
VELMORIX_SHARED_STATE(VELMORIX_DECLARE_STATE)
#undef VELMORIX_DECLARE_STATE

// Colour tables of the live complementary preview: 48 columns × 70 rows each, stored column
// after column (index = column × 70 + row), all 0 at start and never cleared.
constexpr int kCompColumns = 48;
constexpr int kCompRows = 70;
extern std::int32_t comp_r[kCompColumns * kCompRows];
extern std::int32_t comp_g[kCompColumns * kCompRows];
extern std::int32_t comp_b[kCompColumns * kCompRows];
extern std::int32_t comp_sample[kCompColumns * kCompRows];

// Every variable back to its initial value, as at the start of a run.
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
