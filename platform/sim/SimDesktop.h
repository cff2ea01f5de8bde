// The simulated desktop: the whole program runs on it in the tests, deterministic and fast.
//
// Checklist of what it implements, in the order of system/Desktop.h:
//  - clock and waits: a virtual clock that starts at a fixed local date and time; a sleep
//    advances it at once;
//  - timers and the event loop: timers with coalesced ticks, run by run_for() and, nested,
//    by process_pending_events() and by scripted answers of boxes and dialogs; the event
//    loop runs for a set time unless the program ends it;
//  - pointer: where the test puts it (now or on a time line);
//  - held keys: [Alt] and other keys as the test holds them (now or on a time line);
//  - the claimed [Alt] press: each claim recorded, with whether [Alt] was down;
//  - screen reads from a screen picture that the test paints; CLR_INVALID off it;
//  - screen origin: the screen picture may begin left of or above (0, 0), as with several
//    monitors;
//  - capabilities: what the test makes the desktop offer (polled keys, screen reads); a
//    pushed trigger delivered now or on a time line;
//  - the grab of the screen: the screen picture with the visible window painted in, or
//    nothing, with the desktop's own word on why;
//  - current cursor: the picture the test gives, or none;
//  - clipboard: one picture, which another program can hold, so that opening it fails, or
//    which can refuse pictures after a number of them; each picture stored is logged with its
//    kind;
//  - boxes and dialogs: scripted answers; an unexpected one fails the test;
//  - icon files: the .ico files the test registers; every other path fails;
//  - processes, restart and folder lock: a fixed executable path; restarts counted; the
//    claim on the working folder, shared by the simulated desktops of one test process, and
//    what the other processes do while one waits for it;
//  - the window peer: SimWindow, which keeps what the program gave it; its client area
//    rendered from the form's paint list into a bitmap (text runs recorded, not drawn), and
//    every area the form asked to repaint.
// The tests read back a log of every box, of the window's title, visibility, activation,
// size, border and topmost state, of every grab of the screen, of the screen reads, of
// restarts and of the end of the program.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "forms/Painting.h"
#include "system/Desktop.h"
#include "window/MainWindowSize.h"

class SimWindow;

class SimDesktop : public Desktop {
 public:
  SimDesktop();
  ~SimDesktop() override;

  // ---- what the test controls -------------------------------------------------------
  void set_local_time(const LocalDateTime& start);  // the time at the current virtual instant
  void run_for(int milliseconds);                   // runs the event loop for this long
  std::int64_t now() const { return now_; }
  // The program ended and starts again: its timers, its request to quit and its claim on the
  // working folder are gone; the screen, the clipboard and the clock go on.
  void start_new_process();
  // What the other processes do while this one waits for the working folder, called for each
  // step of the wait with its length in ms (they may end the instance that holds the folder).
  // Simulated desktops in one test process are the processes of one machine.
  std::function<void(int)> while_waiting_for_folder;

  TBitmap screen;  // the picture of the whole screen
  // Where the screen picture's top-left corner lies in screen coordinates: negative when a
  // monitor stands left of or above the main one.
  TPoint screen_corner{};
  void set_pointer(int x, int y) { pointer_.set(now_, {x, y}); }
  void set_pointer_at(std::int64_t at_ms, int x, int y) { pointer_.set(at_ms, {x, y}); }
  void set_alt(bool down) { alt_.set(now_, down); }
  void set_alt_at(std::int64_t at_ms, bool down) { alt_.set(at_ms, down); }
  // Another key of the keyboard held down (with [Alt]: another program's shortcut).
  void set_other_key(bool down) { other_keys_.set(now_, down); }
  void set_other_key_at(std::int64_t at_ms, bool down) { other_keys_.set(at_ms, down); }

