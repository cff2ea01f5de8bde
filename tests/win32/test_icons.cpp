// Icons: the bits Windows gives for an icon handle turned into a TIcon, and .ico files loaded
// as the "ico file" cursor (the largest picture; with alpha, with only a mask, PNG pictures).
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "graphics/IconFile.h"
#include "platform/win32/DibPictures.h"
#include "platform/win32/Win32Desktop.h"

namespace {

TEST(IconBits, AlphaWhenTheColoursCarryItElseTheMask) {
  // 3 × 2; the mask rows are one byte each (1 = see-through), the first pixel in the top bit.
  const std::uint8_t mask[] = {0b01000000, 0b10100000};
  struct Case {
    const char* name;
    std::array<std::uint32_t, 6> colours;
    std::array<std::uint32_t, 6> expected;
  };
  const Case kCases[] = {
      {"alpha in the colours: the mask does not count",
       {0xFF102030, 0x80FFFFFF, 0x00000000, 0x40112233, 0xFF000000, 0x01010101},
       {0xFF102030, 0x80FFFFFF, 0x00000000, 0x40112233, 0xFF000000, 0x01010101}},
      {"no alpha at all: opaque where the mask is 0, see-through where it is 1",
       {0x00102030, 0x00FFFFFF, 0x00445566, 0x00112233, 0x00000000, 0x00ABCDEF},
       {0xFF102030, 0x00000000, 0xFF445566, 0x00000000, 0xFF000000, 0x00000000}},
  };
  for (const Case& each : kCases) {
    SCOPED_TRACE(each.name);
    const TIcon icon = icon_from_bits(3, 2, each.colours.data(), mask, 1);
    ASSERT_EQ(icon.Width(), 3);
    ASSERT_EQ(icon.Height(), 2);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x)
        EXPECT_EQ(icon.Argb(x, y), each.expected[std::size_t(y * 3 + x)]) << "at " << x << ", " << y;
  }
}

// ---- .ico files -----------------------------------------------------------------------

// A picture whose every pixel differs, so that a flipped or shifted load shows.
TIcon pattern_icon(int size, bool with_alpha) {
  TIcon icon(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      std::uint32_t alpha = 0xFF;
      if (with_alpha) alpha = (x + y) % 3 == 0 ? 0 : (x * 7 + y) % 2 ? 0xFF : 0x80;
      else if ((x + 2 * y) % 5 == 0) alpha = 0;
      icon.SetArgb(x, y, alpha << 24 | std::uint32_t(x * 4) << 16 | std::uint32_t(y * 4) << 8 | std::uint32_t(x ^ y));
    }
  return icon;
}

// Minimal PNG writing (8-bit RGBA, zlib's stored blocks), for icons of the Vista kind.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0) {
  crc = ~crc;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return ~crc;
}
void put_be32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(value >> shift));
}
void chunk(std::vector<std::uint8_t>& png, const char* type, const std::vector<std::uint8_t>& data) {
  put_be32(png, std::uint32_t(data.size()));
  std::vector<std::uint8_t> typed(type, type + 4);
  typed.insert(typed.end(), data.begin(), data.end());
  png.insert(png.end(), typed.begin(), typed.end());
  put_be32(png, crc32(typed.data(), typed.size()));
}
std::vector<std::uint8_t> png_of(const TIcon& icon) {
  std::vector<std::uint8_t> raw;  // each row: filter 0, then R G B A
  for (int y = 0; y < icon.Height(); ++y) {
    raw.push_back(0);
    for (int x = 0; x < icon.Width(); ++x) {
      const std::uint32_t argb = icon.Argb(x, y);
      raw.insert(raw.end(), {std::uint8_t(argb >> 16), std::uint8_t(argb >> 8), std::uint8_t(argb), std::uint8_t(argb >> 24)});
    }
  }
  std::vector<std::uint8_t> zlib = {0x78, 0x01};
  for (std::size_t at = 0; at < raw.size(); at += 65535) {
    const std::size_t length = std::min<std::size_t>(65535, raw.size() - at);
    zlib.push_back(at + length == raw.size() ? 1 : 0);
    zlib.insert(zlib.end(), {std::uint8_t(length), std::uint8_t(length >> 8), std::uint8_t(~length), std::uint8_t(~length >> 8)});
    zlib.insert(zlib.end(), raw.begin() + std::ptrdiff_t(at), raw.begin() + std::ptrdiff_t(at + length));
  }
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  put_be32(zlib, b << 16 | a);
  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  put_be32(header, std::uint32_t(icon.Width()));
  put_be32(header, std::uint32_t(icon.Height()));
  header.insert(header.end(), {8, 6, 0, 0, 0});
  chunk(png, "IHDR", header);
  chunk(png, "IDAT", zlib);
  chunk(png, "IEND", {});
  return png;
}

