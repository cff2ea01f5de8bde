#include "platform/qt/mutter/PipeWireFrames.h"

#include <QElapsedTimer>

#include <pipewire/pipewire.h>
#include <spa/buffer/meta.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include <algorithm>
#include <chrono>
#include <deque>

#include <unistd.h>

const char* const kPipeWireMissingMessage =
    "PipeWire に接続できないため、画面の画像を取得できません。"
    "PipeWire (pipewire と wireplumber) がこのセッションで動いているか確かめて下さい。";
const char* const kPipeWireNoFrameMessage =
    "PipeWire から数秒待っても画面の画像が届きませんでした。しばらくしてからもう一度取り込んで下さい。";
const char* const kPipeWireBadFrameMessage =
    "PipeWire から取得した画面の画像を読めませんでした（対応していない形式か、不完全な画像です）。"
    "もう一度取り込んで下さい。";

namespace {

// The largest cursor picture a stream may describe, as mutter sends it (384 × 384).
constexpr int kLargestCursor = 384;
constexpr std::size_t kCursorMetaSize =
    sizeof(spa_meta_cursor) + sizeof(spa_meta_bitmap) + std::size_t(kLargestCursor) * kLargestCursor * 4;

// Buffers per stream: one being filled by mutter while the program reads the other.
constexpr int kBuffers = 2;
// The longest wait for the daemon to confirm the end of the streams.
constexpr int kRoundTripMs = 500;

void init_pipewire_once() {
  static const bool done = [] {
    pw_init(nullptr, nullptr);
    return true;
  }();
  (void)done;
}

void on_link_error(void* data, uint32_t id, int, int, const char*);
void on_link_done(void* data, uint32_t id, int seq);

const pw_core_events kLinkEvents = [] {
  pw_core_events events{};
  events.version = PW_VERSION_CORE_EVENTS;
  events.error = on_link_error;
  events.done = on_link_done;
  return events;
}();

// A connection to PipeWire with its loop. The one to the user's daemon is made once and kept
// while it works: a PipeWire context is costly to make (it reads its configuration and loads its
// modules), and memory it leaves behind would grow with each grab.
struct Link {
  pw_loop* loop = nullptr;
  pw_context* context = nullptr;
  pw_core* core = nullptr;
  spa_hook listener{};
  bool broken = false;
  int done_seq = -1;

  explicit Link(int fd) {
    loop = pw_loop_new(nullptr);
    if (loop) context = pw_context_new(loop, nullptr, 0);
    if (context)
      core = fd >= 0 ? pw_context_connect_fd(context, fd, nullptr, 0) : pw_context_connect(context, nullptr, 0);
    else if (fd >= 0)
      ::close(fd);
    if (core) pw_core_add_listener(core, &listener, &kLinkEvents, this);
    broken = !core;
  }
  ~Link() {
    if (core) {
      spa_hook_remove(&listener);
      pw_core_disconnect(core);
    }
    if (context) pw_context_destroy(context);
    if (loop) pw_loop_destroy(loop);
  }
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;

  // Waits until the daemon has handled every request sent so far. A connection kept between
  // grabs must not leave the end of a stream unsent: the daemon would keep the stream's node,
  // and a node that never answers holds up every other screen cast scheduled with it.
  void round_trip(int timeout_ms) {
    if (!core || broken) return;
    const int seq = pw_core_sync(core, PW_ID_CORE, 0);
    QElapsedTimer waited;
    waited.start();
    while (!broken && done_seq < seq && waited.elapsed() < timeout_ms)
      if (pw_loop_iterate(loop, int(timeout_ms - waited.elapsed())) < 0 && errno != EINTR) break;
  }
};

void on_link_error(void* data, uint32_t id, int, int, const char*) {
  if (id == PW_ID_CORE) static_cast<Link*>(data)->broken = true;
}

void on_link_done(void* data, uint32_t id, int seq) {
  if (id == PW_ID_CORE) static_cast<Link*>(data)->done_seq = seq;
}

std::shared_ptr<Link> link_for(PipeWireConnection connection) {
  init_pipewire_once();
  if (connection.fd >= 0) return std::make_shared<Link>(connection.fd);
  static std::shared_ptr<Link> user_daemon;
  if (!user_daemon || user_daemon->broken) user_daemon = std::make_shared<Link>(-1);
  return user_daemon;
}

}  // namespace

