#include "platform/sim/SimDesktop.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <stdexcept>

#include "forms/Form.h"

namespace {

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian calendar).
std::int64_t days_from_civil(int year, int month, int day) {
  year -= month <= 2;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int year_of_era = int(year - era * 400);
  const int day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

void civil_from_days(std::int64_t days, int& year, int& month, int& day) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int day_of_era = int(days - era * 146097);
  const int year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const int day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const int mp = (5 * day_of_year + 2) / 153;
  day = day_of_year - (153 * mp + 2) / 5 + 1;
  month = mp < 10 ? mp + 3 : mp - 9;
  year = int(year_of_era + era * 400) + (month <= 2);
}

// The working folders held by the simulated processes of this test process, and by whom.
std::map<std::string, const SimDesktop*>& held_folders() {
  static std::map<std::string, const SimDesktop*> folders;
  return folders;
}

}  // namespace

SimDesktop::SimDesktop() : screen(1280, 1024) {
  set_local_time({2021, 4, 28, 9, 5, 7, 0, 4});
}

SimDesktop::~SimDesktop() { release_working_folder(); }

void SimDesktop::set_local_time(const LocalDateTime& start) {
  const std::int64_t seconds = days_from_civil(start.year, start.month, start.day) * 86400 +
                               start.hour * 3600 + start.minute * 60 + start.second;
  start_seconds_ = seconds - now_ / 1000;
}

LocalDateTime SimDesktop::local_time() {
  const std::int64_t seconds = start_seconds_ + now_ / 1000;
  const std::int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
  const std::int64_t in_day = seconds - days * 86400;
  LocalDateTime t{};
  civil_from_days(days, t.year, t.month, t.day);
  t.hour = int(in_day / 3600);
  t.minute = int(in_day / 60 % 60);
  t.second = int(in_day % 60);
  t.millisecond = int(now_ % 1000);
  t.day_of_week = int(((days % 7) + 7 + 4) % 7) + 1;  // 1970-01-01 was a Thursday
  return t;
}

void SimDesktop::start_new_process() {
  timers_.clear();
  quit_ = false;
  clipboard_open_ = false;
  release_working_folder();
}

bool SimDesktop::lock_working_folder(int wait_ms) {
  constexpr int kStep = 100;
  const std::string folder = std::filesystem::weakly_canonical(std::filesystem::current_path()).string();
  for (int waited = 0;; waited += kStep) {
    const auto holder = held_folders().find(folder);
    if (holder == held_folders().end() || holder->second == this) {
      release_working_folder();
      held_folders()[folder] = this;
      locked_folder_ = folder;
      return true;
    }
    if (waited >= wait_ms) return false;
    if (while_waiting_for_folder) while_waiting_for_folder(kStep);
    sleep(kStep);
  }
}

void SimDesktop::release_working_folder() {
  const auto holder = held_folders().find(locked_folder_);
  if (holder != held_folders().end() && holder->second == this) held_folders().erase(holder);
  locked_folder_.clear();
}

void SimDesktop::sleep(int milliseconds) { now_ += std::max(milliseconds, 0); }

int SimDesktop::start_timer(int interval_ms, std::function<void()> on_tick) {
  timers_.push_back({interval_ms, now_ + interval_ms, std::move(on_tick)});
  return int(timers_.size()) - 1;
}

// The entry stays, so that a loop that is running over the timers is not disturbed.
void SimDesktop::stop_timer(int id) {
  if (id < 0 || id >= int(timers_.size())) return;
  timers_[std::size_t(id)].next_due = std::numeric_limits<std::int64_t>::max();
  timers_[std::size_t(id)].on_tick = nullptr;
}

void SimDesktop::fire(Timer& timer) {
  timer.next_due = now_ + timer.interval;
  const std::function<void()> on_tick = timer.on_tick;  // the tick may start another timer
  on_tick();
}

void SimDesktop::push_trigger() {
  if (trigger_handler_) trigger_handler_();
}

void SimDesktop::deliver_pushed_triggers(std::int64_t until) {
  while (!pushed_triggers_.empty() && *pushed_triggers_.begin() <= until) {
    pushed_triggers_.erase(pushed_triggers_.begin());
    push_trigger();
  }
}

void SimDesktop::run_for(int milliseconds) {
  const std::int64_t end = now_ + milliseconds;
  while (!quit_) {
    auto due = std::min_element(timers_.begin(), timers_.end(),
                                [](const Timer& a, const Timer& b) { return a.next_due < b.next_due; });
    if (due == timers_.end() || due->next_due > end) break;
    now_ = std::max(now_, due->next_due);
    deliver_pushed_triggers(now_);
    fire(*due);
  }
  now_ = std::max(now_, end);
  deliver_pushed_triggers(now_);
}

