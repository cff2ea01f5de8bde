// The working folder's files on Windows: a file that another program holds open is replaced
// once it lets go, and a folder whose files' paths pass MAX_PATH works like any other.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "WorkingFolder.h"
#include "files/SafeFile.h"
#include "forms/SysUtils.h"
#include "capture/CaptureOutputs.h"
#include "graphics/BmpWriter.h"
#include "files/ExtendedPath_win32.h"
#include "settings/SettingsFile.h"
#include "support/TestPictures.h"

namespace {

TEST(ExtendedLengthPath, FullPathsOnADriveOrAShareTakeThePrefixOthersStayAsTheyAre) {
  struct Case {
    const wchar_t* full_path;
    const wchar_t* extended;
  };
  const Case kCases[] = {
      {L"C:\\Users\\Aki\\captured_screen.bmp", L"\\\\?\\C:\\Users\\Aki\\captured_screen.bmp"},
      {L"D:\\radio13.bin", L"\\\\?\\D:\\radio13.bin"},
      {L"\\\\server\\share\\Captures\\radio13.bin", L"\\\\?\\UNC\\server\\share\\Captures\\radio13.bin"},
      {L"\\\\?\\C:\\Users\\Aki\\captured_screen.bmp", L"\\\\?\\C:\\Users\\Aki\\captured_screen.bmp"},
      {L"\\\\?\\UNC\\server\\share\\radio13.bin", L"\\\\?\\UNC\\server\\share\\radio13.bin"},
      {L"\\\\.\\NUL", L"\\\\.\\NUL"},
      {L"radio13.bin", L"radio13.bin"},
      {L"", L""},
  };
  for (const Case& each : kCases) {
    SCOPED_TRACE(utf8_from_wide(each.full_path));
    EXPECT_EQ(extended_length_path(each.full_path), each.extended);
  }
}

TEST(ExtendedLengthPath, ANameOfTheProgramIsCleanedUpAndMadeFullFromTheCurrentFolder) {
  WorkingFolder folder(L"velmorix-extended-path-test");
  ASSERT_TRUE(folder.created());
  const std::wstring file = L"\\\\?\\" + folder.path() + L"\\captured_screen.bmp";
  EXPECT_EQ(extended_length_path_of("captured_screen.bmp"), file);
  // The extended-length form skips Windows' own clean-up of a name: it is done before.
  EXPECT_EQ(extended_length_path_of(".\\sub/..\\captured_screen.bmp"), file);
  EXPECT_EQ(extended_length_path_of(utf8_from_wide(folder.path()) + "\\captured_screen.bmp"), file);
}

std::string encoded(const TBitmap& picture) {
  const std::vector<std::uint8_t> bytes = encode_bmp(picture);
  return std::string(bytes.begin(), bytes.end());
}

// Which picture the file holds, as a BMP file: "first", "second", "another" or "none" when
// it cannot be read.
std::string picture_in(const std::string& name, const TBitmap& first, const TBitmap& second) {
  const std::optional<FileTail> file = read_regular_file_tail(name, 1 << 24);
  if (!file) return "none";
  if (file->bytes == encoded(first)) return "first";
  return file->bytes == encoded(second) ? "second" : "another";
}

// Another program's handle on a file, opened as a viewer or a virus scanner opens it: for
// reading, letting others read and write but not delete or rename it. Held until let go.
class Hold {
 public:
  explicit Hold(const std::string& name)
      : handle_(CreateFileW(wide_from_utf8(name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~Hold() { let_go(); }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

  bool held() const { return handle_ != INVALID_HANDLE_VALUE; }
  void let_go() {
    if (held()) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE handle_;
};

const std::string kScreenFile = "captured_screen.bmp";

class HeldFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.created());
    ASSERT_TRUE(save_bmp_file(before_, kScreenFile));
  }

  WorkingFolder folder_{L"velmorix-held-file-test"};
  const TBitmap before_ = test_pattern(31, 17, 0);
  const TBitmap after_ = test_pattern(31, 17, 90);
};

TEST_F(HeldFile, IsReplacedOnceTheOtherProgramLetsGo) {
  Hold hold(kScreenFile);
  ASSERT_TRUE(hold.held());
  // Let go from another thread a short while after the save began, as a scanner finishes.
  std::thread other_program([&hold] {
    Sleep(300);
    hold.let_go();
  });
  const bool saved = save_bmp_file(after_, kScreenFile);
  other_program.join();
  EXPECT_TRUE(saved);
  EXPECT_EQ(picture_in(kScreenFile, before_, after_), "second");
  EXPECT_FALSE(file_exists(temporary_file_of(kScreenFile)));
}

TEST_F(HeldFile, HeldForGoodItFailsKeepsTheOldFileAndLeavesNoTemporaryFile) {
  Hold hold(kScreenFile);
  ASSERT_TRUE(hold.held());
  EXPECT_FALSE(save_bmp_file(after_, kScreenFile));
  hold.let_go();
  EXPECT_EQ(picture_in(kScreenFile, before_, after_), "first");
  EXPECT_FALSE(file_exists(temporary_file_of(kScreenFile)));
}

// A working folder whose path stays below MAX_PATH, as Windows wants of a current folder,
// while its files' paths pass it: with the program's longest file name (the temporary file of
// the alternate cursor's screenshot) and with a settings file's short one.
class LongFolder : public ::testing::Test {
 protected:
  static constexpr std::size_t kFolderLength = MAX_PATH - 8;
  static std::wstring folder_name() {
    const std::wstring start = L"velmorix-long-folder-";
    const std::size_t taken = WorkingFolder::temporary_folder().size() + 1 + start.size();
    // A temporary folder too long for this leaves the folder short, and SetUp says so.
    return start + std::wstring(kFolderLength > taken ? kFolderLength - taken : 0, L'x');
  }
  void SetUp() override {
    ASSERT_TRUE(folder_.created());
    ASSERT_EQ(folder_.path().size(), kFolderLength);
  }

