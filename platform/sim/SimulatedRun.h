// The program run on the simulated desktop the way its entry point runs it, in a fresh
// temporary working folder that is removed afterwards: what the tests and the benchmarks use.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "forms/Application.h"
#include "platform/sim/SimDesktop.h"

class SimulatedRun {
 public:
  // Makes the folder (its name starts with `folder_prefix`) and works in it until the end.
  SimulatedRun(SimDesktop& desktop, const std::string& folder_prefix);
  ~SimulatedRun();
  SimulatedRun(const SimulatedRun&) = delete;
  SimulatedRun& operator=(const SimulatedRun&) = delete;

  // Starts the program: fresh shared state, the application titled "Velmorix.exe", the main
  // window created (the start-up sequence runs). Settings files written before are read.
  void start();
  // Ends this run and starts the program anew in the same folder on the same desktop (screen
  // and clipboard stay), as after a restart.
  void restart();
  // Ends the program: the window and the application are gone.
  void end();
  bool running() const { return application_ != nullptr; }

  const std::filesystem::path& folder() const { return folder_; }

 private:
  SimDesktop& desktop_;
  std::filesystem::path previous_folder_;
  std::filesystem::path folder_;
  std::unique_ptr<TApplication> application_;
};