void SimDesktop::run_event_loop() { run_for(event_loop_budget_ms); }

void SimDesktop::process_pending_events() {
  deliver_pushed_triggers(now_);
  for (std::size_t i = 0; i < timers_.size() && !quit_; ++i)
    if (timers_[i].next_due <= now_) fire(timers_[i]);
}

TColor SimDesktop::screen_pixel(int x, int y) {
  ++screen_reads;
  return screen.Pixel(x - screen_corner.x, y - screen_corner.y);
}

void SimDesktop::screen_block(int x, int y, int width, int height, std::vector<TColor>& colors) {
  ++screen_reads;
  colors.resize(std::size_t(std::max(width, 0)) * std::size_t(std::max(height, 0)));
  for (int row = 0; row < height; ++row)
    for (int column = 0; column < width; ++column)
      colors[std::size_t(row) * std::size_t(width) + std::size_t(column)] =
          screen.Pixel(x + column - screen_corner.x, y + row - screen_corner.y);
}

ScreenGrab SimDesktop::grab_screen(TBitmap& picture) {
  const bool window_visible = window_ && window_->visible;
  screen_grabs.push_back({now_, window_visible});
  if (!grab_delivers) return {false, grab_failure};
  const bool transparent = picture.Transparent;
  picture = screen;
  picture.Transparent = transparent;
  picture.BitsPerPixel = 32;
  if (window_visible) {
    const TForm& form = window_->form();
    const int left = form.Left - screen_corner.x, top = form.Top - screen_corner.y;
    picture.Canvas().FillRect({left, top, left + window_->outer_width, top + window_->outer_height},
                              kWindowInScreenshot);
  }
  return {true, {}};
}

bool SimDesktop::open_clipboard() {
  if (clipboard_held_by_other || clipboard_open_) return false;
  clipboard_open_ = true;
  return true;
}

bool SimDesktop::clipboard_picture(TBitmap& picture) {
  if (!clipboard || clipboard->Empty()) return false;
  const bool transparent = picture.Transparent;
  picture = *clipboard;  // a copy into the storage the picture has, when it is large enough
  picture.Transparent = transparent;
  return true;
}

bool SimDesktop::set_clipboard_picture(const TBitmap& picture, ClipboardPicture kind) {
  if (clipboard_held_by_other || clipboard_takes == 0) return false;
  if (clipboard_takes > 0) --clipboard_takes;
  clipboard = picture;
  clipboard_stores.push_back(kind);
  return true;
}

void SimDesktop::answer_box(const std::string& button, std::function<void()> while_open) {
  answers_.push_back({Answer::Dialog::Box, button, {}, {}, std::move(while_open)});
}

void SimDesktop::answer_color(std::optional<TColor> color, std::function<void()> while_open) {
  answers_.push_back({Answer::Dialog::Color, {}, color, {}, std::move(while_open)});
}

void SimDesktop::answer_file(std::optional<std::string> path, std::function<void()> while_open) {
  answers_.push_back({Answer::Dialog::File, {}, {}, std::move(path), std::move(while_open)});
}

std::optional<SimDesktop::Answer> SimDesktop::next_answer(Answer::Dialog dialog, const std::string& description) {
  if (answers_.empty() || answers_.front().dialog != dialog) {
    if (on_unexpected) on_unexpected("unexpected " + description);
    return std::nullopt;
  }
  Answer answer = std::move(answers_.front());
  answers_.pop_front();
  return answer;
}

int SimDesktop::show_message_box(const MessageBoxRequest& request) {
  boxes.push_back({request, now_, kClosedByCloseBox});
  const std::size_t record = boxes.size() - 1;
  const std::optional<Answer> answer = next_answer(Answer::Dialog::Box, "box \"" + request.text + "\"");
  if (!answer) return kClosedByCloseBox;
  if (answer->while_open) answer->while_open();
  int pressed = kClosedByCloseBox;
  if (!answer->button.empty()) {
    const auto found = std::find(request.buttons.begin(), request.buttons.end(), answer->button);
    if (found == request.buttons.end() && on_unexpected)
      on_unexpected("box \"" + request.text + "\" has no button " + answer->button);
    if (found != request.buttons.end()) pressed = int(found - request.buttons.begin());
  }
  boxes[record].answer = pressed;
  return pressed;
}

