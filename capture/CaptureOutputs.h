// What a capture leaves in the working directory: one table of files, each with the picture it
// holds. Another format is one more encoder and one more row.
#pragma once

#include <optional>
#include <string>

#include "capture/Screenshot.h"

// The state of the screenshot's picture that a file holds.
enum class CapturedPicture {
  Screen,       // the screen as it was grabbed
  WithPointer,  // with the pointer drawn in
};

// Saves every file of the screenshot's kind that holds the picture as it is now. Stops at the
// first file that could not be saved and returns its name.
std::optional<std::string> save_capture_files(const Screenshot& screenshot, CapturedPicture picture);

// Saves the picture as a BMP file under `name` with save_file: a failed save never leaves a
// truncated file where a good one was. False when it could not be saved.
bool save_bmp_file(const TBitmap& picture, const std::string& name);

// Removes the temporary files of the screenshots that an earlier run left behind when it was
// ended in the middle of writing one. Only these names; whatever they are, a link is removed
// and never followed, a folder is left alone.
void remove_leftover_capture_files();
