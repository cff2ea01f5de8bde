#include "platform/win32/FontCache.h"

#include <algorithm>

FontCache::~FontCache() {
  for (const auto& [key, handle] : fonts_) DeleteObject(handle);
}

HFONT FontCache::font(const TFont& font) {
  const auto key = std::make_tuple(font.Name, font.Height, font.Bold, int(font.Charset));
  const auto found = fonts_.find(key);
  if (found != fonts_.end()) return found->second;
  // A negative height asks for the character height in pixels, as the program gives it.
  HFONT handle = CreateFontW(-std::max(font.Height, 1), 0, 0, 0, font.Bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                             DWORD(font.Charset), OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_DONTCARE, wide_from_utf8(font.Name).c_str());
  fonts_[key] = handle;
  return handle;
}
