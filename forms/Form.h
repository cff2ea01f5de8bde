// TForm: the one window, its controls and the rules of the window the program relies on.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "forms/Controls.h"
#include "forms/Painting.h"
#include "system/Desktop.h"

constexpr unsigned WM_SYSCOMMAND = 0x0112;
constexpr unsigned SC_CLOSE = 0xF060;
constexpr unsigned SC_MINIMIZE = 0xF020;
constexpr unsigned SC_MOVE = 0xF010;
constexpr unsigned SC_SIZE = 0xF000;
constexpr unsigned SC_KEYMENU = 0xF100;

struct TMessage {
  unsigned Msg = 0;
  std::uintptr_t WParam = 0;
  std::intptr_t LParam = 0;
  std::intptr_t Result = 0;
};

class TForm : public TComponent {
 public:
  explicit TForm(TComponent* owner);
  ~TForm() override;
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;

  // Design-time properties, set while the window is built.
  int Left = 0, Top = 0;
  int ClientWidth = 0, ClientHeight = 0;
  TColor Color = clBtnFace;
  TFont Font;
  bool KeyPreview = false;
  bool AutoScroll = false;
  bool SystemMenuOnly = true;  // close box only: no minimise and no maximise box
  TIcon Icon;
  TNotifyEvent OnMouseDown;

  // The title on the native window.
  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& title);
  bool Topmost() const { return topmost_; }
  void SetTopmost();
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  // Visible again, with the focus left where the user works (after a capture).
  void ShowWithoutActivation();
  // Outer size, frame and title bar included; the position is kept.
  int Width() const { return outer_width_; }
  int Height() const { return outer_height_; }
  void SetWidth(int width);
  void SetHeight(int height);
  void SetBorderStyle(BorderStyle style);
  // Closing the main window ends the application.
  void Close();

  // The message map: system commands arrive here. The inherited handling closes the window
  // on SC_CLOSE and gives every other command its default behaviour.
  virtual void Dispatch(TMessage& message);

  // Creation: controls in the window's creation order.
  template <class Control>
  Control* add_control(const std::string& name) {
    auto control = std::make_unique<Control>();
    control->Name = name;
    control->Parent = this;
    Control* raw = control.get();
    if constexpr (std::is_base_of_v<TRadioButton, Control>) radio_buttons_.push_back(raw);
    controls_.push_back(std::move(control));
    return raw;
  }
  template <class Component>
  Component* add_component(const std::string& name) {
    auto component = std::make_unique<Component>();
    component->Name = name;
    Component* raw = component.get();
    components_.push_back(std::move(component));
    return raw;
  }
  // Called once every control exists: the native window builds what it shows.
  void controls_created();

  const std::vector<std::unique_ptr<TControl>>& Controls() const { return controls_; }
  TControl* FindControl(const std::string& name) const;
  const std::vector<TRadioButton*>& RadioButtons() const { return radio_buttons_; }
  WindowPeer& peer() { return *peer_; }

  // Used by the controls.
  void control_changed(TControl& control);
  void set_radio_checked(TRadioButton& button, bool checked);

  // ---- What the window shows and the mouse on it (forms/FormPainting.cpp) -------------------
  // The steps that paint `area` of the client area: the window's colour, then every visible
  // label, picture and bevel that reaches into it, in creation order.
  PaintList Paint(const TRect& area);
  // Where a painted control shows now. A label that sizes itself takes the size of its text
  // in the font the native window draws it with.
  TRect PaintedBounds(const TControl& control) const;
  // The topmost visible, enabled painted control under a point of the client area.
  TControl* PaintedControlAt(const TPoint& point) const;
  // The mouse pressed and released on the client area outside the native controls: a press
  // and a release on the same painted control click it; a press on the bare window runs
  // OnMouseDown. Both go through the application's dispatch.
  void MouseDown(const TPoint& point, bool left_button);
  void MouseUp(const TPoint& point, bool left_button);

 private:
  void paint_label(PaintList& list, const TLabel& label, const TRect& bounds, const TRect& area) const;
  void paint_image(PaintList& list, const TImage& image, const TRect& area);
  std::shared_ptr<const ReadyPicture> prepared_picture(const TImage& image, int width, int height);
  TRect shown_bounds(const TControl& control) const;

  // A picture made ready for a control, kept while the picture, its transparency and the size
  // it is shown at stay the same.
  struct PreparedPicture {
    unsigned version = 0;
    bool transparent = false;
    int width = 0, height = 0;
    std::shared_ptr<const ReadyPicture> picture;
  };
  std::map<const TControl*, PreparedPicture> prepared_;
  // Where each painted control shows, measured when it last changed.
  mutable std::map<const TControl*, TRect> shown_;
  TControl* pressed_ = nullptr;

  std::unique_ptr<WindowPeer> peer_;
  std::vector<std::unique_ptr<TControl>> controls_;
  std::vector<std::unique_ptr<TComponent>> components_;
  std::vector<TRadioButton*> radio_buttons_;
  std::string title_;
  bool topmost_ = false;
  bool visible_ = false;
  int outer_width_ = 0, outer_height_ = 0;
  bool built_ = false;
};
