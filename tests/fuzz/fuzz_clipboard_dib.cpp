// The clipboard's picture (CF_DIB) as another program may have left it: any bytes. A picture
// that reads has the size its header says and opaque pixels, and stored again as the
// program's own DIB it reads back the same; bytes that do not read leave the picture as it was.
#include <cstddef>
#include <cstdint>

#include "FuzzCheck.h"
#include "graphics/Dib.h"
#include "graphics/LittleEndian.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The picture the last capture left: its size, a pixel and its flags must survive a failed read.
  TBitmap picture(3, 2);
  picture.SetPixel(1, 1, RGB(10, 20, 30));
  picture.Transparent = true;
  picture.BitsPerPixel = 24;
  const TBitmap before = picture;

  if (!read_dib(data, size, picture)) {
    FUZZ_CHECK(picture == before && picture.Transparent && picture.BitsPerPixel == 24);
    return 0;
  }
  const auto width = std::int32_t(get32(data + 4));
  const auto height = std::int32_t(get32(data + 8));
  const int bits = int(get16(data + 14));
  FUZZ_CHECK(picture.Width() == width && picture.Height() == (height < 0 ? -std::int64_t(height) : height));
  FUZZ_CHECK(picture.BitsPerPixel == (bits == 24 ? 24 : 32));
  FUZZ_CHECK(picture.Transparent);
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x) FUZZ_CHECK(picture.ScanLine(y)[x] >> 24 == 0xFF);

  // What the program stores reads back pixel for pixel.
  const std::vector<std::uint8_t> stored = dib_from_bitmap(picture);
  const std::optional<TBitmap> again = bitmap_from_dib(stored.data(), stored.size());
  FUZZ_CHECK(again && again->Width() == picture.Width() && again->Height() == picture.Height());
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x) FUZZ_CHECK(again->Pixel(x, y) == picture.Pixel(x, y));
  return 0;
}
