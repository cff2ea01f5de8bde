// Reading and writing the small settings files of the working directory.
#include "support/Fixture.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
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

// How the C library reads the last line: fgets into 256 bytes, the last piece read wins, and
// the piece is taken as a C string. The reader must give the same for every ordinary file.
std::string last_line_through_fgets(const std::string& name) {
  std::FILE* file = std::fopen(name.c_str(), "r");
  std::string last;
  char piece[256];
  while (file && std::fgets(piece, sizeof piece, file)) last = piece;
  if (file) std::fclose(file);
  return last;
}

TEST_F(SettingsFile, ReadLastLineCutsPiecesAsTheCLibraryDoes) {
  const std::string line = long_line();
  const std::string cases[] = {
      "\n",
      "\n\n",
      "175\n\n",
      line.substr(0, 254),
      line.substr(0, 255),
      line.substr(0, 255) + "\n",
      line.substr(0, 256),
      line.substr(0, 254) + "\n" + line.substr(0, 256),
      line + line + "\n" + line.substr(0, 10),
      std::string("12\0" "5", 4),
      std::string("125\n\0" "200", 8),
      std::string(255, '\0') + "175",
      "\r\n100\r\n",
  };
  for (const std::string& content : cases) {
    SCOPED_TRACE(testing::PrintToString(content));
    write_file("setting.bin", content);
    EXPECT_EQ(read_last_line("setting.bin"), last_line_through_fgets("setting.bin"));
  }
}

// Only the end of a big file is read. Its last line still counts exactly when it begins in
// what is read; a last line of megabytes gives the "cannot be read" answer.
TEST_F(SettingsFile, ReadLastLineOfABigFileReadsOnlyItsEnd) {
  constexpr std::uintmax_t kBig = std::uintmax_t(16) << 30;  // sparse: no disk space is used
  struct Case {
    const char* name;
    std::string tail;  // appended to kBig zero bytes
    std::optional<std::string> last;
  };
  const Case cases[] = {
      {"short last line", "\n175", "175"},
      {"last line of 300 characters", "\n" + long_line(), long_line().substr(255)},
      {"break at the very end", "\n200\n", "200\n"},
      {"no line break at all", "", std::nullopt},
      {"the only break ends the file", "\n", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove("big.bin");
    std::ofstream("big.bin", std::ios::binary).close();
    std::filesystem::resize_file("big.bin", kBig);
    std::ofstream("big.bin", std::ios::binary | std::ios::app) << c.tail;
    EXPECT_EQ(read_last_line("big.bin"), c.last);
    EXPECT_EQ(read_last_character("big.bin"), c.tail.empty() ? std::string(1, '\0') : c.tail.substr(c.tail.size() - 1));
  }
  std::filesystem::remove("big.bin");
}

// What is not a regular file is never opened for waiting: a FIFO with no writer, a link to an
// endless device, a folder. Each reads as a file that cannot be opened and is never written.
TEST_F(SettingsFile, AnythingButARegularFileCannotBeReadOrWritten) {
  ASSERT_EQ(mkfifo("fifo.bin", 0600), 0);
  std::filesystem::create_symlink("/dev/zero", "zero.bin");
  std::filesystem::create_symlink("fifo.bin", "link-to-fifo.bin");
  std::filesystem::create_directory("folder.bin");
  for (const char* name : {"fifo.bin", "zero.bin", "link-to-fifo.bin", "folder.bin"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(read_last_line(name), std::nullopt);
    EXPECT_EQ(read_last_character(name), std::nullopt);
    EXPECT_FALSE(write_setting_text(name, "FF"));
  }
  EXPECT_TRUE(std::filesystem::is_fifo("fifo.bin"));
  EXPECT_TRUE(std::filesystem::is_symlink("zero.bin"));

  // A link to a regular file is followed, as the C library does.
  write_file("real.bin", "150");
  std::filesystem::create_symlink("real.bin", "link-to-real.bin");
  EXPECT_EQ(read_last_line("link-to-real.bin"), "150");
  EXPECT_TRUE(write_setting_text("link-to-real.bin", "A0"));
  EXPECT_EQ(read_file("real.bin"), "A0");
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

// The common writer deletes first, so a FIFO or a link in the file's place is replaced by the
// setting, never written through.
TEST_F(SettingsFile, NumberWriterReplacesAFifoOrALinkByAFile) {
  ASSERT_EQ(mkfifo("fifo.bin", 0600), 0);
  write_file("target.bin", "keep");
  std::filesystem::create_symlink("target.bin", "link.bin");
  std::filesystem::create_symlink("missing.bin", "dangling.bin");  // it would create missing.bin
  std::filesystem::create_directory("folder");
  std::filesystem::create_symlink("folder", "link-to-folder.bin");
  for (const char* name : {"fifo.bin", "link.bin", "dangling.bin", "link-to-folder.bin"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(write_setting_number(name, 100));
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(name)));
    EXPECT_EQ(read_file(name), "100");
  }
  EXPECT_EQ(read_file("target.bin"), "keep");
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status("missing.bin")));
  EXPECT_TRUE(std::filesystem::is_empty("folder"));
}

TEST_F(SettingsFile, AnEmptyFolderInTheFilesPlaceIsNeverRemoved) {
  std::filesystem::create_directory("empty.bin");
  EXPECT_FALSE(write_setting_number("empty.bin", 1));
  EXPECT_TRUE(std::filesystem::is_directory("empty.bin"));
}

}  // namespace
