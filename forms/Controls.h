// The controls of the window. Each holds its properties; a change of a property that shows
// tells the form's native window, which repaints or updates its widget.
#pragma once

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "graphics/Bitmap.h"
#include "graphics/ReadyPicture.h"

class TForm;

class TObject {
 public:
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* sender)>;

enum TFontCharset { ANSI_CHARSET = 0, SHIFTJIS_CHARSET = 128 };

struct TFont {
  std::string Name = "ＭＳ Ｐゴシック";
  int Height = 12;  // character height in pixels
  TFontCharset Charset = SHIFTJIS_CHARSET;
  TColor Color = clBlack;
  bool Bold = false;
  bool operator==(const TFont&) const = default;
};

// A non-visual part of the window (timer, dialogs) or a control.
class TComponent : public TObject {
 public:
  std::string Name;
};

class TControl : public TComponent {
 public:
  TForm* Parent = nullptr;
  int Left = 0, Top = 0, Width = 0, Height = 0;
  int TabOrder = -1;  // -1: not focusable
  std::string Hint;
  bool ShowHint = false;
  TNotifyEvent OnClick;

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  const TFont& Font() const { return font_; }
  void SetFont(const TFont& font);

  // A click by the user: a disabled control does not respond.
  virtual void Click();
  // Labels, pictures and bevels are drawn by the form; the others are native controls.
  virtual bool PaintedByForm() const { return false; }

 protected:
  void Changed();

 private:
  std::string caption_;
  bool visible_ = true;
  bool enabled_ = true;
  TColor color_ = clBtnFace;
  TFont font_;
};

class TLabel : public TControl {
 public:
  bool Transparent = false;
  bool AutoSize = true;
  bool PaintedByForm() const override { return true; }
};

// What a TImage holds: nothing, a bitmap or an icon.
class TPicture {
 public:
  bool Empty() const { return std::holds_alternative<std::monostate>(graphic_); }
  bool HasBitmap() const { return std::holds_alternative<TBitmap>(graphic_); }
  bool HasIcon() const { return std::holds_alternative<TIcon>(graphic_); }
  int Width() const;
  int Height() const;

  // The bitmap; an empty picture becomes an empty bitmap first.
  TBitmap& Bitmap();
  const TBitmap& Bitmap() const { return std::get<TBitmap>(graphic_); }
  const TIcon& Icon() const { return std::get<TIcon>(graphic_); }

  void Assign(TBitmap bitmap) { graphic_ = std::move(bitmap); }
  void Assign(TIcon icon) { graphic_ = std::move(icon); }
  void Clear() { graphic_ = std::monostate(); }

  // Draws the picture at its own size with its top-left corner at (x, y): a bitmap with its
  // key colour left out when it is transparent, an icon with its alpha.
  void DrawOn(TCanvas canvas, int x, int y) const;

 private:
  std::variant<std::monostate, TBitmap, TIcon> graphic_;
};

class TImage : public TControl {
 public:
  TPicture Picture;
  bool Stretch = false;
  bool Center = false;
  bool IncrementalDisplay = false;

  bool Transparent() const { return transparent_; }
  void SetTransparent(bool transparent);
  // Puts a bitmap into the picture; it is drawn transparently when the image is.
  void SetBitmap(TBitmap bitmap);
  void SetIcon(TIcon icon);
  // The picture's bitmap, to be changed: every call counts as a change, and the window shows
  // the picture anew. To look at the bitmap, read Picture.Bitmap().
  TBitmap& EditBitmap();
  // Takes the picture's bitmap out (an empty bitmap when it has none), leaving the picture
  // empty; SetBitmap puts one back. The storage moves along, no pixel is copied.
  TBitmap TakeBitmap();
  // The canvas of the picture's bitmap; a picture without one gets a black bitmap of the
  // control's size first. The window shows the picture anew.
  TCanvas Canvas();
  // Goes up whenever the picture may have changed through the calls above, so that the
  // window can tell a changed picture from one it has shown already.
  unsigned PictureVersion() const { return picture_version_; }
  bool PaintedByForm() const override { return true; }

 private:
  void PictureChanged();
  bool transparent_ = false;
  unsigned picture_version_ = 0;
};

enum TBevelShape { bsBox, bsFrame };
enum TBevelStyle { bsLowered, bsRaised };

class TBevel : public TControl {
 public:
  TBevelShape Shape = bsBox;
  TBevelStyle Style = bsLowered;
  bool PaintedByForm() const override { return true; }
};

class TButton : public TControl {};

class TBitBtn : public TButton {
 public:
  TBitmap Glyph;  // drawn with its bottom-left colour left out
  // The glyph as the button shows it: its key colour see-through.
  ReadyPicture ReadyGlyph() const { return ready_picture(Glyph, true); }
};

class TRadioButton : public TControl {
 public:
  bool Checked() const { return checked_; }
  // Checking an unchecked radio button unchecks every other radio button of the window and
  // runs its OnClick; unchecking runs nothing; checking the checked one runs nothing.
  void SetChecked(bool checked);
  void Click() override;

 private:
  friend class TForm;
  bool checked_ = false;
};

class TRadioGroup : public TControl {
 public:
  std::vector<std::string> Items;
  int ItemIndex = -1;
};

class TTimer : public TComponent {
 public:
  int Interval = 1000;
  bool Enabled = true;
  TNotifyEvent OnTimer;
  ~TTimer() override { Stop(); }
  // Starts the ticks; each runs OnTimer through the application's dispatch.
  void Start();
  // No tick reaches this timer any more (also when it is destroyed).
  void Stop();

 private:
  int timer_id_ = -1;
};

enum TColorDialogOption { cdFullOpen, cdPreventFullOpen, cdShowHelp, cdSolidColor, cdAnyColor };

class TColorDialog : public TComponent {
 public:
  TColor Color = clBlack;
  bool Ctl3D = true;
  std::vector<TColorDialogOption> Options;
  // Runs the dialog modally with Color preselected; true and the new Color when confirmed.
  bool Execute();
};

enum TOpenOption { ofReadOnly, ofHideReadOnly, ofShowHelp, ofEnableSizing };

class TOpenDialog : public TComponent {
 public:
  std::string Filter;  // "name|pattern"
  std::string FileName;
  std::vector<TOpenOption> Options;
  // Runs the dialog modally; true and FileName when confirmed.
  bool Execute();
};
