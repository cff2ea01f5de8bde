#include "platform/qt/X11Display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <X11/keysym.h>
#include <xcb/xproto.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace {

struct ImageDeleter {
  void operator()(XImage* image) const { XDestroyImage(image); }
};
using ImagePtr = std::unique_ptr<XImage, ImageDeleter>;

// Xlib ends the process on an X error unless a handler takes it. Shared memory can fail
// (a remote connection, no shared memory in this namespace); while a trap lives, such an
// error only marks the grab as failed, and the plain read takes over.
class XErrorTrap {
 public:
  explicit XErrorTrap(Display* display) : display_(display) {
    XSync(display_, False);
    failed_ = false;
    previous_ = XSetErrorHandler(&XErrorTrap::note);
  }
  ~XErrorTrap() {
    XSync(display_, False);
    XSetErrorHandler(previous_);
  }
  XErrorTrap(const XErrorTrap&) = delete;
  XErrorTrap& operator=(const XErrorTrap&) = delete;
  // True once an error has arrived for a request sent while the trap lives.
  bool failed() {
    XSync(display_, False);
    return failed_;
  }

 private:
  static int note(Display*, XErrorEvent*) {
    failed_ = true;
    return 0;
  }
  static inline bool failed_ = false;
  Display* display_;
  int (*previous_)(Display*, XErrorEvent*) = nullptr;
};

int mask_shift(unsigned long mask) {
  int shift = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

// One pixel of an XImage as the program's 0xAARRGGBB word (alpha always opaque).
std::uint32_t word_of(XImage* image, int x, int y) {
  const unsigned long value = XGetPixel(image, x, y);
  auto channel = [value](unsigned long mask) -> std::uint32_t {
    if (!mask) return 0;
    const unsigned long raw = (value & mask) >> mask_shift(mask);
    const unsigned long top = mask >> mask_shift(mask);
    return std::uint32_t(raw * 255 / top);
  };
  return 0xFF000000u | channel(image->red_mask) << 16 | channel(image->green_mask) << 8 |
         channel(image->blue_mask);
}

// The common 24-bit true-colour layout: the words are already 0x00RRGGBB in memory.
bool is_plain_rgb32(const XImage* image) {
  return image->bits_per_pixel == 32 && image->byte_order == LSBFirst && image->red_mask == 0xFF0000 &&
         image->green_mask == 0x00FF00 && image->blue_mask == 0x0000FF;
}

// A reply that xcb allocated, freed as xcb asks; an error, also in xcb's memory, leaves none.
template <typename Reply>
std::unique_ptr<Reply, decltype(&std::free)> owned_reply(Reply* reply, xcb_generic_error_t** error) {
  std::free(*error);
  return {reply, &std::free};
}

}  // namespace

bool X11Display::available() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  XCloseDisplay(display);
  return true;
}

X11Display::X11Display() {
  display_ = XOpenDisplay(nullptr);
  if (!display_) throw std::runtime_error("cannot open the X display");
  root_ = DefaultRootWindow(display_);
  width_ = DisplayWidth(display_, DefaultScreen(display_));
  height_ = DisplayHeight(display_, DefaultScreen(display_));
  alt_codes_[0] = XKeysymToKeycode(display_, XK_Alt_L);
  alt_codes_[1] = XKeysymToKeycode(display_, XK_Alt_R);
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  xtest_ = XTestQueryExtension(display_, &event_base, &error_base, &major, &minor);
}

X11Display::~X11Display() {
  shared_image_.reset();  // detached while the connection still lives
  if (display_) XCloseDisplay(display_);
}

std::optional<TPoint> X11Display::pointer() {
  // Both requests go out together and their replies come back in one read: one wake-up.
  xcb_connection_t* connection = XGetXCBConnection(display_);
  if (keymap_request_) xcb_discard_reply(connection, *keymap_request_);
  const xcb_query_pointer_cookie_t asked = xcb_query_pointer(connection, xcb_window_t(root_));
  keymap_request_ = xcb_query_keymap(connection).sequence;
  xcb_generic_error_t* error = nullptr;
  const auto reply = owned_reply(xcb_query_pointer_reply(connection, asked, &error), &error);
  if (!reply || !reply->same_screen) return std::nullopt;
  return TPoint{reply->root_x, reply->root_y};
}