struct PipeWireStreams::State {
  struct Stream {
    State* owner = nullptr;
    std::size_t index = 0;
    pw_stream* stream = nullptr;
    spa_hook listener{};
    spa_video_info_raw format{};
    bool has_format = false;
    std::optional<TIcon> last_picture;  // from the last buffer that carried one
    std::deque<pw_buffer*> held;         // taken and not given back yet, oldest first
  };

  std::shared_ptr<Link> link;
  spa_hook core_listener{};
  bool listening = false;
  std::vector<std::unique_ptr<Stream>> streams;
  int max_frames_per_second = 0;
  bool hold = false;
  Take take;
  std::string failure;

  void fail(const char* text) {
    if (failure.empty()) failure = text;
  }

  ~State() {
    for (auto& stream : streams)
      if (stream->stream) {
        spa_hook_remove(&stream->listener);
        pw_stream_destroy(stream->stream);
      }
    if (listening) spa_hook_remove(&core_listener);
    if (link) link->round_trip(kRoundTripMs);
  }
};

namespace {

using State = PipeWireStreams::State;

// The formats offered: the 32-bit ones in one plane, any size, frames as they come (at most
// `rate` a second when not 0).
const spa_pod* format_offer(spa_pod_builder& builder, int rate) {
  const spa_rectangle smallest = SPA_RECTANGLE(1, 1), largest = SPA_RECTANGLE(kLargestFrameSide, kLargestFrameSide),
                      usual = SPA_RECTANGLE(1920, 1080);
  const spa_fraction none = SPA_FRACTION(0, 1), top_rate = SPA_FRACTION(1000, 1), usual_rate = SPA_FRACTION(30, 1),
                     limit = SPA_FRACTION(uint32_t(rate), 1);
  spa_pod_frame frame;
  spa_pod_builder_push_object(&builder, &frame, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat);
  spa_pod_builder_add(&builder, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video), SPA_FORMAT_mediaSubtype,
                      SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
                      SPA_POD_CHOICE_ENUM_Id(9, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA,
                                             SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA, SPA_VIDEO_FORMAT_xRGB,
                                             SPA_VIDEO_FORMAT_ARGB, SPA_VIDEO_FORMAT_xBGR, SPA_VIDEO_FORMAT_ABGR),
                      SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&usual, &smallest, &largest),
                      SPA_FORMAT_VIDEO_framerate, SPA_POD_Fraction(&none), 0);
  if (rate > 0)
    spa_pod_builder_add(&builder, SPA_FORMAT_VIDEO_maxFramerate, SPA_POD_Fraction(&limit), 0);
  else
    spa_pod_builder_add(&builder, SPA_FORMAT_VIDEO_maxFramerate,
                        SPA_POD_CHOICE_RANGE_Fraction(&usual_rate, &none, &top_rate), 0);
  return static_cast<const spa_pod*>(spa_pod_builder_pop(&builder, &frame));
}

