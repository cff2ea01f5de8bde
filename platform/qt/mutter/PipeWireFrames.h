// One frame of each of a few PipeWire video streams, with the cursor each stream describes, read
// from the default PipeWire daemon or from a connection that another service handed over (the
// ScreenCast portal gives a file descriptor and its node ids). Only shared-memory buffers are
// asked for (no DMA-BUF: the pixels are read by the processor once), in the 32-bit formats.
//
// The read runs PipeWire's loop on the calling thread until each stream has given a frame or the
// time is up; nothing else of the program runs meanwhile, and nothing of PipeWire is left behind.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/qt/mutter/StreamPixels.h"

struct PipeWireConnection {
  // -1: the user's PipeWire daemon; else a connection to it that the read takes over (and closes).
  int fd = -1;
};

// What a stream gave: its frame (valid only during the call) and the cursor, the position from
// the same buffer as the frame, the picture from the last buffer that carried one.
struct StreamFrame {
  FrameView frame;
  std::optional<StreamCursor> cursor;
};

// The Japanese reason why a read gave nothing.
struct FrameReadFailure {
  std::string text;
};

// Reads one frame of each of `nodes` and hands each to `take` (with the index of its node in
// `nodes`) as it comes; `take` returns false when it cannot use the frame (the read then fails).
// Buffers that carry only cursor metadata are not frames. True when every stream gave one
// within `timeout_ms`; else `failure` says why.
bool read_stream_frames(PipeWireConnection connection, const std::vector<std::uint32_t>& nodes, int timeout_ms,
                        const std::function<bool(std::size_t index, const StreamFrame&)>& take,
                        std::string& failure);

// The failure texts, for the callers that tell them apart.
extern const char* const kPipeWireMissing;
extern const char* const kPipeWireNoFrame;
extern const char* const kPipeWireBadFrame;
