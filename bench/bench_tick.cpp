// One timer tick as the program runs it every 300 ms, without [Alt]: with the complementary
// preview off (the usual case) and on (one block read of the screen per tick).
#include <benchmark/benchmark.h>

#include "BenchProgram.h"
#include "window/SharedState.h"
#include "window/Unit1.h"
#include "capture/ComplementaryPreview.h"

namespace {

void run_ticks(benchmark::State& state, int preview) {
  BenchProgram program(1920, 1080);
  comp15_enabled = preview;
  for (auto _ : state) Form1->Timer1Timer(nullptr);
  benchmark::DoNotOptimize(preview_state().comp_r[0]);
}

void BM_TickPreviewOff(benchmark::State& state) { run_ticks(state, 0); }
void BM_TickPreviewOn(benchmark::State& state) { run_ticks(state, 1); }

}  // namespace

BENCHMARK(BM_TickPreviewOff);
BENCHMARK(BM_TickPreviewOn);