HeldKeys held_keys_in_keymap(const std::uint8_t (&keymap)[32], const std::uint8_t (&alt_codes)[2]) {
  HeldKeys held;
  for (int code = 0; code < 256; ++code) {
    if (!(keymap[code / 8] >> (code % 8) & 1)) continue;
    if ((alt_codes[0] && code == alt_codes[0]) || (alt_codes[1] && code == alt_codes[1]))
      held.alt = true;
    else
      held.others = true;
  }
  return held;
}

HeldKeys X11Display::held_keys() {
  xcb_connection_t* connection = XGetXCBConnection(display_);
  const xcb_query_keymap_cookie_t asked{keymap_request_ ? *keymap_request_ : xcb_query_keymap(connection).sequence};
  keymap_request_.reset();
  xcb_generic_error_t* error = nullptr;
  const auto reply = owned_reply(xcb_query_keymap_reply(connection, asked, &error), &error);
  if (!reply) return {};
  return held_keys_in_keymap(reply->keys, alt_codes_);
}

std::uint8_t unbound_key_code(int first_code, const std::vector<unsigned long>& keysyms, int per_code,
                              const std::vector<std::uint8_t>& modifier_codes) {
  if (per_code <= 0) return 0;
  const int count = int(keysyms.size()) / per_code;
  for (int index = count - 1; index >= 0; --index) {
    const int code = first_code + index;
    if (code < 8 || code > 255) continue;  // outside what a key event can carry
    const auto first = keysyms.begin() + std::ptrdiff_t(index) * per_code;
    if (std::any_of(first, first + per_code, [](unsigned long keysym) { return keysym != NoSymbol; })) continue;
    if (std::find(modifier_codes.begin(), modifier_codes.end(), code) != modifier_codes.end()) continue;
    return std::uint8_t(code);
  }
  return 0;
}

bool X11Display::tap_unbound_key() {
  if (!xtest_) return false;
  // Asked anew at each tap (a capture's start, rarely): the user may have changed the layout
  // since, and this connection reads no mapping notices.
  int first_code = 0, last_code = 0;
  XDisplayKeycodes(display_, &first_code, &last_code);
  int per_code = 0;
  KeySym* mapping = XGetKeyboardMapping(display_, KeyCode(first_code), last_code - first_code + 1, &per_code);
  if (!mapping) return false;
  const std::vector<unsigned long> keysyms(mapping, mapping + std::ptrdiff_t(last_code - first_code + 1) * per_code);
  XFree(mapping);
  std::vector<std::uint8_t> modifier_codes;
  if (XModifierKeymap* modifiers = XGetModifierMapping(display_)) {
    modifier_codes.assign(modifiers->modifiermap, modifiers->modifiermap + 8 * modifiers->max_keypermod);
    XFreeModifiermap(modifiers);
  }
  const std::uint8_t code = unbound_key_code(first_code, keysyms, per_code, modifier_codes);
  if (code == 0) return false;
  XErrorTrap trap(display_);
  XTestFakeKeyEvent(display_, code, True, CurrentTime);
  XTestFakeKeyEvent(display_, code, False, CurrentTime);
  return !trap.failed();
}

