/*
 * Turns a static table of controls into the live main window. build_main_window sets the window's
 * own properties, then walks the table: each row's make function creates the control and stores
 * its pointer in a TForm1 member, and apply copies the row's values onto it. A second pass fills
 * the images that belong to the alternate cursors, so it relies on the members the first pass set.
 * The timer and the dialogs follow, then controls_created runs, and the timer starts last. The
 * steps share the form itself, and its Color must be set before the rows are applied.
 */
#include "ui/MainWindowLayout.h"

#include <type_traits>
#include <utility>

#include "cursors/AlternateCursors.h"
#include "ui/Pictures.h"
#include "window/MainWindowSize.h"
#include "window/Unit1.h"

namespace {

// Flags of a control.
enum Flag : unsigned {
  // The flags are single bits joined with |, so Image1's Centred | Incremental | Stretched |
  // SeeThrough is 4 + 8 + 2 + 1 = 15. A new flag needs a bit of its own. apply reads some bits for
  // one class of control alone; on other classes they have no effect.
  SeeThrough = 1u << 0,   // Transparent
  Stretched = 1u << 1,    // Stretch
  Centred = 1u << 2,      // Center
  Incremental = 1u << 3,  // IncrementalDisplay
  // Hidden, Disabled and FixedSize are stated in the negative, so that a row with flags 0 gives a
  // visible, enabled control, and a label that sizes itself to its text.
  Hidden = 1u << 4,       // Visible False
  Disabled = 1u << 5,     // Enabled False
  FixedSize = 1u << 6,    // AutoSize False
  // For bevels, 0 means a lowered box. Frame and Raised act independently: Bevel1 has both and
  // becomes a raised frame, while Bevel7 has Raised alone and becomes a raised box.
  Frame = 1u << 7,     // bevel: a frame instead of a box
  Raised = 1u << 8,    // bevel: raised instead of lowered
  ShowHint = 1u << 9,
};

// The colour a control takes from the window when the table names none.
constexpr TColor kParentColor = 0x7F000000;

TFont font(const char* name, int height, TFontCharset charset, TColor color, bool bold = false) {
  return TFont{name, height, charset, color, bold};
}
const char* const kGothic = "ＭＳ Ｐゴシック";
// These shared fonts are copied into the rows of kLayout. Objects at namespace scope in one file
// are initialised from top to bottom, so they must stay above the table.
const TFont kGothicBlack = font(kGothic, 12, SHIFTJIS_CHARSET, clBlack);
const TFont kGothicOlive = font(kGothic, 12, SHIFTJIS_CHARSET, clOlive);
const TFont kGothicBold = font(kGothic, 12, SHIFTJIS_CHARSET, clBlack, true);
const TFont kOcrOlive = font("OCRB", 12, SHIFTJIS_CHARSET, clOlive);
TFont gothic_in(TColor color) { return font(kGothic, 12, SHIFTJIS_CHARSET, color); }

using Handler = void (TForm1::*)(TObject*);
using Create = TControl* (*)(TForm1&, const char*);

// Creates a control of the member's class and stores it in that member of the window.
template <auto Member>
TControl* create(TForm1& form, const char* name) {
  using Control = std::remove_pointer_t<std::remove_reference_t<decltype(form.*Member)>>;
  // For a member declared as T*, the expression form.*Member has the type T*&. Taking off the
  // reference and then the pointer leaves T, the class to create, so changing a member's class in
  // TForm1 changes the control that is built here without touching the table.
  Control* control = form.add_control<Control>(name);
  form.*Member = control;
  return control;
}

// A picture drawn by code. The alternate cursors' pictures come from their own table.
struct Picture {
  // None is the default, so a row that writes {} for its picture gets no drawn picture.
  enum Kind { None, Disc, Lamp, CloseGlyph, Complementary } kind = None;
  // Read for Complementary alone; Image10 passes 48 and Image13 passes 15. The other kinds leave
  // it at 0.
  int size = 0;  // complementary arrows: 15, 20, 32 or 48
};

// Rows fill these fields by position, so the order of the fields here and of the values in kLayout
// must change together. The strings are plain pointers to literals, which live as long as the
// program, so nothing has to free them.
struct LayoutRow {
  // A plain function pointer to one instance of the create template, which lets rows for different
  // classes of control sit in one array.
  Create make;
  const char* name;
  // Image1's 368, 27, 241, 193 puts its left edge at 368 and its top at 27, with a width of 241
  // and a height of 193.
  int left, top, width, height;
  const char* text;
  TFont font;
  // kParentColor is a marker and not a colour to draw with; apply swaps it for the form's Color.
  TColor color;
  unsigned flags;
  // Labels, images and bevels carry -1. The other controls use 0 to 30, each number once, and the
  // rows need not be in that order: RadioGroup1 has 6 but stands before RadioButton1 with 3. A new
  // focusable control needs a free number.
  int tab;
  // A member function of TForm1, or nullptr for a control whose OnClick is left unset. One handler
  // may serve several rows, as RadioButton1Click does for Image6 and RadioButton1.
  Handler on_click;
  Picture picture;
  const char* hint;
};

// Fills the first two fields of a row from one word, so the member and the name cannot drift
// apart. CONTROL(Image2) becomes &create<&TForm1::Image2>, "Image2".
#define CONTROL(member) &create<&TForm1::member>, #member

// Texts that start-up sets ("set at run time") are empty here.
const LayoutRow kLayout[] = {
    {CONTROL(Label1), 8, 75, 42, 10, "", font("OCRB", 11, ANSI_CHARSET, clWindowText), kParentColor, Hidden, -1, nullptr, {}, ""},
    {CONTROL(Label2), 16, 115, 33, 12, "", gothic_in(clSilver), clSilver, 0, -1, nullptr, {}, ""},
    {CONTROL(Label3), 47, 123, 33, 12, "", kGothicOlive, clActiveBorder, SeeThrough, -1, nullptr, {}, ""},
    {CONTROL(Image2), 152, 83, 32, 45, "", kGothicBlack, kParentColor, Stretched | SeeThrough, -1, nullptr, {}, ""},
    {CONTROL(Image3), 16, 75, 33, 33, "", kGothicBlack, kParentColor, SeeThrough, -1, nullptr, {Picture::Disc}, ""},
    {CONTROL(Bevel1), 16, 115, 86, 25, "", kGothicBlack, kParentColor, Frame | Raised, -1, nullptr, {}, ""},
    {CONTROL(Image4), 512, 235, 64, 64, "", kGothicBlack, kParentColor, Stretched | SeeThrough, -1, nullptr, {}, ""},
    {CONTROL(Bevel3), 8, 67, 105, 102, "", kGothicBlack, kParentColor, 0, -1, nullptr, {}, ""},
    {CONTROL(Image5), 152, 43, 20, 28, "", kGothicBlack, kParentColor, SeeThrough, -1, nullptr, {}, ""},
    {CONTROL(Image6), 152, 139, 48, 68, "", kGothicBlack, kParentColor, SeeThrough, -1, &TForm1::RadioButton1Click, {}, ""},
    {CONTROL(Image7), 224, 139, 48, 68, "", kGothicBlack, kParentColor, SeeThrough, -1, nullptr, {}, ""},
    {CONTROL(Image8), 224, 83, 32, 45, "", kGothicBlack, kParentColor, SeeThrough, -1, nullptr, {}, ""},
    {CONTROL(Image9), 224, 43, 20, 28, "", kGothicBlack, kParentColor, SeeThrough, -1, nullptr, {}, ""},
    {CONTROL(Image10), 296, 139, 48, 68, "", kGothicBlack, kParentColor, SeeThrough, -1, nullptr, {Picture::Complementary, 48}, ""},
    {CONTROL(Image11), 152, 11, 15, 22, "", kGothicBlack, kParentColor, SeeThrough, -1, nullptr, {}, ""},
    {CONTROL(Image12), 224, 11, 15, 22, "", kGothicBlack, kParentColor, SeeThrough, -1, nullptr, {}, ""},
    {CONTROL(Image13), 296, 11, 15, 22, "", kGothicBlack, kParentColor, SeeThrough, -1, nullptr, {Picture::Complementary, 15}, ""},
    {CONTROL(Image14), 296, 43, 20, 28, "", kGothicBlack, kParentColor, SeeThrough, -1, nullptr, {Picture::Complementary, 20}, ""},
    {CONTROL(Image15), 296, 83, 32, 45, "", kGothicBlack, kParentColor, SeeThrough, -1, nullptr, {Picture::Complementary, 32}, ""},
    {CONTROL(Label4), 160, 209, 33, 12, "塗潰し", kGothicOlive, kParentColor, 0, -1, nullptr, {}, ""},
    {CONTROL(Label5), 232, 209, 24, 12, "透明", kGothicOlive, kParentColor, 0, -1, nullptr, {}, ""},
    {CONTROL(Label6), 304, 209, 36, 12, "反対色", kGothicOlive, kParentColor, 0, -1, nullptr, {}, ""},
    {CONTROL(Label7), 160, 3, 41, 12, "color_15", kGothicOlive, kParentColor, SeeThrough, -1, nullptr, {}, ""},
    {CONTROL(Label8), 160, 35, 41, 12, "color_20", kGothicOlive, kParentColor, SeeThrough, -1, nullptr, {}, ""},
    {CONTROL(Label9), 160, 75, 41, 12, "color_32", kGothicOlive, kParentColor, 0, -1, nullptr, {}, ""},
    {CONTROL(Label10), 160, 131, 41, 12, "color_48", kGothicOlive, kParentColor, 0, -1, nullptr, {}, ""},
    {CONTROL(Label11), 232, 3, 30, 12, "tra_15", kGothicOlive, kParentColor, 0, -1, nullptr, {}, ""},
    {CONTROL(Label12), 232, 35, 30, 12, "tra_20", kGothicOlive, kParentColor, 0, -1, nullptr, {}, ""},
    {CONTROL(Label13), 232, 75, 30, 12, "tra_32", kGothicOlive, kParentColor, 0, -1, nullptr, {}, ""},
    {CONTROL(Label14), 232, 131, 30, 12, "tra_48", kGothicOlive, kParentColor, 0, -1, nullptr, {}, ""},
    {CONTROL(Label15), 304, 3, 43, 12, "comp_15", kGothicOlive, kParentColor, 0, -1, nullptr, {}, ""},
    {CONTROL(Label16), 304, 35, 43, 12, "comp_20", kGothicOlive, kParentColor, 0, -1, nullptr, {}, ""},
    {CONTROL(Label17), 304, 75, 43, 12, "comp_32", kGothicOlive, kParentColor, SeeThrough, -1, nullptr, {}, ""},
    {CONTROL(Label18), 304, 131, 43, 12, "comp_48", kGothicOlive, kParentColor, 0, -1, nullptr, {}, ""},
    {CONTROL(Label19), 384, 3, 74, 12, "reduced image", kGothicOlive, kParentColor, 0, -1, nullptr, {}, ""},
    {CONTROL(Image1), 368, 27, 241, 193, "", kGothicBlack, kParentColor, Centred | Incremental | Stretched | SeeThrough, -1, nullptr, {}, ""},
    {CONTROL(Bevel4), 360, 19, 257, 209, "", kGothicBlack, kParentColor, 0, -1, nullptr, {}, ""},
    {CONTROL(Bevel5), 512, 235, 66, 66, "", kGothicBlack, kParentColor, 0, -1, nullptr, {}, ""},
    {CONTROL(Label20), 16, 248, 89, 12, "", kOcrOlive, clBlack, FixedSize | SeeThrough, -1, nullptr, {}, ""},
    {CONTROL(Label21), 516, 288, 55, 12, "icon image", kGothicOlive, kParentColor, 0, -1, nullptr, {}, ""},
    {CONTROL(Image16), 416, 35, 185, 174, "", kGothicBlack, kParentColor, SeeThrough | Hidden, -1, nullptr, {}, ""},
    {CONTROL(Image17), 656, 83, 48, 48, "", kGothicBlack, kParentColor, Stretched | SeeThrough, -1, nullptr, {}, ""},
    {CONTROL(Bevel6), 656, 83, 48, 48, "", kGothicBlack, kParentColor, 0, -1, nullptr, {}, ""},
    {CONTROL(Label22), 648, 67, 80, 12, "captured cursor", kGothicOlive, kParentColor, 0, -1, nullptr, {}, ""},
    {CONTROL(Image18), 648, 5, 89, 3, "", kGothicBlack, kParentColor, 0, -1, nullptr, {Picture::Lamp}, ""},
    {CONTROL(Image19), 19, 5, 89, 3, "", kGothicBlack, kParentColor, 0, -1, nullptr, {Picture::Lamp}, ""},
    {CONTROL(Bevel7), 0, 0, 121, 236, "", kGothicBlack, kParentColor, Raised, -1, nullptr, {}, ""},
    {CONTROL(Bevel8), 632, 0, 121, 229, "", kGothicBlack, kParentColor, 0, -1, nullptr, {}, ""},
    {CONTROL(Label23), 24, 264, 39, 12, "", kOcrOlive, kParentColor, 0, -1, nullptr, {}, ""},
    {CONTROL(Label24), 80, 264, 39, 12, "", kOcrOlive, kParentColor, 0, -1, &TForm1::Label24Click, {}, ""},
    {CONTROL(Label25), 384, 288, 39, 12, "", kGothicOlive, kParentColor, 0, -1, nullptr, {}, ""},
    {CONTROL(Label26), 304, 256, 39, 12, "Label26", kGothicBlack, clOlive, SeeThrough, -1, nullptr, {}, ""},
    {CONTROL(Label27), 328, 240, 12, 12, "×", kGothicOlive, clBlack, SeeThrough, -1, nullptr, {}, ""},
    {CONTROL(Label28), 328, 256, 12, 12, "×", kGothicOlive, kParentColor, SeeThrough, -1, nullptr, {}, ""},
    {CONTROL(Label29), 328, 272, 12, 12, "×", kGothicOlive, clBlack, SeeThrough, -1, nullptr, {}, ""},
    {CONTROL(Label30), 328, 288, 12, 12, "×", kGothicOlive, kParentColor, 0, -1, nullptr, {}, ""},
    {CONTROL(Label31), 688, 288, 61, 12, "+2sec delay", gothic_in(clRed), kParentColor, SeeThrough, -1, nullptr, {}, ""},
    {CONTROL(Label32), 632, 304, 4, 12, "", kGothicBlack, kParentColor, SeeThrough, -1, nullptr, {}, ""},
    {CONTROL(Label33), 376, 152, 39, 12, "Label33", gothic_in(clWhite), kParentColor, Hidden, -1, nullptr, {}, ""},
    {CONTROL(Button1), 8, 11, 105, 41, "Alternate Cursor", kGothicBold, clBtnFace, 0, 0, &TForm1::Button1Click, {}, ""},
    {CONTROL(Button2), 64, 203, 41, 25, "Close", font(kGothic, 12, SHIFTJIS_CHARSET, clBlue, true), clBtnFace, Hidden, 1, &TForm1::Button2Click, {}, ""},
    {CONTROL(Button3), 8, 171, 105, 25, "Select  color", kGothicBlack, clBtnFace, 0, 2, &TForm1::Button3Click, {}, ""},
    {CONTROL(RadioGroup1), 8, 139, 105, 30, "", kGothicBlack, clBtnText, Hidden, 6, &TForm1::RadioGroup1Click, {}, ""},
    {CONTROL(RadioButton1), 16, 147, 13, 13, "", kGothicBlack, kParentColor, 0, 3, &TForm1::RadioButton1Click, {}, ""},
    {CONTROL(RadioButton2), 32, 147, 13, 13, "", kGothicBlack, kParentColor, 0, 4, &TForm1::RadioButton2Click, {}, ""},
    {CONTROL(RadioButton3), 48, 147, 13, 13, "", kGothicBlack, kParentColor, 0, 5, &TForm1::RadioButton3Click, {}, ""},
    {CONTROL(RadioButton4), 64, 147, 13, 13, "", kGothicBlack, kParentColor, 0, 7, &TForm1::RadioButton4Click, {}, ""},
    {CONTROL(RadioButton5), 80, 147, 13, 13, "", kGothicBlack, kParentColor, 0, 8, &TForm1::RadioButton5Click, {}, ""},
    {CONTROL(RadioButton6), 96, 147, 13, 13, "", kGothicBlack, kParentColor, 0, 9, &TForm1::RadioButton6Click, {}, ""},
    {CONTROL(BitBtn1), 61, 76, 47, 36, "", font(kGothic, 9, SHIFTJIS_CHARSET, clRed), clBtnFace, 0, 10, &TForm1::BitBtn1Click, {}, ""},
    {CONTROL(Button5), 640, 259, 105, 25, "Win10対策（あA）", kGothicBlack, clBtnFace, 0, 11, &TForm1::Button5Click, {}, ""},
    {CONTROL(Button4), 640, 232, 105, 25, "Win10対策(性能)", font("OCRB", 12, SHIFTJIS_CHARSET, clBlack), clBtnFace, 0, 12, &TForm1::Button4Click, {}, ""},
    {CONTROL(RadioGroup2), 136, 224, 361, 81, "RadioGroup2", kGothicBlack, kParentColor, Hidden, 13, nullptr, {}, ""},
    {CONTROL(RadioButton7), 144, 235, 65, 17, "color_15", kGothicOlive, kParentColor, 0, 14, &TForm1::RadioButton7Click, {}, ""},
    {CONTROL(RadioButton8), 224, 235, 57, 17, "tra_15", kGothicOlive, kParentColor, 0, 15, &TForm1::RadioButton8Click, {}, ""},
    {CONTROL(RadioButton9), 296, 235, 17, 17, "", kGothicOlive, clBlack, Disabled, 16, &TForm1::RadioButton9Click, {}, ""},
    {CONTROL(RadioButton10), 144, 251, 73, 17, "color_20", kGothicOlive, kParentColor, 0, 17, &TForm1::RadioButton10Click, {}, ""},
    {CONTROL(RadioButton11), 224, 251, 57, 17, "tra_20", kGothicOlive, kParentColor, 0, 18, &TForm1::RadioButton11Click, {}, ""},
    {CONTROL(RadioButton12), 296, 251, 17, 17, "", kGothicOlive, kParentColor, Disabled, 19, &TForm1::RadioButton12Click, {}, ""},
    {CONTROL(RadioButton13), 144, 267, 73, 17, "color_32", kGothicOlive, kParentColor, 0, 20, &TForm1::RadioButton13Click, {}, ""},
    {CONTROL(RadioButton14), 224, 267, 57, 17, "tra_32", kGothicOlive, kParentColor, 0, 21, &TForm1::RadioButton14Click, {}, ""},
    {CONTROL(RadioButton15), 296, 267, 17, 17, "", kGothicOlive, kParentColor, Disabled, 22, &TForm1::RadioButton15Click, {}, ""},
    {CONTROL(RadioButton16), 144, 283, 65, 17, "color_48", kGothicOlive, kParentColor, 0, 23, &TForm1::RadioButton16Click, {}, ""},
    {CONTROL(RadioButton17), 224, 283, 65, 17, "tra_48", kGothicOlive, kParentColor, 0, 24, &TForm1::RadioButton17Click, {}, ""},
    {CONTROL(RadioButton18), 296, 283, 17, 17, "", kGothicOlive, kParentColor, Disabled, 25, &TForm1::RadioButton18Click, {}, ""},
    {CONTROL(RadioButton19), 432, 251, 57, 17, "ico file", kGothicOlive, kParentColor, 0, 26, &TForm1::RadioButton19Click, {}, ""},
    {CONTROL(Button6), 640, 11, 105, 41, "Original Curor", kGothicBold, clBtnFace, 0, 27, &TForm1::Button6Click, {}, ""},
    {CONTROL(BitBtn2), 640, 155, 105, 49, "", kGothicBold, clBtnFace, 0, 28, &TForm1::BitBtn2Click, {}, ""},
    {CONTROL(RadioButton20), 432, 232, 57, 17, "memo", kGothicOlive, kParentColor, 0, 29, &TForm1::RadioButton20Click, {}, ""},
    {CONTROL(BitBtn3), 8, 200, 35, 30, "", kGothicBlack, clBtnFace, ShowHint, 30, &TForm1::BitBtn3Click, {Picture::CloseGlyph}, "Close"},
};

#undef CONTROL

// Draws the picture a row asks for. None falls out of the switch to the empty bitmap at the end,
// but apply tests for None first and so does not replace a control's picture with an empty one.
TBitmap make_picture(const Picture& picture) {
  switch (picture.kind) {
    case Picture::None: break;
    case Picture::Disc: return pictures::four_colour_disc();
    case Picture::Lamp: return pictures::lamp_bar();
    case Picture::CloseGlyph: return pictures::close_glyph();
    // The size goes through unchecked, so a row must give one of the sizes listed at Picture.
    case Picture::Complementary: return pictures::complementary_arrow(picture.size);
  }
  return TBitmap();
}

// An alternate cursor's picture before any colour is chosen; an icon file's comes later.
TBitmap initial_picture(const AlternateCursor& cursor) {
  // The mask is dereferenced for Fill and Outline alone, so an entry with one of those looks must
  // have a mask, while Memo and IconFile entries do not need one here.
  switch (cursor.look) {
    case CursorLook::Fill: return pictures::fill_arrow(*cursor.mask);
    case CursorLook::Outline: return pictures::outline_picture(*cursor.mask);
    case CursorLook::Memo: return pictures::memo_picture();
    case CursorLook::IconFile: break;
  }
  return TBitmap();
}

// Sets what all controls share first, then uses the control's actual class to set the rest.
// Buttons, radio buttons and groups that match none of the casts below keep just the shared
// settings.
void apply(const LayoutRow& row, TForm1& form, TControl& control) {
  control.Left = row.left;
  control.Top = row.top;
  control.Width = row.width;
  control.Height = row.height;
  control.TabOrder = row.tab;
  control.Hint = row.hint;
  // On the right, ShowHint is the flag of this file; on the left it is the control's property. The
  // hint text is copied either way, but BitBtn3 is the one row that turns it on.
  control.ShowHint = (row.flags & ShowHint) != 0;
  control.SetCaption(row.text);
  control.SetFont(row.font);
  // The form's colour is read at this moment, so form.Color has to be final before the table is
  // applied.
  control.SetColor(row.color == kParentColor ? form.Color : row.color);
  control.SetVisible((row.flags & Hidden) == 0);
  control.SetEnabled((row.flags & Disabled) == 0);
  // The handler is copied into the closure, but the form is held by reference, so the form must
  // outlive any click on the control. The test keeps a null member pointer from being called.
  if (row.on_click) control.OnClick = [&form, handler = row.on_click](TObject* sender) { (form.*handler)(sender); };

  if (auto* label = dynamic_cast<TLabel*>(&control)) {
    label->Transparent = (row.flags & SeeThrough) != 0;
    // Label20 sets FixedSize and so keeps its 89 by 12 from the table; the other labels have
    // AutoSize on.
    label->AutoSize = (row.flags & FixedSize) == 0;
  } else if (auto* image = dynamic_cast<TImage*>(&control)) {
    image->Stretch = (row.flags & Stretched) != 0;
    image->Center = (row.flags & Centred) != 0;
    image->IncrementalDisplay = (row.flags & Incremental) != 0;
    image->SetTransparent((row.flags & SeeThrough) != 0);
    // Images without a drawn picture are left alone here. Those that show an alternate cursor get
    // theirs in the second loop of build_main_window.
    if (row.picture.kind != Picture::None) image->SetBitmap(make_picture(row.picture));
  } else if (auto* bevel = dynamic_cast<TBevel*>(&control)) {
    bevel->Shape = (row.flags & Frame) ? bsFrame : bsBox;
    bevel->Style = (row.flags & Raised) ? bsRaised : bsLowered;
  } else if (auto* bit_button = dynamic_cast<TBitBtn*>(&control)) {
    // BitBtn3 gets its close glyph here, while BitBtn1 and BitBtn2 have no picture in the table
    // and keep the Glyph they were created with.
    if (row.picture.kind != Picture::None) bit_button->Glyph = make_picture(row.picture);
  }
}

}  // namespace

