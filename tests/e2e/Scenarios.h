// The scenarios that both programs go through end to end, the Linux program on X11 and
// Velmorix.exe under Wine: one list, which each program's tests run through their own way of
// driving the desktop (ProgramOnDesktop). What only one desktop has stays in that program's test.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "WindowControls.h"
#include "XSession.h"

// One way the desktop asks the window to close (the close box, a key), by its name.
struct CloseRequest {
  std::string name;
  std::function<void()> send;
};

// What a scenario does with the program, done the way each desktop needs it: Wine draws the
// window's frame itself, takes keys only through a focused window of its own, and is slower.
class ProgramOnDesktop {
 public:
  virtual ~ProgramOnDesktop() = default;

  virtual XSession& session() = 0;
  virtual std::filesystem::path work_folder() const = 0;

  // Starts the program in the working folder and waits for its window.
  virtual void start() = 0;
  virtual RunningProgram& program() = 0;
  // Another instance of the program in the same working folder, its output under `name`.
  virtual std::unique_ptr<RunningProgram> start_another_instance(const std::string& name) = 0;
  // How long the program may take to end once asked to.
  virtual std::chrono::milliseconds time_to_end() const = 0;

  virtual WindowInfo window() = 0;
  // Where a client point of the window lies on the screen.
  virtual Spot on_screen(Spot client) = 0;
  virtual void click(Spot client) = 0;
  // The ways the desktop asks the window to close; each makes the program ask first.
  virtual std::vector<CloseRequest> close_requests() = 0;

  // Moves the pointer to (x, y) on the screen and waits until a tick has found it there.
  virtual void rest_pointer_at(int x, int y) = 0;
  // Holds [Alt] across at least one tick, then lets it go.
  virtual void hold_alt() = 0;
  // Waits until a capture has ended: `file` written and the window shown again.
  virtual void wait_for_capture(const std::string& file) = 0;
  // The clipboard's picture as another program of the desktop pastes it.
  virtual QImage clipboard_picture() = 0;

  // A picture file of the working folder as another program reads it.
  QImage load(const std::string& file) const;
  // Puts a file with a little text into the working folder.
  void write_file(const std::string& name) const;
};

struct Scenario {
  const char* name;
  void (*run)(ProgramOnDesktop& program);
};

// Printed by its name in the test's listing.
inline void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

// Every scenario both programs go through.
const std::vector<Scenario>& shared_scenarios();

// The scenario's name as the test's name.
std::string scenario_name(const ::testing::TestParamInfo<Scenario>& info);
