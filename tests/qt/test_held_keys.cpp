// The keys the X server's keymap holds down: [Alt] alone starts a capture, [Alt] with any other
// key is another program's shortcut.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

#include "platform/qt/X11Display.h"

namespace {

// Key codes of a common PC keyboard under X (evdev): Alt_L, Alt_R, Tab, Shift_L, Control_L,
// the key left of 1 (` or 半角/全角), F4.
constexpr std::uint8_t kAltLeft = 64, kAltRight = 108, kTab = 23, kShift = 50, kControl = 37, kGrave = 49, kF4 = 70;

HeldKeys keys_of(std::initializer_list<std::uint8_t> down, std::uint8_t alt_right = kAltRight) {
  std::uint8_t keymap[32] = {};
  for (std::uint8_t code : down) keymap[code / 8] |= std::uint8_t(1u << (code % 8));
  const std::uint8_t alt_codes[2] = {kAltLeft, alt_right};
  return held_keys_in_keymap(keymap, alt_codes);
}

TEST(HeldKeysInKeymap, AltAloneOrWithAnotherKey) {
  struct Case {
    const char* name;
    std::initializer_list<std::uint8_t> down;
    std::uint8_t alt_right;  // 0: the keyboard has no right [Alt] (AltGr instead)
    bool alt, others;
  };
  const Case kCases[] = {
      {"nothing", {}, kAltRight, false, false},
      {"left Alt", {kAltLeft}, kAltRight, true, false},
      {"right Alt", {kAltRight}, kAltRight, true, false},
      {"both Alt keys", {kAltLeft, kAltRight}, kAltRight, true, false},
      {"Alt+Tab", {kAltLeft, kTab}, kAltRight, true, true},
      {"Alt+Shift", {kShift, kAltLeft}, kAltRight, true, true},
      {"Alt+`", {kAltLeft, kGrave}, kAltRight, true, true},
      {"Alt+F4", {kAltLeft, kF4}, kAltRight, true, true},
      {"Ctrl+Alt", {kControl, kAltLeft}, kAltRight, true, true},
      {"AltGr where there is no right Alt", {kAltRight}, 0, false, true},
      {"Shift alone", {kShift}, kAltRight, false, true},
      {"the highest key code with Alt", {kAltLeft, 255}, kAltRight, true, true},
  };
  for (const Case& each : kCases) {
    SCOPED_TRACE(each.name);
    const HeldKeys held = keys_of(each.down, each.alt_right);
    EXPECT_EQ(held.alt, each.alt);
    EXPECT_EQ(held.others, each.others);
  }
}

}  // namespace
