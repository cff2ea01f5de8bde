// Starting a program as the restart starts the program's own file: in the current working
// folder, with no parameters, its window shown normally.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "WorkingFolder.h"
#include "platform/win32/Win32Process.h"

namespace {

// The helper program built beside this test program (helpers/StartReport.cpp).
std::wstring report_program() {
  std::wstring path(32768, L'\0');
  path.resize(GetModuleFileNameW(nullptr, path.data(), DWORD(path.size())));
  return path.substr(0, path.rfind(L'\\') + 1) + L"velmorix_start_report.exe";
}

// The lines of the helper's report once it is there (the helper renames it into place whole);
// none when no report came for a long while.
std::optional<std::vector<std::string>> wait_for_report(const std::wstring& folder) {
  const std::wstring file = folder + L"\\started.txt";
  for (int look = 0; look < 300 && GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES; ++look) Sleep(100);
  std::ifstream report{std::filesystem::path(file)};
  if (!report) return std::nullopt;
  std::vector<std::string> lines;
  for (std::string line; std::getline(report, line);) lines.push_back(line);
  return lines;
}

TEST(ProgramStart, StartsInTheCurrentFolderWithoutParametersShownNormally) {
  // The program's own folder has spaces in its name, and the working folder is another one.
  WorkingFolder program_folder(L"Velmorix の プログラム");
  ASSERT_TRUE(program_folder.created());
  const std::wstring program = program_folder.path() + L"\\velmorix_start_report.exe";
  ASSERT_TRUE(CopyFileW(report_program().c_str(), program.c_str(), FALSE)) << "no helper beside the tests";
  WorkingFolder working_folder(L"Velmorix の 作業フォルダー");
  ASSERT_TRUE(working_folder.created());

  ASSERT_TRUE(start_program(program));

  const std::optional<std::vector<std::string>> report = wait_for_report(working_folder.path());
  ASSERT_TRUE(report) << "no report in the working folder: the program did not start there";
  ASSERT_EQ(report->size(), 3u);
  EXPECT_EQ((*report)[0], utf8_from_wide(working_folder.path()));
  EXPECT_EQ((*report)[1], "0") << "parameters given";
  EXPECT_EQ((*report)[2], std::to_string(SW_SHOWNORMAL)) << "the window's show command";
}

TEST(ProgramStart, AProgramThatIsNotThereIsNotStarted) {
  WorkingFolder folder(L"velmorix-no-program-test");
  ASSERT_TRUE(folder.created());
  EXPECT_FALSE(start_program(folder.path() + L"\\missing.exe"));
}

}  // namespace