// Meant to run once per form: a second call would create another set of controls and point the
// members at the new ones.
void build_main_window(TForm1& form) {
  form.Left = 440;
  form.Top = 163;
  form.ClientWidth = kClientWidth;
  form.ClientHeight = kClientHeight;
  // Must come before the table loop, because apply gives this colour to the rows marked
  // kParentColor.
  form.Color = clBlack;
  form.Font = kGothicBlack;
  form.KeyPreview = true;
  form.AutoScroll = false;
  form.SystemMenuOnly = true;
  form.Icon = pictures::window_icon();
  // This and the timer's closure hold the form by reference, so neither may be called after the
  // form is gone.
  form.OnMouseDown = [&form](TObject* sender) { form.FormMouseDown(sender); };

  // make creates the control and sets the form's member before apply sees it. The returned pointer
  // is dereferenced at once, so add_control must not return null.
  for (const LayoutRow& row : kLayout) apply(row, form, *row.make(form, row.name));
  // Runs after the table loop because cursor.picture names a TForm1 member, which has to point at
  // a created image by now. Entries with the IconFile look are skipped, so no empty bitmap is set
  // on their images.
  for (const AlternateCursor& cursor : alternate_cursors())
    if (cursor.look != CursorLook::IconFile) (form.*cursor.picture)->SetBitmap(initial_picture(cursor));

  // The timer is set up here but not yet started; its interval is in milliseconds, so it ticks
  // about three times a second.
  form.Timer1 = form.add_component<TTimer>("Timer1");
  form.Timer1->Interval = 300;
  form.Timer1->OnTimer = [&form](TObject* sender) { form.Timer1Timer(sender); };
  form.ColorDialog1 = form.add_component<TColorDialog>("ColorDialog1");
  form.ColorDialog1->Ctl3D = true;
  form.ColorDialog1->Options = {cdFullOpen, cdPreventFullOpen, cdShowHelp, cdSolidColor, cdAnyColor};
  form.OpenDialog1 = form.add_component<TOpenDialog>("OpenDialog1");
  form.OpenDialog1->Options = {ofReadOnly, ofHideReadOnly, ofShowHelp, ofEnableSizing};

  // Called once the members for the table's controls, the timer and both dialogs are set, so the
  // form's own start-up code can use them.
  form.controls_created();
  // Last on purpose: Timer1Timer cannot tick before the window is complete and controls_created
  // has returned.
  form.Timer1->Start();
}
