// The program's fonts as GDI fonts, made once each and kept for the life of the cache.
#pragma once

#include <map>
#include <string>
#include <tuple>

#include "forms/Controls.h"
#include "platform/win32/WindowsApi.h"

class FontCache {
 public:
  FontCache() = default;
  ~FontCache();
  FontCache(const FontCache&) = delete;
  FontCache& operator=(const FontCache&) = delete;

  // The font of the program's name and pixel height; Windows substitutes a font that is
  // not installed by one of the same character set.
  HFONT font(const TFont& font);

 private:
  std::map<std::tuple<std::string, int, bool, int>, HFONT> fonts_;
};
