// The main window's size, in one place.
//
// The layout gives the client area, 753 x 309. After every capture the window comes back at a
// fixed outer size, 763 x 343, frame and title bar included, also when it had been shrunk to a
// strip. The two agree for the classic sizeable frame: 5 pixels of border on each side and a
// 24-pixel title bar, 10 x 34 in all. On a system whose frame is thicker or thinner, the
// outer size after a capture still holds and the client area takes what is left.
#pragma once

#include "system/Desktop.h"

constexpr int kClientWidth = 753;
constexpr int kClientHeight = 309;
constexpr TPoint kClassicFrame{10, 34};
constexpr int kWidthAfterCapture = kClientWidth + kClassicFrame.x;
constexpr int kHeightAfterCapture = kClientHeight + kClassicFrame.y;
static_assert(kWidthAfterCapture == 763 && kHeightAfterCapture == 343);
