// The system's own dialogs as the program opens them: the colour dialog with its options and
// the chosen colour, the .ico file dialog with its filter and the working folder kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "platform/win32/Win32Desktop.h"

// The controls of the system's dialogs; they need the Windows headers above.
#include <colordlg.h>
#include <dlgs.h>

namespace {

// While a dialog call runs: finds the common dialog it opened and lets `act` work it.
class SystemDialog : public ::testing::Test {
 protected:
  void when_open(std::function<void(HWND dialog)> act) {
    act_ = std::move(act);
    acted_ = false;
    current_ = this;
    timer_ = SetTimer(nullptr, 0, 100, &SystemDialog::look);
  }
  void TearDown() override {
    if (timer_) KillTimer(nullptr, timer_);
    current_ = nullptr;
  }
  bool acted() const { return acted_; }

  static std::wstring text_of(HWND window) {
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return text;
  }

  Win32Desktop desktop{GetModuleHandleW(nullptr)};

 private:
  static void CALLBACK look(HWND, UINT, UINT_PTR, DWORD) {
    SystemDialog* self = current_;
    if (!self || self->acted_) return;
    HWND dialog = FindWindowW(L"#32770", nullptr);
    if (!dialog || !IsWindowVisible(dialog)) return;
    self->acted_ = true;
    self->act_(dialog);
  }
  static inline SystemDialog* current_ = nullptr;
  std::function<void(HWND)> act_;
  bool acted_ = false;
  UINT_PTR timer_ = 0;
};

TEST_F(SystemDialog, TheColourDialogOpensFullOnTheColourAndGivesTheOneChosen) {
  bool custom_button_enabled = true, help_shown = false;
  UINT red_shown = 0;
  when_open([&](HWND dialog) {
    // Opened with the custom colours shown, the button that would show them disabled, a help
    // button, and the current colour in the fields.
    custom_button_enabled = IsWindowEnabled(GetDlgItem(dialog, COLOR_MIX));
    help_shown = IsWindowVisible(GetDlgItem(dialog, pshHelp));
    red_shown = GetDlgItemInt(dialog, COLOR_RED, nullptr, FALSE);
    SetDlgItemInt(dialog, COLOR_RED, 200, FALSE);
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  });
  const std::optional<TColor> chosen = desktop.choose_color(RGB(30, 144, 255));
  ASSERT_TRUE(acted()) << "no dialog";
  EXPECT_FALSE(custom_button_enabled);
  EXPECT_TRUE(help_shown);
  EXPECT_EQ(red_shown, 30u);
  EXPECT_EQ(chosen, std::optional<TColor>(RGB(200, 144, 255)));
}

TEST_F(SystemDialog, TheColourDialogCancelledGivesNoColour) {
  when_open([](HWND dialog) { PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0); });
  EXPECT_EQ(desktop.choose_color(RGB(1, 2, 3)), std::nullopt);
  EXPECT_TRUE(acted());
}

TEST_F(SystemDialog, TheFileDialogGivesThePathAndLeavesTheWorkingFolderAsItWas) {
  std::random_device random;
  const std::filesystem::path base = std::filesystem::temp_directory_path() / ("velmorix-dialog-" + std::to_string(random()));
  std::filesystem::create_directories(base / "work");
  std::filesystem::create_directories(base / "icons");
  std::ofstream(base / "icons" / "pick.ico") << "not checked here";
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(base / "work");

  // As a user browses: into the icons' folder first, then the file by its name.
  static std::wstring folder;
  folder = (base / "icons").wstring();
  std::wstring filter_shown;
  when_open([&](HWND dialog) {
    filter_shown = text_of(GetDlgItem(dialog, cmb1));
    SetDlgItemTextW(dialog, GetDlgItem(dialog, cmb13) ? cmb13 : edt1, folder.c_str());
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    SetTimer(dialog, 1, 300, [](HWND dialog, UINT, UINT_PTR timer, DWORD) {
      KillTimer(dialog, timer);
      SetDlgItemTextW(dialog, GetDlgItem(dialog, cmb13) ? cmb13 : edt1, L"pick.ico");
      PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
  });
  const std::optional<std::string> chosen = desktop.choose_open_file("アイコン(*.ico)", "*.ico");
  const std::filesystem::path after = std::filesystem::current_path();
  std::filesystem::current_path(previous);

  EXPECT_TRUE(acted()) << "no dialog";
  EXPECT_EQ(filter_shown, L"アイコン(*.ico)");
  ASSERT_TRUE(chosen.has_value());
  EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::path(wide_from_utf8(*chosen)), base / "icons" / "pick.ico"))
      << *chosen;
  EXPECT_TRUE(std::filesystem::equivalent(after, base / "work")) << "the working folder moved to " << after;
  std::error_code ignored;
  std::filesystem::remove_all(base, ignored);
}

}  // namespace