bool X11Display::read_into(int x, int y, int width, int height, std::uint32_t* target, int target_stride) {
  // Only the part on the screen may be asked for: anything else is a protocol error.
  const int left = std::max(x, 0), top = std::max(y, 0);
  const int right = std::min(x + width, width_), bottom = std::min(y + height, height_);
  if (left >= right || top >= bottom) return false;
  // A failed read comes back as no image (the reads at every tick go without a trap: its two
  // round trips would double their cost, and Qt's own handler keeps X errors harmless).
  ImagePtr image(XGetImage(display_, root_, left, top, unsigned(right - left), unsigned(bottom - top),
                           AllPlanes, ZPixmap));
  if (!image) return false;
  const bool plain = is_plain_rgb32(image.get());
  for (int row = 0; row < bottom - top; ++row) {
    std::uint32_t* to = target + std::ptrdiff_t(row + top - y) * target_stride + (left - x);
    if (plain) {
      const auto* from = reinterpret_cast<const std::uint32_t*>(image->data + std::ptrdiff_t(row) * image->bytes_per_line);
      for (int column = 0; column < right - left; ++column) to[column] = from[column] | 0xFF000000u;
    } else {
      for (int column = 0; column < right - left; ++column) to[column] = word_of(image.get(), column, row);
    }
  }
  return true;
}

TColor X11Display::pixel(int x, int y) {
  std::uint32_t word = 0;  // stays 0 when nothing could be read
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return CLR_INVALID;
  read_into(x, y, 1, 1, &word, 1);
  return word == 0 ? CLR_INVALID : color_from_pixel(word);
}

void X11Display::block(int x, int y, int width, int height, std::vector<TColor>& colors) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  // Words that stay 0 lie off the screen: every word read from it carries an opaque alpha.
  std::vector<std::uint32_t> words(std::size_t(width) * std::size_t(height), 0);
  read_into(x, y, width, height, words.data(), width);
  colors.resize(words.size());
  for (std::size_t i = 0; i < words.size(); ++i)
    colors[i] = words[i] == 0 ? CLR_INVALID : color_from_pixel(words[i]);
}

// A whole-screen picture in memory shared with the X server: the server writes the pixels
// straight into it instead of sending them over the connection, several times faster. It is
// made and attached once and kept from grab to grab while the screen keeps its size, so that
// a grab touches no fresh memory; it is given up on an X error and when the connection ends.
class X11Display::SharedScreenImage {
 public:
  // None when the server or the picture's layout does not allow it.
  static std::unique_ptr<SharedScreenImage> attach(Display* display, int width, int height) {
    if (!XShmQueryExtension(display)) return nullptr;
    std::unique_ptr<SharedScreenImage> shared(new SharedScreenImage(display));
    const int screen_number = DefaultScreen(display);
    shared->image_.reset(XShmCreateImage(display, DefaultVisual(display, screen_number),
                                         unsigned(DefaultDepth(display, screen_number)), ZPixmap, nullptr,
                                         &shared->segment_, unsigned(width), unsigned(height)));
    if (!shared->image_ || !is_plain_rgb32(shared->image_.get())) return nullptr;
    const std::size_t bytes = std::size_t(shared->image_->bytes_per_line) * std::size_t(height);
    shared->segment_.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (shared->segment_.shmid < 0) return nullptr;
    void* address = shmat(shared->segment_.shmid, nullptr, 0);
    shmctl(shared->segment_.shmid, IPC_RMID, nullptr);  // freed once both sides have detached
    if (address == reinterpret_cast<void*>(-1)) return nullptr;
    shared->segment_.shmaddr = shared->image_->data = static_cast<char*>(address);
    // Maps every page at once rather than one page fault at a time at the first grab, which
    // costs several times more on a virtual machine; only advice, ignored by older kernels.
    madvise(address, bytes, MADV_POPULATE_WRITE);
    shared->segment_.readOnly = False;
    XErrorTrap trap(display);
    shared->attached_ = XShmAttach(display, &shared->segment_) && !trap.failed();
    if (!shared->attached_) return nullptr;
    return shared;
  }

  ~SharedScreenImage() {
    if (attached_) {
      XShmDetach(display_, &segment_);
      XSync(display_, False);  // the server has let go of the segment before we do
    }
    if (segment_.shmaddr) shmdt(segment_.shmaddr);
    if (image_) image_->data = nullptr;  // not ours to free
  }
  SharedScreenImage(const SharedScreenImage&) = delete;
  SharedScreenImage& operator=(const SharedScreenImage&) = delete;

