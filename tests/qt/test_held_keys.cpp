// The keys the X server's keymap holds down: [Alt] alone starts a capture, [Alt] with any other
// key is another program's shortcut; and the key of no meaning that claims [Alt] for the program.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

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

// A keyboard mapping of five codes from 8 on, two keysyms each (0 is NoSymbol), as the X
// server gives it; the modifier map as its codes.
TEST(UnboundKeyCode, TheHighestCodeWithNoKeysymThatIsNoModifier) {
  constexpr unsigned long kA = 0x61, kDollar = 0x24, kAltL = 0xffe9;
  struct Case {
    const char* name;
    std::vector<unsigned long> keysyms;  // codes 8..12
    std::vector<std::uint8_t> modifier_codes;
    std::uint8_t code;
  };
  const Case kCases[] = {
      {"the highest free one", {0, 0, kA, kA, 0, 0, 0, 0, kA, 0}, {}, 11},
      {"a code bound only at its second level is bound", {0, 0, kA, 0, 0, kDollar, kA, 0, kA, 0}, {}, 8},
      {"a free code in the modifier map is a modifier", {0, 0, kA, 0, 0, 0, kAltL, 0, 0, 0}, {12, 0, 10}, 8},
      {"every code bound", {kA, 0, kA, 0, 0, kDollar, kAltL, 0, kA, kA}, {}, 0},
      {"an empty mapping", {}, {}, 0},
  };
  for (const Case& each : kCases) {
    SCOPED_TRACE(each.name);
    EXPECT_EQ(unbound_key_code(8, each.keysyms, 2, each.modifier_codes), each.code);
  }
}

// Key codes outside 8..255 cannot be sent in a key event, whatever the mapping says.
TEST(UnboundKeyCode, OnlyCodesAKeyEventCanCarry) {
  const std::vector<unsigned long> free_codes(4, 0);
  EXPECT_EQ(unbound_key_code(254, free_codes, 1, {}), 255);
  EXPECT_EQ(unbound_key_code(5, free_codes, 1, {}), 8);
  EXPECT_EQ(unbound_key_code(4, free_codes, 1, {}), 0);
  EXPECT_EQ(unbound_key_code(8, free_codes, 0, {}), 0);
}

}  // namespace
