// X11Display: the backend's own Xlib connection to the X server, for what Qt does not offer:
// the global keyboard state, reads of the root window in physical pixels, the current
// cursor's picture and a key press of no meaning sent to the application with the focus
// (XTEST), and for the pointer that each tick asks (a reply on Qt's connection
// reaches the program only by way of Qt's event thread). Qt keeps its own xcb connection for
// the window and the clipboard.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "graphics/Bitmap.h"
#include "system/Desktop.h"

struct _XDisplay;

// The keys that the X server's keymap (one bit per key code) says are down: [Alt] is either
// of `alt_codes` (0: not on this keyboard), every other bit another key.
HeldKeys held_keys_in_keymap(const std::uint8_t (&keymap)[32], const std::uint8_t (&alt_codes)[2]);

// A key code of the keyboard that means nothing: bound to no keysym at any level and no
// modifier. `keysyms` holds the server's keyboard mapping from `first_code` on,
// `per_code` keysyms for each code (0 is NoSymbol); `modifier_codes` the codes of the modifier
// map (0 for an empty place). The highest such code (the evdev keymaps' code of an unknown
// key, 248, where it is free), 0 when every code means something.
std::uint8_t unbound_key_code(int first_code, const std::vector<unsigned long>& keysyms, int per_code,
                              const std::vector<std::uint8_t>& modifier_codes);

class X11Display {
 public:
  // Opens the display named by DISPLAY; throws std::runtime_error when there is none.
  X11Display();
  ~X11Display();
  X11Display(const X11Display&) = delete;
  X11Display& operator=(const X11Display&) = delete;

  // True when an X display can be opened at all (checked before Qt starts).
  static bool available();

  int screen_width() const { return width_; }
  int screen_height() const { return height_; }

  // Where the pointer is on this screen, in physical pixels; none when the server cannot say
  // (the pointer on another X screen). The keyboard is asked in the same trip to the server:
  // the held_keys() that follows answers from that reply, as a tick asks both in a row.
  std::optional<TPoint> pointer();
  // The keys held down, whichever window has the focus.
  HeldKeys held_keys();

  // Root window pixels as 0x00BBGGRR, one request per call; CLR_INVALID outside the screen.
  TColor pixel(int x, int y);
  void block(int x, int y, int width, int height, std::vector<TColor>& colors);

  // The screen's size now, in physical pixels.
  TPoint screen_size();
  // The whole screen, as large as screen_size() said, as opaque 32-bit pixel words written
  // into `target` row by row (`target_stride` words apart), in one request. False when the
  // server gave no picture: `target` is then left as it was.
  bool grab_screen(std::uint32_t* target, int target_stride);
  // Makes and attaches the shared memory for the grab at the screen's size now and lets the
  // server write into it once, so that the first grab finds it ready.
  void prepare_grab();

  // Waits until the X server has handled every request sent on this connection.
  void sync();

  // The current cursor as XFixes reports it, alpha straightened; none when it cannot be read.
  std::optional<TIcon> cursor_image();

  // A window manager announces itself on the root window (EWMH).
  bool window_manager_running();

  // Presses and lets go a key that means nothing (unbound_key_code) through the XTEST
  // extension, as if typed: the application with the focus gets it like any key, and no
  // keyboard mapping changes (the key comes from XTEST's keyboard device, which has the
  // layout that the desktop set for every keyboard; toolkits only reread that same mapping).
  // False when the server has no XTEST or there is no such key.
  bool tap_unbound_key();

 private:
  class SharedScreenImage;

  bool grab_through_shared_memory(std::uint32_t* target, int target_stride);
  // Copies the part of the rectangle that lies on the screen into `target` at its offset;
  // false when the server sent nothing.
  bool read_into(int x, int y, int width, int height, std::uint32_t* target, int target_stride);

  _XDisplay* display_ = nullptr;
  // Kept from one grab to the next while the screen keeps its size.
  std::unique_ptr<SharedScreenImage> shared_image_;
  unsigned long root_ = 0;
  int width_ = 0, height_ = 0;
  std::uint8_t alt_codes_[2] = {0, 0};
  bool xtest_ = false;
  // The keyboard asked together with the pointer, its reply not yet read.
  std::optional<unsigned int> keymap_request_;
};
