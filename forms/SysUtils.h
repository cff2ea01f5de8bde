// Text, number, file and date services of the framework.
#pragma once

#include <string>

#include "system/Desktop.h"

std::string IntToStr(int value);
// Strict decimal conversion: an optional sign and digits, nothing else; EConvertError otherwise.
int StrToInt(const std::string& text);
// Upper-case hexadecimal with at least `digits` digits.
std::string IntToHex(unsigned value, int digits);

// Files named without a path live in the current working directory.
bool FileExists(const std::string& name);
bool DeleteFile(const std::string& name);  // false when there was nothing to delete or it failed

// The current local date and time, from the desktop's clock.
LocalDateTime Now();
