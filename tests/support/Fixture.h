// The common fixture of the behaviour tests: a fresh temporary working directory, the
// simulated desktop, and the program started on it the way its entry point starts it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "window/SharedState.h"
#include "window/Unit1.h"
#include "forms/Application.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimulatedRun.h"

class VelmorixTest : public ::testing::Test {
 protected:
  VelmorixTest();
  ~VelmorixTest() override;

  // Starts the program: fresh shared state, the application titled "Velmorix.exe", the main
  // window created (the start-up sequence runs). Settings files written before are read.
  void start();
  // Ends this run and starts the program anew in the same working directory on the same
  // desktop (screen and clipboard stay), as after a restart.
  void restart();
  // Ends this run: the window and the application are gone, as when the process ends.
  void end() { run_.end(); }
  bool running() const { return run_.running(); }

  TForm1& form() { return *Form1; }
  SimWindow& window() { return desktop.window(); }

  // A click by the user, dispatched as the backend dispatches it.
  void click(TControl& control);
  // A system command sent to the window (SC_CLOSE for the close box).
  void system_command(unsigned command);

  static void write_file(const std::string& name, const std::string& content);
  static std::optional<std::string> read_file(const std::string& name);
  static bool file_exists(const std::string& name);

  // The text of the last box shown, or "" when none was.
  std::string last_box_text() const;

  SimDesktop desktop;

 private:
  SimulatedRun run_{desktop, "velmorix-test-"};
};
