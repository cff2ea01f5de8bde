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
