#include "window/SharedState.h"

#include <algorithm>

#define VELMORIX_DEFINE_STATE(type, name, initial) type name = initial;
VELMORIX_SHARED_STATE(VELMORIX_DEFINE_STATE)
#undef VELMORIX_DEFINE_STATE

std::int32_t comp_r[kCompColumns * kCompRows];
std::int32_t comp_g[kCompColumns * kCompRows];
std::int32_t comp_b[kCompColumns * kCompRows];
std::int32_t comp_sample[kCompColumns * kCompRows];

void reset_shared_state() {
#define VELMORIX_RESET_STATE(type, name, initial) name = initial;
  VELMORIX_SHARED_STATE(VELMORIX_RESET_STATE)
#undef VELMORIX_RESET_STATE
  for (std::int32_t* table : {comp_r, comp_g, comp_b, comp_sample})
    std::fill_n(table, kCompColumns * kCompRows, 0);
}

bool cursor_chosen() {
  return choice_color_15 != 0 || choice_color_20 != 0 || choice_color_32 != 0 || choice_color_48 != 0 ||
         choice_tra_15 != 0 || choice_tra_20 != 0 || choice_tra_32 != 0 || choice_tra_48 != 0 ||
         choice_memo != 0 || choice_ico != 0;
}

void clear_cursor_choice_flags() {
  for (std::int32_t* flag : {&choice_color_15, &choice_color_20, &choice_color_32, &choice_color_48,
                             &choice_tra_15, &choice_tra_20, &choice_tra_32, &choice_tra_48,
                             &choice_memo, &choice_ico})
    *flag = 0;
}
