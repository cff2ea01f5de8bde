/*
 * Defines the shared variables and resets them from one table, so initial and reset values cannot
 * drift apart.
 */
#include "window/SharedState.h"

#define VELMORIX_DEFINE_STATE(type, name, initial) type name = initial;
VELMORIX_SHARED_STATE(VELMORIX_DEFINE_STATE)
#undef VELMORIX_DEFINE_STATE

void reset_shared_state() {
#define VELMORIX_RESET_STATE(type, name, initial) name = initial;
  VELMORIX_SHARED_STATE(VELMORIX_RESET_STATE)
#undef VELMORIX_RESET_STATE
}
