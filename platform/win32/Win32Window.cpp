#include "platform/win32/Win32Window.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <variant>
#include <vector>

#include "forms/Application.h"
#include "platform/win32/DibPictures.h"
#include "platform/win32/DibSection.h"

namespace {

const wchar_t* const kWindowClass = L"VelmorixWindow";
constexpr int kFirstControlId = 1000;  // clear of IDOK and IDCANCEL, which [Enter] and [Esc] send
constexpr DWORD kSizeableStyle = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN;
constexpr DWORD kBorderlessStyle = WS_POPUP | WS_CLIPCHILDREN;
constexpr int kGlyphSpacing = 4;  // between a bit button's glyph and its caption
constexpr int kRadioCircle = 13;  // the classic radio circle
constexpr int kRadioSpacing = 3;  // between the circle and the caption

RECT rect_of(const TRect& rect) { return {rect.Left, rect.Top, rect.Right, rect.Bottom}; }

// Draws premultiplied words at (x, y), blended by their alpha.
void blend(HDC target, int x, int y, int width, int height, const std::uint32_t* words) {
  if (width <= 0 || height <= 0) return;
  DibSection source(width, height);
  if (!source.valid()) return;
  std::memcpy(source.words(), words, source.count() * 4);
  const BLENDFUNCTION function{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  AlphaBlend(target, x, y, width, height, source.dc(), 0, 0, width, height, function);
}

// An icon handle for a picture with straight alpha; the mask marks what is mostly see-through
// for the places that draw icons without alpha.
HICON icon_handle(const TIcon& icon) {
  if (icon.Empty()) return nullptr;
  const int width = icon.Width(), height = icon.Height();
  const BITMAPINFO info = top_down_dib(width, height);
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HBITMAP colour = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  if (!colour || !bits) return nullptr;
  auto* words = static_cast<std::uint32_t*>(bits);
  const int mask_stride = (width + 15) / 16 * 2;  // monochrome bitmap rows are WORD-aligned
  std::vector<std::uint8_t> mask(std::size_t(mask_stride) * std::size_t(height), 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::uint32_t argb = icon.Argb(x, y);
      words[std::size_t(y) * std::size_t(width) + std::size_t(x)] = argb;
      if ((argb >> 24) < 128) mask[std::size_t(y) * std::size_t(mask_stride) + std::size_t(x) / 8] |= std::uint8_t(0x80 >> (x % 8));
    }
  HBITMAP mask_bitmap = CreateBitmap(width, height, 1, 1, mask.data());
  ICONINFO parts{TRUE, 0, 0, mask_bitmap, colour};
  HICON handle = CreateIconIndirect(&parts);
  DeleteObject(mask_bitmap);
  DeleteObject(colour);
  return handle;
}

void register_window_class(HINSTANCE instance, WNDPROC procedure) {
  WNDCLASSEXW window_class{};
  if (GetClassInfoExW(instance, kWindowClass, &window_class)) return;
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // The icon of the program's resources: the same picture the program draws.
  window_class.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  window_class.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                                       GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
  window_class.lpszClassName = kWindowClass;
  RegisterClassExW(&window_class);
}

}  // namespace

Win32Window::Win32Window(HINSTANCE instance, FontCache& fonts, TForm& form, std::function<void()> on_destroyed)
    : instance_(instance), fonts_(fonts), form_(form), on_destroyed_(std::move(on_destroyed)) {
  register_window_class(instance_, &Win32Window::procedure);
  window_ = CreateWindowExW(0, kWindowClass, L"", kSizeableStyle, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, nullptr, nullptr, instance_, this);
  if (!window_) throw std::runtime_error("cannot create the main window");
  measure_dc_ = CreateCompatibleDC(nullptr);
}

Win32Window::~Win32Window() {
  if (window_) DestroyWindow(window_);
  if (measure_dc_) DeleteDC(measure_dc_);
  if (big_icon_) DestroyIcon(big_icon_);
  if (small_icon_) DestroyIcon(small_icon_);
  for (const auto& [color, handle] : brushes_) DeleteObject(handle);
}

LRESULT CALLBACK Win32Window::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, LONG_PTR(creation->lpCreateParams));
  }
  auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self || !self->window_) return DefWindowProcW(window, message, wparam, lparam);
  try {
    return self->handle_message(message, wparam, lparam);
  } catch (const std::exception& error) {
    // The handlers' own dispatch shows the program's exceptions; this catches the window's
    // own failures (no memory for a paint), which must not cross Windows' frames.
    if (Application) Application->ShowException(error);
  } catch (...) {
  }
  return 0;
}