void on_param_changed(void* data, uint32_t id, const spa_pod* param) {
  auto* stream = static_cast<State::Stream*>(data);
  if (id != SPA_PARAM_Format || !param) return;
  spa_video_info_raw format{};
  if (spa_format_video_raw_parse(param, &format) < 0 || !pixel_layout_of(format.format)) {
    stream->owner->fail(kPipeWireBadFrameMessage);
    return;
  }
  stream->format = format;
  stream->has_format = true;

  // Shared memory only, few buffers (mutter would make 16, each of a screen's size, all mapped
  // here), and room for the cursor's description in each.
  std::uint8_t room[1024];
  spa_pod_builder builder = SPA_POD_BUILDER_INIT(room, sizeof room);
  const spa_pod* params[3];
  params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
      &builder, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers,
      SPA_POD_CHOICE_RANGE_Int(kBuffers, 1, kBuffers), SPA_PARAM_BUFFERS_dataType,
      SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemPtr) | (1 << SPA_DATA_MemFd))));
  params[1] = static_cast<const spa_pod*>(
      spa_pod_builder_add_object(&builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type,
                                 SPA_POD_Id(SPA_META_Header), SPA_PARAM_META_size, SPA_POD_Int(sizeof(spa_meta_header))));
  params[2] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
      &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Cursor),
      SPA_PARAM_META_size,
      SPA_POD_CHOICE_RANGE_Int(int(kCursorMetaSize), int(sizeof(spa_meta_cursor)), int(kCursorMetaSize))));
  pw_stream_update_params(stream->stream, params, 3);
}

void on_state_changed(void* data, pw_stream_state, pw_stream_state state, const char*) {
  // A stream whose node went away or refused gives no frames any more.
  if (state == PW_STREAM_STATE_ERROR || state == PW_STREAM_STATE_UNCONNECTED)
    static_cast<State::Stream*>(data)->owner->fail(kPipeWireNoFrameMessage);
}

// The frame of a buffer; none when the buffer carries only the cursor or a damaged frame.
std::optional<FrameView> frame_of(const State::Stream& stream, const spa_buffer& buffer) {
  if (!stream.has_format || buffer.n_datas < 1) return std::nullopt;
  const spa_data& data = buffer.datas[0];
  const auto* header = static_cast<const spa_meta_header*>(
      spa_buffer_find_meta_data(&buffer, SPA_META_Header, sizeof(spa_meta_header)));
  if (header && (header->flags & SPA_META_HEADER_FLAG_CORRUPTED)) return std::nullopt;
  if (!data.chunk || data.chunk->size == 0 || (data.chunk->flags & SPA_CHUNK_FLAG_CORRUPTED)) return std::nullopt;
  if (!data.data || (data.type != SPA_DATA_MemPtr && data.type != SPA_DATA_MemFd)) return std::nullopt;
  return frame_in_buffer({stream.format.format, stream.format.size.width, stream.format.size.height,
                          static_cast<const std::uint8_t*>(data.data), data.maxsize, data.chunk->offset,
                          data.chunk->size, data.chunk->stride});
}

void on_process(void* data) {
  auto* stream = static_cast<State::Stream*>(data);
  pw_buffer* buffer = pw_stream_dequeue_buffer(stream->stream);
  if (!buffer) return;
  const spa_buffer& spa = *buffer->buffer;
  StreamFrame given;
  if (const spa_meta* meta = spa_buffer_find_meta(&spa, SPA_META_Cursor)) {
    given.cursor = read_cursor_metadata(meta->data, meta->size);
    if (given.cursor && given.cursor->picture) stream->last_picture = given.cursor->picture;
    if (given.cursor) given.cursor->picture = stream->last_picture;
  }
  given.frame = frame_of(*stream, spa);
  stream->owner->take(stream->index, given);
  if (stream->owner->hold)
    stream->held.push_back(buffer);
  else
    pw_stream_queue_buffer(stream->stream, buffer);
}

void on_core_error(void* data, uint32_t id, int, int, const char*) {
  // An error of the connection itself (the daemon went away); errors of single objects reach
  // their stream's state.
  if (id == PW_ID_CORE) static_cast<State*>(data)->fail(kPipeWireMissingMessage);
}

const pw_stream_events kStreamEvents = [] {
  pw_stream_events events{};
  events.version = PW_VERSION_STREAM_EVENTS;
  events.state_changed = on_state_changed;
  events.param_changed = on_param_changed;
  events.process = on_process;
  return events;
}();

