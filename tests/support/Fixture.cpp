#include "support/Fixture.h"

#include <fstream>
#include <sstream>

VelmorixTest::VelmorixTest() {
  desktop.on_unexpected = [](const std::string& what) { ADD_FAILURE() << what; };
}

VelmorixTest::~VelmorixTest() = default;

void VelmorixTest::start() { run_.start(); }

void VelmorixTest::restart() { run_.restart(); }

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
