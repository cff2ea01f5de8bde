#include "platform/qt/mutter/MutterWatch.h"

#include "platform/qt/mutter/PipeWireFrames.h"

namespace {

// After a failed start the screen cast is not tried again before this many milliseconds: a
// session without mutter's screen cast must not pay for a try at every tick.
constexpr qint64 kRetryAfterMs = 5000;
// A pointer that stopped moving for this long is at rest: the screen cast ends.
constexpr qint64 kRestAfterMs = 2000;

}  // namespace

MutterWatch::MutterWatch(QDBusConnection bus, int sample_at_rest_every_ms, int frames_per_second, int timeout_ms)
    : bus_(bus),
      sample_at_rest_every_ms_(sample_at_rest_every_ms),
      frames_per_second_(frames_per_second),
      timeout_ms_(timeout_ms),
      screen_cast_(bus, timeout_ms) {}

MutterWatch::~MutterWatch() { stop(); }

bool MutterWatch::running() const { return streams_ && streams_->running(); }

void MutterWatch::want(bool moved) {
  if (moved || pointer_moved_) {
    moving_ = true;
    since_motion_.start();
  }
  if (running()) {
    // At rest once the first frame came (or for a while since): the session ends, mutter draws
    // no more for it.
    if (frames_ > frames_at_start_ && (!moving_ || since_motion_.elapsed() >= kRestAfterMs)) {
      moving_ = false;
      stop();
      return;
    }
    if (moved || pointer_moved_) {
      streams_->give_back_one();
      pointer_moved_ = false;
    }
    return;
  }
  if (streams_) {  // stopped on its own (mutter or PipeWire went away)
    failure_ = streams_->failure();
    stop();
    since_failure_.emplace();
    since_failure_->start();
  }
  if (since_failure_ && since_failure_->elapsed() < kRetryAfterMs) return;
  const bool sample_due = sample_at_rest_every_ms_ > 0 && since_sample_.elapsed() >= sample_at_rest_every_ms_;
  if (moved || !since_sample_.isValid() || sample_due) start();
}

void MutterWatch::note_grab(const TBitmap& screen, const std::vector<PlacedMonitor>& monitors,
                            std::optional<TPoint> pointer) {
  if (running()) return;  // its own frames are as new
  monitors_ = monitors;
  screen_ = screen;  // the storage of the same size is reused
  has_frame_.assign(monitors_.size(), true);
  if (pointer) pointer_ = pointer;
}

void MutterWatch::start() {
  const auto failed = [this](const std::string& why) {
    failure_ = why;
    stop();
    since_failure_.emplace();
    since_failure_->start();
  };
  std::string why;
  const std::optional<DisplayFacts> facts = read_display_facts(bus_, timeout_ms_, why);
  if (!facts) return failed(why);
  monitors_ = place_monitors(*facts);
  const TPoint size = whole_size(monitors_);
  if (monitors_.empty()) return failed("mutter がモニターを一つも示しませんでした。");
  std::vector<std::string> connectors;
  for (const PlacedMonitor& monitor : monitors_) connectors.push_back(monitor.connector);
  std::vector<std::uint32_t> nodes;
  if (screen_cast_.start(connectors, nodes) != MutterScreenCast::Outcome::Started)
    return failed(screen_cast_.failure());

  screen_.SetSize(size.x, size.y);
  has_frame_.assign(monitors_.size(), false);
  streams_ = std::make_unique<PipeWireStreams>(
      PipeWireConnection{}, nodes, frames_per_second_,
      [this](std::size_t index, const StreamFrame& given) { take(index, given); }, true);
  since_sample_.start();
  frames_at_start_ = frames_;
  if (!streams_->running()) return failed(streams_->failure());
  notifier_ = std::make_unique<QSocketNotifier>(streams_->fd(), QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { dispatch(); });
  since_failure_.reset();
}

void MutterWatch::dispatch() {
  if (!streams_) return;
  streams_->dispatch(0);
}

void MutterWatch::take(std::size_t index, const StreamFrame& given) {
  ++buffers_;
  const PlacedMonitor& monitor = monitors_[index];
  if (given.cursor) {
    const TPoint now = desktop_point(monitor, given.cursor->position);
    pointer_moved_ = pointer_moved_ || (pointer_ && *pointer_ != now);
    pointer_ = now;
  } else if (pointer_ && monitor.logical.Left <= pointer_->x && pointer_->x < monitor.logical.Right &&
           monitor.logical.Top <= pointer_->y && pointer_->y < monitor.logical.Bottom)
    pointer_.reset();  // it left this monitor or hid; another monitor's buffer tells where it went
  if (given.frame && copy_frame(*given.frame, screen_, monitor.physical.Left, monitor.physical.Top)) {
    has_frame_[index] = true;
    ++frames_;
  }
}

TColor MutterWatch::pixel(int x, int y) const {
  for (std::size_t index = 0; index < monitors_.size(); ++index) {
    const TRect& place = monitors_[index].physical;
    if (!has_frame_[index] || x < place.Left || x >= place.Right || y < place.Top || y >= place.Bottom) continue;
    const std::uint32_t word = screen_.ScanLine(y)[x];
    return RGB(word >> 16 & 0xFF, word >> 8 & 0xFF, word & 0xFF);
  }
  return CLR_INVALID;
}

void MutterWatch::stop() {
  notifier_.reset();
  streams_.reset();
  screen_cast_.stop();
}