  int width() const { return image_->width; }
  int height() const { return image_->height; }

  // The root window's pixels, as the server has them now; false on an X error.
  bool grab(Window root) {
    XErrorTrap trap(display_);
    return XShmGetImage(display_, root, image_.get(), 0, 0, AllPlanes) && !trap.failed();
  }

  const std::uint32_t* row(int y) const {
    return reinterpret_cast<const std::uint32_t*>(image_->data + std::ptrdiff_t(y) * image_->bytes_per_line);
  }

 private:
  explicit SharedScreenImage(Display* display) : display_(display) {}

  Display* display_;
  ImagePtr image_;
  XShmSegmentInfo segment_{};
  bool attached_ = false;
};

void X11Display::prepare_grab() {
  if (width_ <= 0 || height_ <= 0) return;
  if (!shared_image_) shared_image_ = SharedScreenImage::attach(display_, width_, height_);
  if (shared_image_ && !shared_image_->grab(root_)) shared_image_.reset();
}

bool X11Display::grab_through_shared_memory(std::uint32_t* target, int target_stride) {
  if (shared_image_ && (shared_image_->width() != width_ || shared_image_->height() != height_))
    shared_image_.reset();
  if (!shared_image_) shared_image_ = SharedScreenImage::attach(display_, width_, height_);
  if (!shared_image_) return false;
  if (!shared_image_->grab(root_)) {
    shared_image_.reset();  // the next grab starts afresh
    return false;
  }
  // The server leaves the top byte of each word undefined; the program's words are opaque.
  for (int row = 0; row < height_; ++row) {
    const std::uint32_t* from = shared_image_->row(row);
    std::uint32_t* to = target + std::ptrdiff_t(row) * target_stride;
    for (int column = 0; column < width_; ++column) to[column] = from[column] | 0xFF000000u;
  }
  return true;
}

TPoint X11Display::screen_size() {
  // The screen may have changed its size since the connection was opened (RandR).
  Window root_return;
  int x, y;
  unsigned width, height, border, depth;
  if (XGetGeometry(display_, root_, &root_return, &x, &y, &width, &height, &border, &depth)) {
    width_ = int(width);
    height_ = int(height);
  }
  return {width_, height_};
}

bool X11Display::grab_screen(std::uint32_t* target, int target_stride) {
  if (width_ <= 0 || height_ <= 0) return false;
  return grab_through_shared_memory(target, target_stride) || read_into(0, 0, width_, height_, target, target_stride);
}

void X11Display::sync() { XSync(display_, False); }

std::optional<TIcon> X11Display::cursor_image() {
  int event_base = 0, error_base = 0;
  if (!XFixesQueryExtension(display_, &event_base, &error_base)) return std::nullopt;
  XFixesCursorImage* cursor = XFixesGetCursorImage(display_);
  if (!cursor) return std::nullopt;
  TIcon icon(cursor->width, cursor->height);
  for (int y = 0; y < cursor->height; ++y)
    for (int x = 0; x < cursor->width; ++x) {
      // Each long holds one premultiplied ARGB word.
      const auto word = std::uint32_t(cursor->pixels[std::size_t(y) * cursor->width + std::size_t(x)]);
      const std::uint32_t alpha = word >> 24;
      std::uint32_t straight = alpha << 24;
      if (alpha) {
        for (int shift = 0; shift < 24; shift += 8) {
          const std::uint32_t premultiplied = word >> shift & 0xFF;
          straight |= std::min<std::uint32_t>(255, (premultiplied * 255 + alpha / 2) / alpha) << shift;
        }
      }
      icon.SetArgb(x, y, straight);
    }
  XFree(cursor);
  return icon;
}

bool X11Display::window_manager_running() {
  const Atom check = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const bool found = XGetWindowProperty(display_, root_, check, 0, 1, False, XA_WINDOW, &type, &format, &count,
                                        &after, &data) == Success &&
                     type == XA_WINDOW && count == 1;
  if (data) XFree(data);
  return found;
}