  // Where a file of the program lies, named by its extended-length path.
  bool in_the_folder(const std::string& name) const {
    return GetFileAttributesW((L"\\\\?\\" + folder_.path() + L"\\" + wide_from_utf8(name)).c_str()) !=
           INVALID_FILE_ATTRIBUTES;
  }

  WorkingFolder folder_{folder_name()};
};

TEST_F(LongFolder, ScreenshotsAreWrittenReadReplacedAndRemoved) {
  const std::string name = "captured_screen_with_alternate_cursor.bmp";
  ASSERT_GT(folder_.path().size() + 1 + temporary_file_of(name).size(), std::size_t(MAX_PATH));
  // A temporary file left by an earlier run is removed before the new one is made.
  ASSERT_TRUE(write_regular_file(temporary_file_of(name), "left over"));
  ASSERT_TRUE(in_the_folder(temporary_file_of(name)));

  const TBitmap first = test_pattern(23, 9, 0), second = test_pattern(23, 9, 50);
  ASSERT_TRUE(save_bmp_file(first, name));
  EXPECT_TRUE(in_the_folder(name));
  EXPECT_FALSE(in_the_folder(temporary_file_of(name)));
  EXPECT_EQ(picture_in(name, first, second), "first");
  ASSERT_TRUE(save_bmp_file(second, name));
  EXPECT_EQ(picture_in(name, first, second), "second");

  EXPECT_TRUE(remove_file_entry(name));
  EXPECT_FALSE(in_the_folder(name));
}

TEST_F(LongFolder, SettingsAreWrittenReadFoundAndDeleted) {
  const std::string name = "radio13.bin";
  ASSERT_GT(folder_.path().size() + 1 + name.size(), std::size_t(MAX_PATH));
  ASSERT_TRUE(write_setting_number(name, 13));
  EXPECT_TRUE(in_the_folder(name));
  EXPECT_EQ(read_last_line(name), "13");
  EXPECT_TRUE(FileExists(name));
  ASSERT_TRUE(write_setting_text(name, "12\n7"));
  EXPECT_EQ(read_last_character(name), "7");

  EXPECT_TRUE(DeleteFile(name));
  EXPECT_FALSE(in_the_folder(name));
  EXPECT_FALSE(FileExists(name));
}

}  // namespace