  DesktopCapabilities offers;  // what capabilities() answers
  // The desktop pushes a trigger: now, or when the clock reaches the time (delivered as the
  // event loop runs, before the ticks due then).
  void push_trigger();
  void push_trigger_at(std::int64_t at_ms) { pushed_triggers_.insert(at_ms); }

  bool grab_delivers = true;
  std::string grab_failure;  // the desktop's word when the grab delivers nothing
  bool clipboard_held_by_other = false;
  int clipboard_takes = -1;  // pictures the clipboard still takes before it refuses them; -1: all
  std::optional<TBitmap> clipboard;  // the clipboard's picture (a test may put another program's there)
  std::optional<TIcon> cursor;       // the current cursor picture; none: hidden
  std::map<std::string, TIcon> icon_files;  // .ico files that load; every other path fails
  int event_loop_budget_ms = 1000;          // how long run_event_loop() runs when not ended

  // Scripted answers, used in order. A box answer names the caption of the button pressed,
  // or is empty for the close box. `while_open` runs while the box or dialog is open.
  void answer_box(const std::string& button, std::function<void()> while_open = {});
  void answer_color(std::optional<TColor> color, std::function<void()> while_open = {});
  void answer_file(std::optional<std::string> path, std::function<void()> while_open = {});
  bool answers_left() const { return !answers_.empty(); }
  // Called with a description when a box or dialog opens that no answer was scripted for.
  std::function<void(const std::string&)> on_unexpected;

  // ---- what the test reads back ------------------------------------------------------
  struct BoxRecord {
    MessageBoxRequest request;
    std::int64_t at_ms;
    int answer;
  };
  std::vector<BoxRecord> boxes;
  struct ScreenGrabRecord {
    std::int64_t at_ms;
    bool window_visible;
  };
  std::vector<ScreenGrabRecord> screen_grabs;
  std::vector<ClipboardPicture> clipboard_stores;  // the kind of each picture the clipboard took
  int screen_reads = 0;  // screen_pixel and screen_block calls
  struct AltClaimRecord {
    std::int64_t at_ms;
    bool alt_down;
  };
  std::vector<AltClaimRecord> alt_claims;
  int new_instances_started = 0;
  int dialogs_shown = 0;  // colour and file dialogs
  SimWindow& window();    // the one window; valid once the form exists

  // The colour with which a visible window appears in a print-screen picture.
  static constexpr TColor kWindowInScreenshot = 0x00FF00FF;

  // ---- Desktop -----------------------------------------------------------------------
  LocalDateTime local_time() override;
  void sleep(int milliseconds) override;
  int start_timer(int interval_ms, std::function<void()> on_tick) override;
  void stop_timer(int id) override;
  void run_event_loop() override;
  void process_pending_events() override;
  void request_quit() override { quit_ = true; }
  bool quit_requested() const override { return quit_; }
  TPoint cursor_position() override { return pointer_.at(now_); }
  HeldKeys held_keys() override { return {alt_.at(now_), other_keys_.at(now_)}; }
  void claim_alt_press() override { alt_claims.push_back({now_, alt_.at(now_)}); }
  DesktopCapabilities capabilities() const override { return offers; }
  void on_pushed_trigger(std::function<void()> handler) override { trigger_handler_ = std::move(handler); }
  TColor screen_pixel(int x, int y) override;
  void screen_block(int x, int y, int width, int height, std::vector<TColor>& colors) override;
  TPoint screen_origin() override { return screen_corner; }
  ScreenGrab grab_screen(TBitmap& picture) override;
  std::optional<TIcon> current_cursor() override { return cursor; }
  bool open_clipboard() override;
  void close_clipboard() override { clipboard_open_ = false; }
  bool clipboard_picture(TBitmap& picture) override;
  bool set_clipboard_picture(const TBitmap& picture, ClipboardPicture kind) override;
  int show_message_box(const MessageBoxRequest& request) override;
  std::optional<TColor> choose_color(TColor initial) override;
  std::optional<std::string> choose_open_file(const std::string& filter_name,
                                              const std::string& pattern) override;
  TIcon load_icon_file(const std::string& path) override;
  void start_new_instance() override { ++new_instances_started; }
  bool lock_working_folder(int wait_ms) override;
  std::unique_ptr<WindowPeer> create_window_peer(TForm& form) override;

