// One frame of each of a few PipeWire video streams, with the cursor each stream describes, read
// from the default PipeWire daemon or from a connection that another service handed over (the
// ScreenCast portal gives a file descriptor and its node ids). Only shared-memory buffers are
// asked for (no DMA-BUF: the pixels are read by the processor once), in the 32-bit formats.
//
// PipeWire's loop runs on the calling thread: either waited in until the frames came (a grab) or
// driven by the owner's event loop through its file descriptor (a stream kept open).
#pragma once

#include <cstdint>
#include <memory>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/qt/mutter/StreamPixels.h"

struct PipeWireConnection {
  // -1: the user's PipeWire daemon; else a connection to it that is taken over (and closed).
  int fd = -1;
};

// What a stream gave with one buffer: a frame (valid only during the call; none for a buffer that
// carries only the cursor) and the cursor, its position from this buffer, its picture from the
// last buffer that carried one; none when the pointer is off this stream's monitor.
struct StreamFrame {
  std::optional<FrameView> frame;
  std::optional<StreamCursor> cursor;
};

// Video streams of a few PipeWire nodes on one connection, as long as the object lives; each
// buffer goes to `take` with the index of its node. The object runs nothing by itself: its
// owner calls dispatch() when fd() is readable (or waits in it). All streams on the user's daemon
// share one connection and loop, kept for the program's life (on this one thread): dispatching
// one object's streams may hand buffers to another's.
class PipeWireStreams {
 public:
  using Take = std::function<void(std::size_t index, const StreamFrame&)>;
  // `max_frames_per_second`: asked of the producer (0: as fast as it makes them).
  // `hold_buffers`: each buffer is kept after `take` until give_back_one(); while this side holds
  // every buffer the producer can fill none, and a producer such as mutter then makes no frame at
  // all (drawing a frame is what costs it).
  PipeWireStreams(PipeWireConnection connection, const std::vector<std::uint32_t>& nodes, int max_frames_per_second,
                  Take take, bool hold_buffers = false);
  ~PipeWireStreams();
  PipeWireStreams(const PipeWireStreams&) = delete;
  PipeWireStreams& operator=(const PipeWireStreams&) = delete;

  // False when the streams failed (failure() says why, in Japanese): no connection, a node gone,
  // a format this program does not read.
  bool running() const;
  const std::string& failure() const;
  int fd() const;
  // Handles what came, waiting at most `timeout_ms` for something.
  void dispatch(int timeout_ms);
  // Gives the oldest held buffer of each stream back to the producer, to be filled with the
  // next frame.
  void give_back_one();

  struct State;

 private:
  std::unique_ptr<State> state_;
};

// Reads one frame of each of `nodes` and hands each to `take` (with the index of its node in
// `nodes`) as it comes; `take` returns false when it cannot use the frame (the read then fails).
// Buffers that carry only cursor metadata are not frames. True when every stream gave one
// within `timeout_ms`; else `failure` says why. Nothing else of the program runs meanwhile.
bool read_stream_frames(PipeWireConnection connection, const std::vector<std::uint32_t>& nodes, int timeout_ms,
                        const std::function<bool(std::size_t index, const FrameView& frame,
                                                 const std::optional<StreamCursor>& cursor)>& take,
                        std::string& failure);

// The failure texts, for the callers that tell them apart.
extern const char* const kPipeWireMissingMessage;
extern const char* const kPipeWireNoFrameMessage;
extern const char* const kPipeWireBadFrameMessage;
