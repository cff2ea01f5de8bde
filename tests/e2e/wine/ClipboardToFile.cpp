// Test fixture for the end-to-end tests under Wine, never shipped: writes the clipboard's
// picture (CF_DIB, as any Windows program would paste it) as a BMP file, or plays a program
// that keeps the clipboard open.
//
// Usage: velmorix_clipboard_to_file.exe OUTPUT.bmp
//        Exits with 1 when the clipboard holds no picture, 2 when the file cannot be written.
// Usage: velmorix_clipboard_to_file.exe --hold SECONDS
//        Opens the clipboard, prints "holding" and keeps it open that long.
#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  if (argc == 3 && std::wcscmp(argv[1], L"--hold") == 0) {
    if (!OpenClipboard(nullptr)) return 1;
    std::printf("holding\n");
    std::fflush(stdout);
    Sleep(DWORD(_wtoi(argv[2])) * 1000);
    CloseClipboard();
    return 0;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: velmorix_clipboard_to_file.exe OUTPUT.bmp | --hold SECONDS\n");
    return 3;
  }
  if (!OpenClipboard(nullptr)) return 1;
  int status = 1;
  if (HANDLE data = GetClipboardData(CF_DIB)) {
    const auto* dib = static_cast<const BYTE*>(GlobalLock(data));
    const SIZE_T size = GlobalSize(data);
    if (dib && size >= sizeof(BITMAPINFOHEADER)) {
      const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(dib);
      // The pixels follow the header, the colour masks and the palette.
      DWORD pixels_at = header->biSize;
      if (header->biCompression == BI_BITFIELDS && header->biSize == sizeof(BITMAPINFOHEADER)) pixels_at += 12;
      DWORD palette = header->biClrUsed;
      if (palette == 0 && header->biBitCount <= 8) palette = 1u << header->biBitCount;
      pixels_at += palette * sizeof(RGBQUAD);
      BITMAPFILEHEADER file_header{};
      file_header.bfType = 0x4D42;  // "BM"
      file_header.bfSize = DWORD(sizeof file_header + size);
      file_header.bfOffBits = DWORD(sizeof file_header + pixels_at);
      status = 2;
      if (FILE* file = _wfopen(argv[1], L"wb")) {
        if (std::fwrite(&file_header, sizeof file_header, 1, file) == 1 && std::fwrite(dib, size, 1, file) == 1) status = 0;
        if (std::fclose(file) != 0) status = 2;
      }
    }
    if (dib) GlobalUnlock(data);
  }
  CloseClipboard();
  return status;
}
