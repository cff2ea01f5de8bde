#include "settings/SettingsFile.h"

#include <cstdio>

#include "forms/SysUtils.h"

bool write_setting_number(const std::string& name, int value) {
  DeleteFile(name);
  std::FILE* file = std::fopen(name.c_str(), "w");
  if (!file) return false;
  std::fprintf(file, "%d", value);
  return std::fclose(file) == 0;
}

bool write_setting_text(const std::string& name, const std::string& text) {
  std::FILE* file = std::fopen(name.c_str(), "w");
  if (!file) return false;
  std::fprintf(file, "%s", text.c_str());
  return std::fclose(file) == 0;
}

std::optional<std::string> read_last_line(const std::string& name) {
  std::FILE* file = std::fopen(name.c_str(), "r");
  if (!file) return std::nullopt;
  std::string last;
  char piece[256];  // 255 characters and the terminating zero
  while (std::fgets(piece, sizeof piece, file)) last = piece;
  std::fclose(file);
  return last;
}

std::optional<std::string> read_last_character(const std::string& name) {
  std::FILE* file = std::fopen(name.c_str(), "r");
  if (!file) return std::nullopt;
  std::string last;
  for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) last.assign(1, char(c));
  std::fclose(file);
  return last;
}
