// Colours as the program speaks of them: 0x00BBGGRR (red in the lowest byte), the layout of
// a Windows colour reference. System colours carry 0xFF in the top byte and are resolved to
// a real colour only when something is painted.
#pragma once

#include <cstdint>

using TColor = std::uint32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clWhite = 0xFFFFFF;

constexpr TColor clActiveBorder = 0xFF00000A;
constexpr TColor clWindowText = 0xFF000008;
constexpr TColor clBtnText = 0xFF000012;
constexpr TColor clBtnFace = 0xFF00000F;

// What a screen read returns for a point outside the screen.
constexpr TColor CLR_INVALID = 0xFFFFFFFF;

constexpr TColor RGB(int red, int green, int blue) {
  return TColor(red & 0xFF) | TColor(green & 0xFF) << 8 | TColor(blue & 0xFF) << 16;
}
constexpr int GetRValue(TColor color) { return int(color & 0xFF); }
constexpr int GetGValue(TColor color) { return int(color >> 8 & 0xFF); }
constexpr int GetBValue(TColor color) { return int(color >> 16 & 0xFF); }

// A system colour as the classic Windows scheme paints it; other colours pass unchanged.
constexpr TColor ColorToRGB(TColor color) {
  switch (color) {
    case clActiveBorder: return RGB(180, 180, 180);
    case clWindowText: return clBlack;
    case clBtnText: return clBlack;
    case clBtnFace: return RGB(240, 240, 240);
    default: return color & 0xFFFFFF;
  }
}

// Pixels are stored as 32-bit words 0xAARRGGBB (the byte order B, G, R, A in memory, as in a
// 32-bit DIB or an X11 ZPixmap on little-endian machines). These convert between the two.
constexpr std::uint32_t pixel_from_color(TColor color) {
  return 0xFF000000u | std::uint32_t(GetRValue(color)) << 16 | std::uint32_t(GetGValue(color)) << 8 |
         std::uint32_t(GetBValue(color));
}
constexpr TColor color_from_pixel(std::uint32_t pixel) {
  return RGB(int(pixel >> 16 & 0xFF), int(pixel >> 8 & 0xFF), int(pixel & 0xFF));
}