std::optional<TColor> SimDesktop::choose_color(TColor initial) {
  ++dialogs_shown;
  const std::optional<Answer> answer = next_answer(Answer::Dialog::Color, "colour dialog");
  if (!answer) return std::nullopt;
  if (answer->while_open) answer->while_open();
  (void)initial;
  return answer->color;
}

std::optional<std::string> SimDesktop::choose_open_file(const std::string& filter_name, const std::string& pattern) {
  ++dialogs_shown;
  const std::optional<Answer> answer =
      next_answer(Answer::Dialog::File, "file dialog " + filter_name + " " + pattern);
  if (!answer) return std::nullopt;
  if (answer->while_open) answer->while_open();
  return answer->file;
}

TIcon SimDesktop::load_icon_file(const std::string& path) {
  const auto found = icon_files.find(path);
  if (found == icon_files.end()) throw std::runtime_error("アイコンを読み込めません: " + path);
  return found->second;
}

std::unique_ptr<WindowPeer> SimDesktop::create_window_peer(TForm& form) {
  auto window = std::make_unique<SimWindow>(*this, form);
  window_ = window.get();
  return window;
}

SimWindow& SimDesktop::window() {
  if (!window_) throw std::logic_error("the simulated desktop has no window");
  return *window_;
}

SimWindow::~SimWindow() {
  if (desktop_.window_ == this) desktop_.window_ = nullptr;
}

void SimWindow::set_title(const std::string& text) {
  title = text;
  events.push_back({desktop_.now_, "title " + text});
}

void SimWindow::set_visible(bool shown) {
  visible = shown;
  active = shown;
  events.push_back({desktop_.now_, shown ? "shown" : "hidden"});
}

void SimWindow::show_without_activation() {
  visible = true;
  events.push_back({desktop_.now_, "shown without activation"});
}

void SimWindow::set_outer_size(int width, int height) {
  outer_width = width;
  outer_height = height;
  events.push_back({desktop_.now_, "size " + std::to_string(width) + "x" + std::to_string(height)});
}

void SimWindow::controls_created() {
  outer_width = form_.Width();
  outer_height = form_.Height();
}

void SimWindow::close() {
  closed = true;
  visible = false;
  active = false;
  events.push_back({desktop_.now_, "closed"});
}

TPoint SimWindow::text_extent(const TFont& font, const std::string& line) {
  const int height = std::max(font.Height, 1);
  int width = 0;
  for (const unsigned char c : line) {
    if (c < 0x80) width += (height + 1) / 2;
    else if (c >= 0xC0) width += height;  // the first byte of a character beyond ASCII
  }
  return {width, height};
}

namespace {

void fill(TBitmap& bitmap, const TRect& rect, TColor color) { bitmap.Canvas().FillRect(rect, color); }

// A premultiplied picture over the bitmap, inside the clip only.
void blend(TBitmap& bitmap, const PaintPicture& step) {
  const TRect area = intersection(intersection(step.target, step.clip), {0, 0, bitmap.Width(), bitmap.Height()});
  if (is_empty(area)) return;
  for (int y = area.Top; y < area.Bottom; ++y) {
    std::uint32_t* to = bitmap.ScanLine(y);
    for (int x = area.Left; x < area.Right; ++x) {
      const std::uint32_t source = step.picture->Pixel(x - step.target.Left, y - step.target.Top);
      const std::uint32_t keep = 255 - (source >> 24);
      std::uint32_t result = 0xFF000000u;
      for (int shift = 0; shift < 24; shift += 8)
        result |= std::min<std::uint32_t>(255, (source >> shift & 0xFF) + ((to[x] >> shift & 0xFF) * keep + 127) / 255) << shift;
      to[x] = result;
    }
  }
}

}  // namespace

TBitmap SimWindow::render() {
  TBitmap client(form_.ClientWidth, form_.ClientHeight);
  texts.clear();
  for (const PaintStep& step : form_.Paint({0, 0, client.Width(), client.Height()})) {
    if (const auto* rect = std::get_if<PaintFill>(&step)) fill(client, rect->rect, rect->color);
    if (const auto* picture = std::get_if<PaintPicture>(&step)) blend(client, *picture);
    if (const auto* line = std::get_if<PaintLine>(&step))
      fill(client, {std::min(line->from.x, line->to.x), std::min(line->from.y, line->to.y),
                    std::max(line->from.x, line->to.x) + 1, std::max(line->from.y, line->to.y) + 1},
           line->color);
    if (const auto* text = std::get_if<PaintText>(&step)) texts.push_back(*text);
  }
  return client;
}
