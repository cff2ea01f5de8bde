#include "forms/Form.h"

#include "forms/Application.h"

TForm::TForm(TComponent* /*owner*/) : peer_(Application->desktop().create_window_peer(*this)) {}

TForm::~TForm() = default;

void TForm::SetTitle(const std::string& title) {
  title_ = title;
  peer_->set_title(title);
}

void TForm::SetTopmost() {
  topmost_ = true;
  peer_->set_topmost();
}

void TForm::SetVisible(bool visible) {
  visible_ = visible;
  peer_->set_visible(visible);
}

void TForm::ShowWithoutActivation() {
  visible_ = true;
  peer_->show_without_activation();
}

void TForm::SetWidth(int width) {
  outer_width_ = width;
  peer_->set_outer_size(outer_width_, outer_height_);
}

void TForm::SetHeight(int height) {
  outer_height_ = height;
  peer_->set_outer_size(outer_width_, outer_height_);
}

void TForm::SetBorderStyle(BorderStyle style) {
  peer_->set_border_style(style);
}

void TForm::Close() {
  visible_ = false;
  peer_->close();
  if (Application->MainForm == this) Application->Terminate();
}

void TForm::Dispatch(TMessage& message) {
  if (message.Msg != WM_SYSCOMMAND) return;
  if (message.WParam == SC_CLOSE)
    Close();
  else
    peer_->default_system_command(unsigned(message.WParam));
}

void TForm::controls_created() {
  // The outer size follows from the client size and the native frame.
  const TPoint frame = peer_->frame_extent();
  outer_width_ = ClientWidth + frame.x;
  outer_height_ = ClientHeight + frame.y;
  built_ = true;
  for (const auto& control : controls_)
    if (is_painted(*control)) shown_[control.get()] = PaintedBounds(*control);
  peer_->controls_created();
}

TControl* TForm::FindControl(const std::string& name) const {
  for (const auto& control : controls_)
    if (control->Name == name) return control.get();
  return nullptr;
}

// A painted control is painted anew where it was and where it is now (a label's new text may
// be shorter or longer); a native control updates itself.
void TForm::control_changed(TControl& control) {
  if (!built_) return;
  if (!is_painted(control)) {
    peer_->control_changed(control);
    return;
  }
  TRect& shown = shown_[&control];
  if (!is_empty(shown)) peer_->invalidate(shown);
  shown = PaintedBounds(control);
  if (!is_empty(shown)) peer_->invalidate(shown);
}

// All radio buttons of the window form one exclusive group.
void TForm::set_radio_checked(TRadioButton& button, bool checked) {
  if (button.checked_ == checked) return;
  if (checked) {
    for (TRadioButton* other : radio_buttons_)
      if (other != &button && other->checked_) {
        other->checked_ = false;
        control_changed(*other);
      }
  }
  button.checked_ = checked;
  control_changed(button);
  if (checked && button.OnClick) button.OnClick(&button);
}
