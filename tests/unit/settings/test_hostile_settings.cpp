// Start-up with every settings file made hostile: whatever lies under a setting's name, the
// window comes up at once with that setting's fallback. A start that hangs is ended by the
// test's time limit in CTest.
#include "support/Fixture.h"
#include "cursors/AlternateCursors.h"
#include "cursors/CursorColor.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

void write_text(const std::string& name, const std::string& content) {
  std::ofstream(name, std::ios::binary) << content;
}

std::string read_text(const std::string& name) {
  std::ifstream file(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

enum class Hostile { Fifo, LinkToDevZero, Folder, HugeSparseFile, EmptyFile, Garbage };

const struct {
  Hostile kind;
  const char* name;
} kHostileKinds[] = {
    {Hostile::Fifo, "FIFO"},
    {Hostile::LinkToDevZero, "link to /dev/zero"},
    {Hostile::Folder, "folder"},
    {Hostile::HugeSparseFile, "huge sparse file"},
    {Hostile::EmptyFile, "empty file"},
    {Hostile::Garbage, "garbage"},
};

void plant(Hostile kind, const std::string& name) {
  switch (kind) {
    case Hostile::Fifo:
      ASSERT_EQ(mkfifo(name.c_str(), 0600), 0);
      break;
    case Hostile::LinkToDevZero:
      fs::create_symlink("/dev/zero", name);
      break;
    case Hostile::Folder:
      fs::create_directory(name);
      break;
    case Hostile::HugeSparseFile:
      // Zero bytes without a line break, far more than a start-up could read.
      std::ofstream(name, std::ios::binary).close();
      fs::resize_file(name, std::uintmax_t(16) << 30);
      break;
    case Hostile::EmptyFile:
      write_text(name, "");
      break;
    case Hostile::Garbage:
      write_text(name, std::string("\xff\xfe\0zz\r\n\x1b[2J", 11));
      break;
  }
}

// What the planted thing counts as: no file at all (a folder is never a settings file), or a
// file whose content gives nothing usable.
bool counts_as_missing(Hostile kind) { return kind == Hostile::Folder; }

struct SettingsFileCase {
  const char* name;
  const char* file;
  std::function<void()> write_the_others;  // the files that belong with it, written well
  std::function<void(Hostile)> expect_fallback;
};

const char* const kScaleFile = "screen_copy_1st_0574_0207.bin";
const char* const kRedFile = "image2_Hex_R_sw_0574_0207.bin";
const char* const kGreenFile = "image2_Hex_G_sw_0574_0207.bin";
const char* const kBlueFile = "image2_Hex_B_sw_0574_0207.bin";

// The scale falls back to 100 %, and the file is written anew with it unless a folder is there.
void expect_scale_100(Hostile kind) {
  EXPECT_EQ(scale_factor, 1.0);
  EXPECT_EQ(Form1->Label3->Caption(), "100%");
  EXPECT_TRUE(Form1->RadioButton1->Checked());
  if (counts_as_missing(kind)) {
    EXPECT_TRUE(fs::is_directory(kScaleFile));
  } else {
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(kScaleFile)));
    EXPECT_EQ(read_text(kScaleFile), "100");
  }
}

void expect_ime_delay_off(Hostile) { EXPECT_EQ(ime_delay_on, 0); }

// The choice file counts by its existence alone: anything but a folder restores color_32,
// and the choice writes its file anew.
void expect_color32_unless_folder(Hostile kind) {
  if (counts_as_missing(kind)) {
    EXPECT_EQ(choice_color_32, 0);
    EXPECT_TRUE(fs::is_directory("radio13.bin"));
    return;
  }
  EXPECT_EQ(choice_color_32, 1);
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("radio13.bin")));
  EXPECT_EQ(read_text("radio13.bin"), "13");
}

// One colour file that cannot be read gives 0 for its component; as a folder, the colour is
// not restored at all. The other two files hold 90 (green) and FF (blue), or 1E (red).
std::function<void(Hostile)> expect_component_zero(TColor with_zero) {
  return [with_zero](Hostile kind) {
    if (counts_as_missing(kind)) {
      EXPECT_EQ(cursor_color_in_use(), 0x00FFFFFFu) << "not restored";
      return;
    }
    EXPECT_EQ(cursor_color_in_use(), with_zero);
    EXPECT_EQ(Form1->ColorDialog1->Color, with_zero);
  };
}

void write_colour_files_but(const char* hostile) {
  const std::pair<const char*, const char*> files[] = {{kRedFile, "1E"}, {kGreenFile, "90"}, {kBlueFile, "FF"}};
  for (const auto& [name, digits] : files)
    if (std::string(name) != hostile) write_text(name, digits);
}

const SettingsFileCase kSettingsFiles[] = {
    {"display scale", kScaleFile, [] {}, expect_scale_100},
    {"IME delay", "IME_mode_0574_0207.bin", [] {}, expect_ime_delay_off},
    {"cursor choice", "radio13.bin", [] {}, expect_color32_unless_folder},
    {"red", kRedFile, [] { write_colour_files_but(kRedFile); }, expect_component_zero(RGB(0, 0x90, 0xFF))},
    {"green", kGreenFile, [] { write_colour_files_but(kGreenFile); }, expect_component_zero(RGB(0x1E, 0, 0xFF))},
    {"blue", kBlueFile, [] { write_colour_files_but(kBlueFile); }, expect_component_zero(RGB(0x1E, 0x90, 0))},
};

using HostileSettings = VelmorixTest;

TEST_F(HostileSettings, EverySettingsFileMadeHostileStartsAtOnceWithItsFallback) {
  for (const SettingsFileCase& file : kSettingsFiles) {
    for (const auto& hostile : kHostileKinds) {
      SCOPED_TRACE(std::string(file.name) + " file as " + hostile.name);
      for (const fs::directory_entry& entry : fs::directory_iterator(fs::current_path())) fs::remove_all(entry.path());
      desktop.boxes.clear();
      file.write_the_others();
      plant(hostile.kind, file.file);
      const std::int64_t before = desktop.now();
      restart();

      EXPECT_TRUE(window().visible);
      EXPECT_EQ(window().title, " Velmorix.exe");
      EXPECT_EQ(desktop.now(), before) << "the start waited";
      EXPECT_TRUE(desktop.boxes.empty()) << last_box_text();
      file.expect_fallback(hostile.kind);
    }
  }
}

}  // namespace
