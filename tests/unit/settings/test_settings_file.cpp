// Reading and writing the small settings files of the working directory.
#include "support/Fixture.h"

#include <optional>
#include <string>

#include "settings/SettingsFile.h"

namespace {

using SettingsFile = VelmorixTest;

// 300 characters without a line break, each telling its place, so that a piece shows where
// it was cut.
std::string long_line() {
  std::string line;
  for (int i = 0; i < 300; ++i) line += char('a' + i % 26);
  return line;
}

TEST_F(SettingsFile, ReadLastLineKeepsTheLastPieceOfAtMost255Characters) {
  struct Case {
    const char* name;
    std::string content;
    std::string last;
  };
  const Case cases[] = {
      {"one line", "175", "175"},
      {"line break kept", "125\n", "125\n"},
      {"last of two", "125\n200", "200"},
      {"last of two, with break", "125\n200\n", "200\n"},
      {"empty file", "", ""},
      {"300 characters", long_line(), long_line().substr(255)},
      {"300 characters and a break", long_line() + "\n", long_line().substr(255) + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file("setting.bin", c.content);
    EXPECT_EQ(read_last_line("setting.bin"), c.last);
  }
  EXPECT_EQ(read_last_line("missing.bin"), std::nullopt);
}

TEST_F(SettingsFile, ReadLastCharacter) {
  struct Case {
    std::string content;
    std::string last;
  };
  const Case cases[] = {{"1", "1"}, {"10", "0"}, {"1\n", "\n"}, {"", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.content));
    write_file("setting.bin", c.content);
    EXPECT_EQ(read_last_character("setting.bin"), c.last);
  }
  EXPECT_EQ(read_last_character("missing.bin"), std::nullopt);
}

TEST_F(SettingsFile, WritersReplaceTheWholeFileWithoutALineBreak) {
  write_file("number.bin", "123456\n");
  EXPECT_TRUE(write_setting_number("number.bin", 7));
  EXPECT_EQ(read_file("number.bin"), "7");

  write_file("text.bin", "ABCDEF\n");
  EXPECT_TRUE(write_setting_text("text.bin", "FF"));
  EXPECT_EQ(read_file("text.bin"), "FF");
}

TEST_F(SettingsFile, WriteThatCannotCreateTheFileReportsFalse) {
  std::filesystem::create_directories("blocked.bin/inside");  // a folder in the file's place
  EXPECT_FALSE(write_setting_number("blocked.bin", 1));
  EXPECT_FALSE(write_setting_text("blocked.bin", "01"));
  EXPECT_TRUE(std::filesystem::is_directory("blocked.bin"));
}

TEST_F(SettingsFile, AnEmptyFolderInTheFilesPlaceIsNeverRemoved) {
  std::filesystem::create_directory("empty.bin");
  EXPECT_FALSE(write_setting_number("empty.bin", 1));
  EXPECT_TRUE(std::filesystem::is_directory("empty.bin"));
}

}  // namespace