 private:
  template <class Value>
  struct TimeLine {
    std::map<std::int64_t, Value> changes;
    Value initial{};
    void set(std::int64_t at, Value value) { changes[at] = value; }
    Value at(std::int64_t now) const {
      auto after = changes.upper_bound(now);
      return after == changes.begin() ? initial : std::prev(after)->second;
    }
  };
  struct Timer {
    int interval;
    std::int64_t next_due;
    std::function<void()> on_tick;
  };
  struct Answer {
    enum class Dialog { Box, Color, File } dialog;
    std::string button;
    std::optional<TColor> color;
    std::optional<std::string> file;
    std::function<void()> while_open;
  };
  std::optional<Answer> next_answer(Answer::Dialog dialog, const std::string& description);
  void fire(Timer& timer);
  void deliver_pushed_triggers(std::int64_t until);
  void release_working_folder();

  friend class SimWindow;
  std::int64_t now_ = 0;
  std::int64_t start_seconds_ = 0;  // local time at virtual instant 0, seconds since 1970
  TimeLine<TPoint> pointer_;
  TimeLine<bool> alt_;
  TimeLine<bool> other_keys_;
  std::vector<Timer> timers_;
  std::multiset<std::int64_t> pushed_triggers_;
  std::function<void()> trigger_handler_;
  std::deque<Answer> answers_;
  bool quit_ = false;
  bool clipboard_open_ = false;
  SimWindow* window_ = nullptr;
  std::string locked_folder_;  // the working folder this process holds, or empty
};

// The simulated native window: it keeps the state that the program gave it.
class SimWindow : public WindowPeer {
 public:
  SimWindow(SimDesktop& desktop, TForm& form) : desktop_(desktop), form_(form) {}
  ~SimWindow() override;

  // The frame and title bar of a sizeable window: the classic one the window was laid out for.
  static constexpr TPoint kFrame = kClassicFrame;

  std::string title;
  bool topmost = false;
  bool visible = false;
  bool active = false;  // it has the focus: shown the usual way and not hidden since
  bool closed = false;
  int outer_width = 0, outer_height = 0;
  BorderStyle border = BorderStyle::Sizeable;
  std::vector<unsigned> default_commands;  // system commands given their default handling
  struct Event {
    std::int64_t at_ms;
    std::string what;
  };
  std::vector<Event> events;  // "hidden", "shown", "shown without activation", "size 763x343", ...
  std::vector<TRect> invalidated;  // every area the form asked to repaint, in order

  // The client area as the window shows it now: the form's paint list replayed into a bitmap
  // of the client size. Native controls are left out; text is not drawn, its runs are kept in
  // `texts`.
  TBitmap render();
  std::vector<PaintText> texts;  // the text runs of the last render

  void set_title(const std::string& text) override;
  void set_topmost() override { topmost = true; }
  void set_visible(bool shown) override;
  void show_without_activation() override;
  void set_outer_size(int width, int height) override;
  void set_border_style(BorderStyle style) override { border = style; }
  TPoint frame_extent() const override { return kFrame; }
  void controls_created() override;
  void control_changed(TControl&) override {}
  void invalidate(const TRect& area) override { invalidated.push_back(area); }
  // A fixed-pitch stand-in font: half the character height for each ASCII character, the full
  // height for any other, one character height per line.
  TPoint text_extent(const TFont& font, const std::string& line) override;
  void default_system_command(unsigned command) override { default_commands.push_back(command); }
  void close() override;

  TForm& form() { return form_; }

 private:
  SimDesktop& desktop_;
  TForm& form_;
};
