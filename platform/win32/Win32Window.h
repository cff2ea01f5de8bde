// Win32Window: the native window of the one form, a top-level Win32 window.
//
// Checklist of what it implements:
//  - WS_CAPTION | WS_SYSMENU with a sizeable frame: the close box only, no minimise or
//    maximise box; placed at the form's Left and Top with its client size; topmost with
//    SetWindowPos(HWND_TOPMOST, ... SWP_NOMOVE | SWP_NOSIZE); the title as the program sets
//    it; the icon the program draws;
//  - labels, pictures and bevels: the form's paint list replayed in WM_PAINT into a back
//    buffer (fills, ready pictures with AlphaBlend, lines, text with ExtTextOutW clipped),
//    only where the form says the look changed, so nothing flickers;
//  - buttons and radio buttons as native child controls at their exact bounds, with their
//    fonts (by name and pixel height, so that Windows' own font substitution applies),
//    colours, tab order and the one hint; bitmap buttons and radio buttons drawn by the
//    window (glyph, circle, caption in the control's colour); a radio button never checks
//    itself: the form decides;
//  - clicks on native controls dispatched to them; presses and releases elsewhere handed
//    to the form; WM_SYSCOMMAND to the form's message map, and back to the default
//    handling when the program passes a command on; WM_CLOSE (not from the close box)
//    closes the window without a question; the end of the Windows session
//    (WM_QUERYENDSESSION, WM_ENDSESSION) ends the program as a logout does;
//  - show and hide, shown again without activation (SW_SHOWNA, topmost kept), outer size,
//    border style, frame extent, text extents.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "forms/Form.h"
#include "forms/Painting.h"
#include "system/Desktop.h"
#include "platform/win32/FontCache.h"
#include "platform/win32/WindowsApi.h"

class Win32Window : public WindowPeer {
 public:
  // instance: the module whose resources (the icon) the window and its controls belong to;
  // fonts: where the controls' and the text's fonts come from, outliving the window;
  // on_destroyed: runs when the native window is gone (closed, or destroyed with this object),
  // so that whoever keeps its handle forgets it.
  Win32Window(HINSTANCE instance, FontCache& fonts, TForm& form, std::function<void()> on_destroyed);
  ~Win32Window() override;
  Win32Window(const Win32Window&) = delete;
  Win32Window& operator=(const Win32Window&) = delete;

  HWND handle() const { return window_; }

  void set_title(const std::string& title) override;
  void set_topmost() override;
  void set_visible(bool visible) override;
  void show_without_activation() override;
  void set_outer_size(int width, int height) override;
  void set_border_style(BorderStyle style) override;
  TPoint frame_extent() const override;
  void controls_created() override;
  void control_changed(TControl& control) override;
  void invalidate(const TRect& area) override;
  TPoint text_extent(const TFont& font, const std::string& line) override;
  void default_system_command(unsigned command) override;
  void close() override;

 private:
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT handle_message(UINT message, WPARAM wparam, LPARAM lparam);

  // Shows the window with this ShowWindow command, its tips made at the first show.
  void show(int command);
  void create_native_control(TControl& control);
  // The tips of the controls that show a hint.
  void add_hints();
  void update_native_control(TControl& control, HWND native);
  void order_by_tab_order();
  void paint();
  void replay(HDC dc, const PaintFill& step);
  void replay(HDC dc, const PaintPicture& step);
  void replay(HDC dc, const PaintLine& step);
  void replay(HDC dc, const PaintText& step);
  void draw_radio_button(const DRAWITEMSTRUCT& item, const TRadioButton& radio);
  void draw_bit_button(const DRAWITEMSTRUCT& item, const TBitBtn& button);
  LRESULT control_colors(HDC dc, HWND native);
  HBRUSH brush(COLORREF color);
  TControl* control_of(HWND native) const;

  HINSTANCE instance_;
  FontCache& fonts_;
  TForm& form_;
  std::function<void()> on_destroyed_;
  HWND window_ = nullptr;
  HWND tooltip_ = nullptr;
  HICON big_icon_ = nullptr, small_icon_ = nullptr;
  HDC measure_dc_ = nullptr;  // for text extents
  std::map<TControl*, HWND> natives_;
  std::map<int, TControl*> by_id_;
  std::map<COLORREF, HBRUSH> brushes_;
  bool borderless_ = false;
  HWND focused_ = nullptr;  // the control that had the focus when the window was deactivated
  // The system command being handed to the form, so that its default handling gets the
  // original parameters back.
  WPARAM current_command_ = 0;
  LPARAM current_command_lparam_ = 0;
};
