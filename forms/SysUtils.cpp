#include "forms/SysUtils.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "files/SafeFile.h"
#include "forms/Application.h"
#include "forms/Exceptions.h"

std::string IntToStr(int value) { return std::to_string(value); }

int StrToInt(const std::string& text) {
  std::size_t position = 0;
  if (position < text.size() && (text[position] == '+' || text[position] == '-')) ++position;
  const bool has_digits = position < text.size();
  for (std::size_t i = position; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') throw EConvertError("'" + text + "' は整数ではありません");
  if (!has_digits) throw EConvertError("'" + text + "' は整数ではありません");
  errno = 0;
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  if (errno == ERANGE || value < INT_MIN || value > INT_MAX)
    throw EConvertError("'" + text + "' は整数ではありません");
  return int(value);
}

std::string IntToHex(unsigned value, int digits) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%0*X", digits, value);
  return buffer;
}

bool FileExists(const std::string& name) { return file_exists(name); }

// The name itself: a file, or a link (also one that leads nowhere or to a folder), never what
// a link leads to; a folder of the same name is not the program's to remove.
bool DeleteFile(const std::string& name) { return remove_file_entry(name); }

LocalDateTime Now() { return Application->desktop().local_time(); }
