// Writes the window icon as an .ico file for the Windows program's resources: the picture
// the program draws for its window, so that Explorer and the task bar show the same one.
// Runs on the build machine. Usage: velmorix_icon_ico OUTPUT.ico
#include <cstdio>
#include <fstream>

#include "platform/win32/IconFile.h"
#include "ui/Pictures.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.ico\n", argv[0]);
    return 2;
  }
  const std::vector<std::uint8_t> bytes = encode_icon_file({{pictures::window_icon(), 32}});
  std::ofstream file(argv[1], std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  file.close();
  if (!file) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
