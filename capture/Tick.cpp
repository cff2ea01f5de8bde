// The 300 ms heartbeat: the "+2sec delay" notice, the lamps, the clock, the pointer and the
// colour under it, the complementary preview and the [Alt] trigger with its guards.
#include <cmath>
#include <cstdio>
#include <string>

#include "capture/Tick.h"

#include "capture/CaptureSequence.h"
#include "capture/ComplementaryPreview.h"
#include "capture/CursorModes.h"
#include "cursors/AlternateCursors.h"
#include "forms/Dialogs.h"
#include "forms/SysUtils.h"
#include "window/SharedState.h"
#include "window/Unit1.h"

namespace {

TickState state;

const char* const kDialogOpenMessage = "\nダイアログが開いています\n\nOK/Cancelを押下しダイアログを閉じて下さい\n\n";
const char* const kChooseCursorMessage =
    "　　　　　　　　　代替カーソルをお選び下さい\n\n"
    "[Alt]ボタンは『Alternate Cursorボタン上部のELライト点滅時』に有効です";

// Indexed by the day of the week, 1 = Sunday .. 7 = Saturday.
const char* const kDayNames[8] = {"", "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

const char* const kSwatchText = "■■■■■■■\n";

// Takes the pushed trigger, if one came: it counts at this tick only, whatever the tick does.
bool take_pushed_trigger() {
  const bool pushed = state.trigger_pushed == 1;
  state.trigger_pushed = 0;
  return pushed;
}

// [Alt] held with another key is another program's shortcut (Alt+Tab, Alt+Shift, AltGr, which
// is Ctrl+Alt): it starts nothing here, and that hold of [Alt] stays the other program's until
// [Alt] is let go, also when the other key was let go first (Alt+Tab's list stays open while
// [Alt] is held). A trigger that the desktop pushed counts as [Alt] held alone; a desktop that
// cannot tell which keys are down is not asked.
bool alt_held_alone(Desktop& desktop, bool pushed) {
  if (pushed) return true;
  if (!desktop.capabilities().polled_keys) return false;
  const HeldKeys keys = desktop.held_keys();
  if (!keys.alt)
    state.alt_hold_is_shortcut = 0;
  else if (keys.others)
    state.alt_hold_is_shortcut = 1;
  return keys.alt && state.alt_hold_is_shortcut == 0;
}

// A message box of the tick runs a nested loop in which ticks go on; with [Alt] still held
// each of them would open the same box again inside the last one, without end. So while one
// of these boxes is open, nested ticks show none.
bool tick_message_open = false;

void show_tick_message(const char* text) {
  if (tick_message_open) return;
  struct OpenWhileInScope {
    OpenWhileInScope() { tick_message_open = true; }
    ~OpenWhileInScope() { tick_message_open = false; }
  } open;
  Application->desktop().claim_alt_press();
  ShowMessage(text);
}

// The [Alt] trigger of one kind of capture: when the mode is this kind's, no capture of this
// kind runs and [Alt] is held alone, it starts one, or tells why not (a dialog is open; for
// the alternate kind, no cursor is chosen). False when the tick ends with that message.
bool trigger_capture(Desktop& desktop, CaptureKind kind, bool pushed) {
  if (busy_flag(kind) != 0 || capture_mode() != kind || !alt_held_alone(desktop, pushed)) return true;
  if (dialog_open == 1) {
    show_tick_message(kDialogOpenMessage);
    return false;
  }
  if (kind == CaptureKind::Alternate && !cursor_chosen()) {
    show_tick_message(kChooseCursorMessage);
    return false;
  }
  desktop.claim_alt_press();
  run_capture(kind);
  return true;
}

template <class... Values>
std::string format_text(const char* pattern, Values... values) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, values...);
  return text;
}

std::string clock_text(const LocalDateTime& now) { return format_text("%.2d：%.2d", now.hour, now.minute); }

// Always two characters: seconds below 10 get a leading blank.
std::string seconds_text(const LocalDateTime& now) {
  return state.show_seconds == 1 ? format_text("%2d", now.second) : std::string(" x");
}

std::string date_text(const LocalDateTime& now) {
  return format_text(" '%d/%.2d/%.2d %s", now.year % 100, now.month, now.day, kDayNames[now.day_of_week]);
}

}  // namespace

TickState& tick_state() { return state; }

void note_pushed_trigger() { state.trigger_pushed = 1; }

void TForm1::Timer1Timer(TObject* /*Sender*/) {
  Desktop& desktop = Application->desktop();

  Label31->SetVisible(ime_delay_on == 1);

  ++state.tick_count;
  if (state.tick_count > 10000) state.tick_count = 0;

  blink_lamps(state.tick_count);

  const LocalDateTime now = Now();
  Label23->SetCaption(clock_text(now));
  Label24->SetCaption(seconds_text(now));
  Label20->SetCaption(date_text(now));

  // The system reports the pointer in scaled coordinates; the screen picture has physical pixels.
  const TPoint pointer = desktop.cursor_position();
  cursor_x = int(std::trunc(pointer.x * scale_factor));
  cursor_y = int(std::trunc(pointer.y * scale_factor));

  // A desktop that does not let the program read the screen is not asked: the swatch keeps the
  // colour read last (none: black, unseen on the black window), the preview its colours.
  const bool screen_readable = desktop.capabilities().screen_reads;
  if (screen_readable) {
    // Outside the screen the read gives CLR_INVALID, whose three low bytes read as white.
    const TColor under_pointer = desktop.screen_pixel(cursor_x, cursor_y);
    state.pixel_r = GetRValue(under_pointer);
    state.pixel_g = GetGValue(under_pointer);
    state.pixel_b = GetBValue(under_pointer);
  }

  if (comp15_enabled == 1 && screen_readable) compute_complementary_preview({cursor_x, cursor_y});

  // Text and background in the same colour: a solid block of the colour under the pointer.
  const TColor swatch = TColor(state.pixel_r + 256 * state.pixel_g + 65536 * state.pixel_b);
  Label2->SetCaption(kSwatchText);
  Label2->SetColor(swatch);
  TFont swatch_font = Label2->Font();
  swatch_font.Color = swatch;
  Label2->SetFont(swatch_font);

  paint_complementary_preview();

  // Original first; the one capture mode lets at most one of the two run.
  const bool pushed = take_pushed_trigger();
  if (!trigger_capture(desktop, CaptureKind::Original, pushed)) return;
  trigger_capture(desktop, CaptureKind::Alternate, pushed);
}

void TForm1::Label24Click(TObject* /*Sender*/) { state.show_seconds = state.show_seconds == 1 ? 0 : 1; }
