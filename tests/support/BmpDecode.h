// Reads BMP files back with an independent decoder (Qt's image reader), so that the tests
// never check the writer against itself.
#pragma once

#include <optional>
#include <string>

#include "graphics/Bitmap.h"

// True when the tests were built with the decoder.
bool bmp_decoder_available();
// The picture in the file as a TBitmap, or none when it cannot be decoded.
std::optional<TBitmap> decode_bmp_file(const std::string& path);