// An .ico file with one BMP picture followed by one PNG picture.
std::vector<std::uint8_t> icon_file_with_png(const TIcon& bmp_picture, const TIcon& png_picture) {
  std::vector<std::uint8_t> single = encode_icon_file({{bmp_picture, 32}});
  const std::vector<std::uint8_t> bmp(single.begin() + 22, single.end());
  const std::vector<std::uint8_t> png = png_of(png_picture);
  std::vector<std::uint8_t> file = {0, 0, 1, 0, 2, 0};
  auto entry = [&](const TIcon& icon, std::size_t size, std::size_t offset) {
    file.insert(file.end(), {std::uint8_t(icon.Width() & 0xFF), std::uint8_t(icon.Height() & 0xFF), 0, 0, 1, 0, 32, 0});
    for (int shift = 0; shift < 32; shift += 8) file.push_back(std::uint8_t(size >> shift));
    for (int shift = 0; shift < 32; shift += 8) file.push_back(std::uint8_t(offset >> shift));
  };
  entry(bmp_picture, bmp.size(), 6 + 32);
  entry(png_picture, png.size(), 6 + 32 + bmp.size());
  file.insert(file.end(), bmp.begin(), bmp.end());
  file.insert(file.end(), png.begin(), png.end());
  return file;
}

class IconFiles : public ::testing::Test {
 protected:
  std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    const std::string path = utf8_from_wide(folder) + name;
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    written_.push_back(path);
    return path;
  }
  void TearDown() override {
    for (const std::string& path : written_) DeleteFileW(wide_from_utf8(path).c_str());
  }

  // Every pixel alike: the colour where the pixel shows, and how much it shows.
  static std::string differences(const TIcon& actual, const TIcon& expected) {
    if (actual.Width() != expected.Width() || actual.Height() != expected.Height())
      return "size " + std::to_string(actual.Width()) + "x" + std::to_string(actual.Height());
    for (int y = 0; y < actual.Height(); ++y)
      for (int x = 0; x < actual.Width(); ++x) {
        const std::uint32_t a = actual.Argb(x, y), e = expected.Argb(x, y);
        const bool same = (a >> 24) == (e >> 24) && ((e >> 24) == 0 || (a & 0xFFFFFF) == (e & 0xFFFFFF));
        if (!same) {
          char text[96];
          std::snprintf(text, sizeof text, "(%d, %d) is %08X, expected %08X", x, y, unsigned(a), unsigned(e));
          return text;
        }
      }
    return "";
  }

  Win32Desktop desktop{GetModuleHandleW(nullptr)};

 private:
  std::vector<std::string> written_;
};

TEST_F(IconFiles, TheLargestPictureLoadsWithItsAlpha) {
  const TIcon small = pattern_icon(16, true), large = pattern_icon(48, true), middle = pattern_icon(32, true);
  const std::string path = write("velmorix-three-sizes.ico", encode_icon_file({{small, 32}, {large, 32}, {middle, 32}}));
  EXPECT_EQ(differences(desktop.load_icon_file(path), large), "");
}

TEST_F(IconFiles, APictureWithoutAlphaIsSeeThroughWhereItsMaskSaysSo) {
  const TIcon masked = pattern_icon(32, false);
  const std::string path = write("velmorix-mask.ico", encode_icon_file({{masked, 24}}));
  EXPECT_EQ(differences(desktop.load_icon_file(path), masked), "");
}

TEST_F(IconFiles, APngPictureLoadsWhenItIsTheLargest) {
  const TIcon bmp_picture = pattern_icon(32, true), png_picture = pattern_icon(64, true);
  const std::string path = write("velmorix-png.ico", icon_file_with_png(bmp_picture, png_picture));
  EXPECT_EQ(differences(desktop.load_icon_file(path), png_picture), "");
}

TEST_F(IconFiles, AFileThatIsNoIconIsRefusedWithItsName) {
  const std::string not_an_icon = write("velmorix-not-an-icon.ico", {'B', 'M', 0, 0, 0, 0});
  const std::string missing = not_an_icon + ".missing";
  for (const std::string& path : {not_an_icon, missing}) {
    SCOPED_TRACE(path);
    try {
      desktop.load_icon_file(path);
      ADD_FAILURE() << "loaded";
    } catch (const std::runtime_error& error) {
      EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
    }
  }
}

}  // namespace