const pw_core_events kCoreEvents = [] {
  pw_core_events events{};
  events.version = PW_VERSION_CORE_EVENTS;
  events.error = on_core_error;
  return events;
}();

}  // namespace

PipeWireStreams::PipeWireStreams(PipeWireConnection connection, const std::vector<std::uint32_t>& nodes,
                                 int max_frames_per_second, Take take, bool hold_buffers)
    : state_(std::make_unique<State>()) {
  State& state = *state_;
  state.take = std::move(take);
  state.hold = hold_buffers;
  state.max_frames_per_second = max_frames_per_second;
  state.link = link_for(connection);
  if (state.link->broken) {
    state.fail(kPipeWireMissingMessage);
    return;
  }
  pw_core_add_listener(state.link->core, &state.core_listener, &kCoreEvents, &state);
  state.listening = true;

  for (std::size_t index = 0; index < nodes.size(); ++index) {
    auto stream = std::make_unique<State::Stream>();
    stream->owner = &state;
    stream->index = index;
    stream->stream = pw_stream_new(state.link->core, "velmorix-screen",
                                   pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                                                     PW_KEY_MEDIA_ROLE, "Screen", nullptr));
    if (!stream->stream) {
      state.fail(kPipeWireMissingMessage);
      return;
    }
    pw_stream_add_listener(stream->stream, &stream->listener, &kStreamEvents, stream.get());
    std::uint8_t room[1024];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(room, sizeof room);
    const spa_pod* offer = format_offer(builder, max_frames_per_second);
    const int connected = pw_stream_connect(stream->stream, PW_DIRECTION_INPUT, nodes[index],
                                            pw_stream_flags(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS),
                                            &offer, 1);
    state.streams.push_back(std::move(stream));
    if (connected < 0) {
      state.fail(kPipeWireMissingMessage);
      return;
    }
  }
}

PipeWireStreams::~PipeWireStreams() = default;

bool PipeWireStreams::running() const { return state_->failure.empty(); }
const std::string& PipeWireStreams::failure() const { return state_->failure; }
void PipeWireStreams::give_back_one() {
  for (auto& stream : state_->streams)
    if (!stream->held.empty()) {
      pw_stream_queue_buffer(stream->stream, stream->held.front());
      stream->held.pop_front();
    }
}

int PipeWireStreams::fd() const { return state_->link->loop ? pw_loop_get_fd(state_->link->loop) : -1; }

void PipeWireStreams::dispatch(int timeout_ms) {
  pw_loop* loop = state_->link->loop;
  if (!loop) return;
  pw_loop_enter(loop);
  if (pw_loop_iterate(loop, timeout_ms) < 0 && errno != EINTR) state_->fail(kPipeWireMissingMessage);
  pw_loop_leave(loop);
}

bool read_stream_frames(PipeWireConnection connection, const std::vector<std::uint32_t>& nodes, int timeout_ms,
                        const std::function<bool(std::size_t, const FrameView&, const std::optional<StreamCursor>&)>& take,
                        std::string& failure) {
  std::vector<bool> done(nodes.size(), false);
  bool unusable = false;
  PipeWireStreams streams(connection, nodes, 0, [&](std::size_t index, const StreamFrame& given) {
    if (!given.frame || done[index]) return;
    done[index] = true;
    if (!frame_is_whole(*given.frame) || !take(index, *given.frame, given.cursor)) unusable = true;
  });
  const auto all_done = [&] { return std::find(done.begin(), done.end(), false) == done.end(); };
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (streams.running() && !unusable && !all_done()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    streams.dispatch(int(left));
  }
  if (!streams.running()) {
    failure = streams.failure();
    return false;
  }
  if (unusable) {
    failure = kPipeWireBadFrameMessage;
    return false;
  }
  if (!all_done()) {
    failure = kPipeWireNoFrameMessage;
    return false;
  }
  return true;
}
