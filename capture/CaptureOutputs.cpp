#include "capture/CaptureOutputs.h"

#include "files/SafeFile.h"
#include "graphics/BmpWriter.h"

namespace {

struct CaptureOutput {
  const char* file;
  CapturedPicture picture;
  // The kind of capture that writes it; none: every kind.
  std::optional<CaptureKind> kind;
  // Saves a picture under a name in this file's format; false when it was not saved.
  bool (*save)(const TBitmap& picture, const std::string& name);
};

// Every file of a capture, in the order in which they are written.
constexpr CaptureOutput kCaptureOutputs[] = {
    {"captured_screen.bmp", CapturedPicture::Screen, std::nullopt, save_bmp_file},
    {"captured_screen_with_alternate_cursor.bmp", CapturedPicture::WithPointer, CaptureKind::Alternate, save_bmp_file},
    {"captured_screen_with_original_cursor.bmp", CapturedPicture::WithPointer, CaptureKind::Original, save_bmp_file},
};

}  // namespace

std::optional<std::string> save_capture_files(const Screenshot& screenshot, CapturedPicture picture) {
  for (const CaptureOutput& output : kCaptureOutputs) {
    if (output.picture != picture || (output.kind && *output.kind != screenshot.kind)) continue;
    if (!output.save(screenshot.picture, output.file)) return output.file;
  }
  return std::nullopt;
}

bool save_bmp_file(const TBitmap& picture, const std::string& name) {
  return save_file(name, [&picture](const WriteBlock& write_block) { return encode_bmp_blocks(picture, write_block); });
}

void remove_leftover_capture_files() {
  for (const CaptureOutput& output : kCaptureOutputs) remove_file_entry(temporary_file_of(output.file));
}