LRESULT Win32Window::handle_message(UINT message, WPARAM wparam, LPARAM lparam) {
  const HWND window = window_;  // still the handle after WM_NCDESTROY forgets it
  const TPoint at{short(LOWORD(lparam)), short(HIWORD(lparam))};
  switch (message) {
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT paints every pixel
    case WM_PAINT:
      paint();
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      SetCapture(window_);  // the release comes here also outside the window
      form_.MouseDown(at, message == WM_LBUTTONDOWN);
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
      ReleaseCapture();
      form_.MouseUp(at, message == WM_LBUTTONUP);
      return 0;
    case WM_COMMAND:
      if ((HIWORD(wparam) == BN_CLICKED || HIWORD(wparam) == BN_DOUBLECLICKED) && lparam) {
        const auto found = by_id_.find(LOWORD(wparam));
        if (found != by_id_.end()) {
          TControl* control = found->second;
          Application->Dispatch([control] { control->Click(); });
        }
      }
      return 0;
    case WM_SYSCOMMAND: {
      // The program's message map decides; a command it passes on comes back to
      // default_system_command with these parameters.
      const WPARAM outer_command = current_command_;
      const LPARAM outer_lparam = current_command_lparam_;
      current_command_ = wparam;
      current_command_lparam_ = lparam;
      Application->Dispatch([this, wparam, lparam] {
        TMessage command;
        command.Msg = WM_SYSCOMMAND;
        command.WParam = std::uintptr_t(wparam);
        command.LParam = std::intptr_t(lparam);
        form_.Dispatch(command);
      });
      current_command_ = outer_command;
      current_command_lparam_ = outer_lparam;
      return 0;
    }
    case WM_QUERYENDSESSION:
      return TRUE;  // a logout or shutdown asks nothing of the user
    case WM_ENDSESSION:
      // The session ends: the program ends as when closed from the task bar, without a
      // question; a box that is open closes.
      if (wparam && Application) Application->EndSession();
      return 0;
    case WM_CLOSE:
      // Not the close box (that is SC_CLOSE above): another program or the task bar asks the
      // window to close, which it does without a question.
      Application->Dispatch([this] { form_.Close(); });
      return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      return control_colors(reinterpret_cast<HDC>(wparam), reinterpret_cast<HWND>(lparam));
    case WM_DRAWITEM: {
      const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
      if (auto* radio = dynamic_cast<TRadioButton*>(control_of(item.hwndItem)))
        draw_radio_button(item, *radio);
      else if (auto* button = dynamic_cast<TBitBtn*>(control_of(item.hwndItem)))
        draw_bit_button(item, *button);
      return TRUE;
    }
    case WM_ACTIVATE:
      // The focus goes back to the control that had it, as in a dialog.
      if (LOWORD(wparam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus && IsChild(window_, focus)) focused_ = focus;
      } else {
        HWND target = focused_ && IsWindow(focused_) && IsWindowVisible(focused_) ? focused_ : nullptr;
        if (!target) target = GetNextDlgTabItem(window_, nullptr, FALSE);
        if (target) SetFocus(target);
        return 0;
      }
      break;
    case WM_NCDESTROY:
      window_ = nullptr;
      if (on_destroyed_) on_destroyed_();
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

void Win32Window::set_title(const std::string& title) { SetWindowTextW(window_, wide_from_utf8(title).c_str()); }

void Win32Window::set_topmost() {
  SetWindowPos(window_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void Win32Window::set_visible(bool visible) {
  if (!window_) return;
  if (!visible) {
    ShowWindow(window_, SW_HIDE);
    return;
  }
  show(SW_SHOW);
}

void Win32Window::show_without_activation() {
  if (!window_) return;
  show(SW_SHOWNA);
  // Above the other windows again, still without the focus.
  SetWindowPos(window_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void Win32Window::show(int command) {
  if (!tooltip_) add_hints();
  ShowWindow(window_, command);
  UpdateWindow(window_);
}

void Win32Window::set_outer_size(int width, int height) {
  SetWindowPos(window_, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Window::set_border_style(BorderStyle style) {
  const bool borderless = style == BorderStyle::None;
  if (borderless == borderless_) return;
  borderless_ = borderless;
  SetWindowLongPtrW(window_, GWL_STYLE, LONG_PTR((borderless ? kBorderlessStyle : kSizeableStyle) |
                                                 (IsWindowVisible(window_) ? WS_VISIBLE : 0)));
  SetWindowPos(window_, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

TPoint Win32Window::frame_extent() const {
  RECT frame{0, 0, 0, 0};
  AdjustWindowRectEx(&frame, borderless_ ? kBorderlessStyle : kSizeableStyle, FALSE, 0);
  return {frame.right - frame.left, frame.bottom - frame.top};
}

void Win32Window::controls_created() {
  SetWindowPos(window_, nullptr, form_.Left, form_.Top, form_.Width(), form_.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
  if (!form_.Icon.Empty()) {
    big_icon_ = icon_handle(form_.Icon);
    small_icon_ = icon_handle(form_.Icon);
    SendMessageW(window_, WM_SETICON, ICON_BIG, LPARAM(big_icon_));
    SendMessageW(window_, WM_SETICON, ICON_SMALL, LPARAM(small_icon_));
  }
  for (const auto& control : form_.Controls())
    if (!is_painted(*control)) create_native_control(*control);
  order_by_tab_order();
}

void Win32Window::create_native_control(TControl& control) {
  DWORD style = WS_CHILD | WS_CLIPSIBLINGS;
  if (dynamic_cast<TRadioButton*>(&control) || dynamic_cast<TBitBtn*>(&control))
    // Drawn by the window: the caption in the control's own colour (visual styles would draw
    // a radio button's black on the black window, and no button's in red), a bit button's
    // glyph; a radio button is checked and unchecked by the form alone, never by a click.
    style |= BS_OWNERDRAW;
  else if (dynamic_cast<TButton*>(&control))
    style |= BS_PUSHBUTTON | BS_MULTILINE;
  else if (dynamic_cast<TRadioGroup*>(&control))
    style |= BS_GROUPBOX;
  else
    return;
  if (control.TabOrder >= 0) style |= WS_TABSTOP;
  const int id = kFirstControlId + int(by_id_.size());
  HWND native = CreateWindowExW(0, L"BUTTON", L"", style, control.Left, control.Top, control.Width, control.Height,
                                window_, HMENU(INT_PTR(id)), instance_, nullptr);
  if (!native) return;
  if (dynamic_cast<TRadioGroup*>(&control))
    // The classic look draws the caption in the control's own colour on the black window.
    SetWindowTheme(native, L"", L"");
  natives_[&control] = native;
  by_id_[id] = &control;

  update_native_control(control, native);
}

void Win32Window::add_hints() {
  for (const auto& [control, native] : natives_) {
    if (!control->ShowHint || control->Hint.empty()) continue;
    // Made once the window is placed: a tip window is always topmost, and an owned topmost
    // window made earlier would keep Wine from making this window topmost.
    if (!tooltip_)
      tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr, instance_, nullptr);
    std::wstring hint = wide_from_utf8(control->Hint);
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = window_;
    tool.uId = UINT_PTR(native);
    tool.lpszText = hint.data();
    SendMessageW(tooltip_, TTM_ADDTOOLW, 0, LPARAM(&tool));
  }
}

void Win32Window::update_native_control(TControl& control, HWND native) {
  SetWindowPos(native, nullptr, control.Left, control.Top, control.Width, control.Height,
               SWP_NOZORDER | SWP_NOACTIVATE);
  SendMessageW(native, WM_SETFONT, WPARAM(fonts_.font(control.Font())), FALSE);
  SetWindowTextW(native, wide_from_utf8_with_crlf(control.Caption()).c_str());
  EnableWindow(native, control.Enabled());
  ShowWindow(native, control.Visible() ? SW_SHOWNA : SW_HIDE);
  InvalidateRect(native, nullptr, TRUE);
}

void Win32Window::order_by_tab_order() {
  std::vector<std::pair<int, HWND>> order;
  for (const auto& [control, native] : natives_)
    order.emplace_back(control->TabOrder < 0 ? INT32_MAX : control->TabOrder, native);
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // The tab order follows the children from the top down: each goes below the ones before.
  for (const auto& [tab, native] : order)
    SetWindowPos(native, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void Win32Window::control_changed(TControl& control) {
  const auto found = natives_.find(&control);
  if (found != natives_.end()) update_native_control(control, found->second);
}

void Win32Window::invalidate(const TRect& area) {
  const RECT rect = rect_of(area);
  if (window_) InvalidateRect(window_, &rect, FALSE);
}

TPoint Win32Window::text_extent(const TFont& font, const std::string& line) {
  const std::wstring wide = wide_from_utf8(line);
  HGDIOBJ previous = SelectObject(measure_dc_, fonts_.font(font));
  SIZE size{0, 0};
  GetTextExtentPoint32W(measure_dc_, wide.c_str(), int(wide.size()), &size);
  if (wide.empty()) {
    TEXTMETRICW metrics{};
    GetTextMetricsW(measure_dc_, &metrics);
    size.cy = metrics.tmHeight;
  }
  SelectObject(measure_dc_, previous);
  return {size.cx, size.cy};
}

void Win32Window::default_system_command(unsigned command) {
  const LPARAM lparam = command == current_command_ ? current_command_lparam_ : 0;
  if (window_) DefWindowProcW(window_, WM_SYSCOMMAND, WPARAM(command), lparam);
}

void Win32Window::close() {
  if (!window_) return;
  HWND window = window_;
  DestroyWindow(window);
  window_ = nullptr;
}

void Win32Window::paint() {
  PAINTSTRUCT paint_info;
  HDC window_dc = BeginPaint(window_, &paint_info);
  const RECT area = paint_info.rcPaint;
  const int width = area.right - area.left, height = area.bottom - area.top;
  if (width > 0 && height > 0) {
    // Painted into a back buffer and shown at once: no step is ever seen half done.
    HDC buffer = CreateCompatibleDC(window_dc);
    HBITMAP pixels = CreateCompatibleBitmap(window_dc, width, height);
    HGDIOBJ previous = SelectObject(buffer, pixels);
    SetViewportOrgEx(buffer, -area.left, -area.top, nullptr);
    const PaintList steps = form_.Paint({area.left, area.top, area.right, area.bottom});
    for (const PaintStep& step : steps) std::visit([&](const auto& each) { replay(buffer, each); }, step);
    BitBlt(window_dc, area.left, area.top, width, height, buffer, area.left, area.top, SRCCOPY);
    SelectObject(buffer, previous);
    DeleteObject(pixels);
    DeleteDC(buffer);
  }
  EndPaint(window_, &paint_info);
}

void Win32Window::replay(HDC dc, const PaintFill& step) {
  const RECT rect = rect_of(step.rect);
  SetDCBrushColor(dc, COLORREF(step.color));
  FillRect(dc, &rect, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

void Win32Window::replay(HDC dc, const PaintPicture& step) {
  if (!step.picture || is_empty(step.clip)) return;
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, step.clip.Left, step.clip.Top, step.clip.Right, step.clip.Bottom);
  blend(dc, step.target.Left, step.target.Top, step.picture->width, step.picture->height, step.picture->pixels.data());
  RestoreDC(dc, saved);
}

void Win32Window::replay(HDC dc, const PaintLine& step) {
  const RECT rect{std::min(step.from.x, step.to.x), std::min(step.from.y, step.to.y),
                  std::max(step.from.x, step.to.x) + 1, std::max(step.from.y, step.to.y) + 1};
  SetDCBrushColor(dc, COLORREF(step.color));
  FillRect(dc, &rect, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

void Win32Window::replay(HDC dc, const PaintText& step) {
  if (is_empty(step.clip)) return;
  const std::wstring text = wide_from_utf8(step.text);
  const RECT clip = rect_of(step.clip);
  HGDIOBJ previous = SelectObject(dc, fonts_.font(step.font));
  SetTextColor(dc, COLORREF(step.color));
  SetBkMode(dc, TRANSPARENT);
  SetTextAlign(dc, TA_TOP | TA_LEFT | TA_NOUPDATECP);  // the origin is the top of the line's box
  ExtTextOutW(dc, step.origin.x, step.origin.y, ETO_CLIPPED, &clip, text.c_str(), UINT(text.size()), nullptr);
  SelectObject(dc, previous);
}

TControl* Win32Window::control_of(HWND native) const {
  for (const auto& [control, handle] : natives_)
    if (handle == native) return control;
  return nullptr;
}

HBRUSH Win32Window::brush(COLORREF color) {
  auto found = brushes_.find(color);
  if (found != brushes_.end()) return found->second;
  HBRUSH handle = CreateSolidBrush(color);
  brushes_[color] = handle;
  return handle;
}

LRESULT Win32Window::control_colors(HDC dc, HWND native) {
  TControl* control = control_of(native);
  if (!control || dynamic_cast<TButton*>(control)) {
    // Push buttons draw themselves; what lies around their rounded corners is the window.
    return LRESULT(brush(COLORREF(ColorToRGB(form_.Color))));
  }
  const COLORREF back = COLORREF(ColorToRGB(control->Color()));
  SetTextColor(dc, COLORREF(ColorToRGB(control->Font().Color)));
  SetBkColor(dc, back);
  return LRESULT(brush(back));
}

void Win32Window::draw_radio_button(const DRAWITEMSTRUCT& item, const TRadioButton& radio) {
  HDC dc = item.hDC;
  const RECT rect = item.rcItem;
  const bool disabled = item.itemState & ODS_DISABLED;
  const bool pressed = item.itemState & ODS_SELECTED;
  FillRect(dc, &rect, brush(COLORREF(ColorToRGB(radio.Color()))));

  // The circle at the left, in the middle of the height: the visual style's where one is
  // active, else the classic one.
  SIZE circle{kRadioCircle, kRadioCircle};
  HTHEME theme = OpenThemeData(item.hwndItem, L"BUTTON");
  if (theme) GetThemePartSize(theme, dc, BP_RADIOBUTTON, RBS_UNCHECKEDNORMAL, nullptr, TS_DRAW, &circle);
  const int circle_top = (rect.top + rect.bottom - circle.cy) / 2;
  RECT place{rect.left, circle_top, rect.left + circle.cx, circle_top + circle.cy};
  if (theme) {
    const int state = radio.Checked() ? (disabled ? RBS_CHECKEDDISABLED : pressed ? RBS_CHECKEDPRESSED : RBS_CHECKEDNORMAL)
                                      : (disabled ? RBS_UNCHECKEDDISABLED : pressed ? RBS_UNCHECKEDPRESSED : RBS_UNCHECKEDNORMAL);
    DrawThemeBackground(theme, dc, BP_RADIOBUTTON, state, &place, nullptr);
    CloseThemeData(theme);
  } else {
    DrawFrameControl(dc, &place, DFC_BUTTON,
                     DFCS_BUTTONRADIO | (radio.Checked() ? DFCS_CHECKED : 0) | (disabled ? DFCS_INACTIVE : 0) |
                         (pressed ? DFCS_PUSHED : 0));
  }

  const std::wstring caption = wide_from_utf8_with_crlf(radio.Caption());
  if (caption.empty()) return;
  RECT text{place.right + kRadioSpacing, rect.top, rect.right, rect.bottom};
  HGDIOBJ previous = SelectObject(dc, fonts_.font(radio.Font()));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, disabled ? GetSysColor(COLOR_GRAYTEXT) : COLORREF(ColorToRGB(radio.Font().Color)));
  DrawTextW(dc, caption.c_str(), int(caption.size()), &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  if ((item.itemState & ODS_FOCUS) && !(item.itemState & ODS_NOFOCUSRECT)) {
    SIZE extent{0, 0};
    GetTextExtentPoint32W(dc, caption.c_str(), int(caption.size()), &extent);
    const int top = (text.top + text.bottom - extent.cy) / 2;
    RECT focus{text.left - 1, top - 1, std::min<LONG>(text.left + extent.cx + 1, rect.right), top + extent.cy + 1};
    DrawFocusRect(dc, &focus);
  }
  SelectObject(dc, previous);
}

void Win32Window::draw_bit_button(const DRAWITEMSTRUCT& item, const TBitBtn& bit_button) {
  const TBitBtn* button = &bit_button;
  HDC dc = item.hDC;
  RECT rect = item.rcItem;
  const bool pressed = item.itemState & ODS_SELECTED;
  const bool disabled = item.itemState & ODS_DISABLED;

  // The face: the visual style's push button where one is active, else the classic one.
  FillRect(dc, &rect, brush(COLORREF(ColorToRGB(form_.Color))));
  if (HTHEME theme = OpenThemeData(item.hwndItem, L"BUTTON")) {
    const int state = disabled ? PBS_DISABLED : pressed ? PBS_PRESSED : PBS_NORMAL;
    DrawThemeBackground(theme, dc, BP_PUSHBUTTON, state, &rect, nullptr);
    CloseThemeData(theme);
  } else {
    DrawFrameControl(dc, &rect, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0));
  }

  // The glyph left of the caption, the two centred together; pressed, they move down right.
  const std::wstring caption = wide_from_utf8_with_crlf(button->Caption());
  HGDIOBJ previous_font = SelectObject(dc, fonts_.font(button->Font()));
  RECT text_rect{0, 0, 0, 0};
  if (!caption.empty()) DrawTextW(dc, caption.c_str(), int(caption.size()), &text_rect, DT_CALCRECT | DT_CENTER);
  const int text_width = text_rect.right - text_rect.left, text_height = text_rect.bottom - text_rect.top;
  const ReadyPicture glyph = button->Glyph.Empty() ? ReadyPicture{} : button->ReadyGlyph();
  const int gap = glyph.width > 0 && text_width > 0 ? kGlyphSpacing : 0;
  const int shift = pressed ? 1 : 0;
  int left = rect.left + (rect.right - rect.left - (glyph.width + gap + text_width)) / 2 + shift;
  const int middle = (rect.top + rect.bottom) / 2 + shift;
  if (glyph.width > 0) {
    blend(dc, left, middle - glyph.height / 2, glyph.width, glyph.height, glyph.pixels.data());
    left += glyph.width + gap;
  }
  if (text_width > 0) {
    RECT place{left, middle - text_height / 2, left + text_width, middle - text_height / 2 + text_height};
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, disabled ? GetSysColor(COLOR_GRAYTEXT) : COLORREF(ColorToRGB(button->Font().Color)));
    DrawTextW(dc, caption.c_str(), int(caption.size()), &place, DT_CENTER);
  }
  SelectObject(dc, previous_font);

  if ((item.itemState & ODS_FOCUS) && !(item.itemState & ODS_NOFOCUSRECT)) {
    RECT focus = rect;
    InflateRect(&focus, -3, -3);
    DrawFocusRect(dc, &focus);
  }
}
