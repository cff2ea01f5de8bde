// The capture pipeline on the simulated desktop: its waits only move the virtual clock, so
// what is measured is the work itself (screen picture in, cursor drawn, two BMP files
// written, result on the clipboard). The baseline writes the same two files' bytes and
// nothing else, so the ratio shows what the pipeline adds to the file writing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "BenchProgram.h"
#include "capture/CaptureSequence.h"
#include "cursors/AlternateCursors.h"
#include "graphics/BmpWriter.h"
#include "window/SharedState.h"
#include "capture/CursorModes.h"

namespace {

void BM_AlternateCapture(benchmark::State& state) {
  const int width = int(state.range(0)), height = int(state.range(1));
  BenchProgram program(width, height);
  capture_mode_state().original_mode = 0;
  choice_color_32 = 1;
  for (auto _ : state) run_capture(CaptureKind::Alternate);
  state.SetBytesProcessed(state.iterations() * std::int64_t(encode_bmp(program.desktop.screen).size()) * 2);
}

void write_bytes(const std::vector<std::uint8_t>& bytes, const char* path) {
  std::FILE* file = std::fopen(path, "wb");
  if (!file) return;
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

void BM_WriteTwoFilesBaseline(benchmark::State& state) {
  const int width = int(state.range(0)), height = int(state.range(1));
  BenchProgram program(width, height);
  const std::vector<std::uint8_t> bytes = encode_bmp(program.desktop.screen);
  for (auto _ : state) {
    write_bytes(bytes, "captured_screen.bmp");
    write_bytes(bytes, "captured_screen_with_alternate_cursor.bmp");
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t(bytes.size()) * 2);
}

}  // namespace

BENCHMARK(BM_AlternateCapture)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteTwoFilesBaseline)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
