/*
 * Runs the program inside the test process, on the fixture's desktop object and in a temporary
 * directory with a random name that is the working directory while the test lives. Relative file
 * names therefore lead into that directory. start() has to come before click() and
 * system_command(), which dispatch through the application. restart() leaves the directory alone,
 * so files written by the first run are there for the second.
 */
#include "support/Fixture.h"

#include "app/Project1.h"

#include <fstream>
#include <random>
#include <sstream>

VelmorixTest::VelmorixTest() {
  previous_directory_ = std::filesystem::current_path();
  std::random_device random;
  directory_ = std::filesystem::temp_directory_path() /
               ("velmorix-test-" + std::to_string(random()) + "-" + std::to_string(random()));
  std::filesystem::create_directories(directory_);
  std::filesystem::current_path(directory_);
  desktop.on_unexpected = [](const std::string& what) { ADD_FAILURE() << what; };
}

VelmorixTest::~VelmorixTest() {
  application.reset();
  Form1 = nullptr;
  // The working directory moves back first, because Windows refuses to delete a directory that is
  // current for a process. The error_code overload keeps a failed removal from throwing out of the
  // destructor.
  std::filesystem::current_path(previous_directory_);
  std::error_code ignored;
  std::filesystem::remove_all(directory_, ignored);
}

void VelmorixTest::start() {
  reset_shared_state();
  application = std::make_unique<TApplication>(desktop);
  start_velmorix();
}

void VelmorixTest::restart() {
  application.reset();
  Form1 = nullptr;
  desktop.start_new_process();
  start();
}

void VelmorixTest::click(TControl& control) {
  Application->Dispatch([&control] { control.Click(); });
}

void VelmorixTest::system_command(unsigned command) {
  Application->Dispatch([command] {
    TMessage message{WM_SYSCOMMAND, command, 0, 0};
    Form1->Dispatch(message);
  });
}

void VelmorixTest::write_file(const std::string& name, const std::string& content) {
  std::ofstream(name, std::ios::binary) << content;
}

std::optional<std::string> VelmorixTest::read_file(const std::string& name) {
  std::ifstream file(name, std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

bool VelmorixTest::file_exists(const std::string& name) { return std::filesystem::exists(name); }

std::string VelmorixTest::last_box_text() const {
  return desktop.boxes.empty() ? std::string() : desktop.boxes.back().request.text;
}
