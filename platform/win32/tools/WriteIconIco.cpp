// Writes the window icon as an .ico file for the Windows program's resources: the picture
// the program draws for its window, at every size Explorer, the Start menu and the task bar
// ask for (the small icons at 100 % to 250 % display scale, the large ones, the tiles), so
// that Windows never scales a picture of another size. Runs on the build machine.
// Usage: velmorix_icon_ico OUTPUT.ico
#include <cstdio>
#include <fstream>

#include "graphics/IconFile.h"
#include "ui/Pictures.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.ico\n", argv[0]);
    return 2;
  }
  std::vector<IconFileImage> images;
  for (const int size : {16, 20, 24, 32, 40, 48, 64, 256}) images.push_back({pictures::window_icon(size), 32});
  const std::vector<std::uint8_t> bytes = encode_icon_file(images);
  std::ofstream file(argv[1], std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  file.close();
  if (!file) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
