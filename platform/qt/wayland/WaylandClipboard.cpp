#include "platform/qt/wayland/WaylandClipboard.h"

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QImageWriter>
#include <QSocketNotifier>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <wayland-client.h>
#include <wlr-data-control-unstable-v1-client-protocol.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <list>

#include "platform/qt/ClipboardManagerHint.h"

namespace {

// How long the program waits for the compositor's answer: it answers in a moment unless it
// hangs, and a hung compositor must not hang the program with it.
constexpr int kAnswerWaitMs = 2000;
// At most this much is written to one receiver before the event loop has its turn again.
constexpr std::int64_t kBytesPerTurn = 4 << 20;
constexpr char kPngType[] = "image/png";
constexpr char kBmpType[] = "image/bmp";
// The BMP's file header and BITMAPINFOHEADER.
constexpr int kBmpHeaderSize = 14 + 40;

// What one set_picture offers: the picture, and its PNG once a paste has asked for it. Shared
// with the pastes under way, which finish even when the selection has moved on meanwhile.
struct Offer {
  QImage picture;
  bool transient = false;  // marked for clipboard managers
  QByteArray png;
  bool png_made = false;
  // The offer's data-control source while the offer is the program's selection, null after.
  zwlr_data_control_source_v1* source = nullptr;
  WaylandClipboard* owner = nullptr;

  // The PNG, encoded at the first paste only, kept for the next pastes. Empty when encoding
  // failed. A quality of 80 has Qt's PNG writer compress fast: on a 4K screen, a quarter to a
  // half of the time its default takes (which is half a second and more), for a PNG a tenth to a
  // quarter larger.
  const QByteArray& encoded_png() {
    if (!png_made) {
      png_made = true;
      QBuffer buffer(&png);
      QImageWriter writer(&buffer, "PNG");
      writer.setQuality(80);
      if (!buffer.open(QIODevice::WriteOnly) || !writer.write(picture)) png.clear();
    }
    return png;
  }
};

// A 32-bit BMP holds the RGB32 rows as they are (blue, green, red, then a byte that BI_RGB
// readers skip), from the bottom row up: it is written straight from the picture.
bool bmp_possible(const QImage& picture) {
  const std::uint64_t size =
      std::uint64_t(picture.width()) * std::uint64_t(picture.height()) * 4 + kBmpHeaderSize;
  return size <= 0xffffffffu;
}

void put_u16(char*& at, std::uint16_t value) {
  for (int i = 0; i < 2; ++i) *at++ = char((value >> (8 * i)) & 0xff);
}
void put_u32(char*& at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) *at++ = char((value >> (8 * i)) & 0xff);
}

QByteArray bmp_header(const QImage& picture) {
  const std::uint32_t pixels_size = std::uint32_t(picture.width()) * picture.height() * 4;
  QByteArray header(kBmpHeaderSize, '\0');
  char* at = header.data();
  *at++ = 'B';
  *at++ = 'M';
  put_u32(at, kBmpHeaderSize + pixels_size);  // the file's size
  put_u32(at, 0);                             // reserved
  put_u32(at, kBmpHeaderSize);                // where the pixels begin
  put_u32(at, 40);                            // BITMAPINFOHEADER
  put_u32(at, std::uint32_t(picture.width()));
  put_u32(at, std::uint32_t(picture.height()));  // positive: the bottom row first
  put_u16(at, 1);                                // planes
  put_u16(at, 32);                               // bits a pixel
  put_u32(at, 0);                                // BI_RGB
  put_u32(at, pixels_size);
  put_u32(at, 3780);  // 96 dots an inch, in dots a metre
  put_u32(at, 3780);
  put_u32(at, 0);  // colours in a palette
  put_u32(at, 0);  // important colours
  return header;
}

// write(2) to a receiver's pipe with SIGPIPE blocked on this thread for the length of the call:
// a receiver that closed its end early makes the write fail with EPIPE instead of ending the
// program. (A pipe has no MSG_NOSIGNAL, and ignoring SIGPIPE for the whole process would change
// it for the rest of the program.) A SIGPIPE that this write raised is taken off before the old
// mask comes back; one that was pending before stays pending.
ssize_t write_without_sigpipe(int fd, const char* data, std::size_t size) {
  sigset_t pipe_only;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  sigset_t old_mask;
  pthread_sigmask(SIG_BLOCK, &pipe_only, &old_mask);
  sigset_t pending;
  sigpending(&pending);
  const bool was_pending = sigismember(&pending, SIGPIPE) == 1;
  ssize_t written;
  do written = ::write(fd, data, size);
  while (written < 0 && errno == EINTR);
  const int error = errno;
  if (written < 0 && error == EPIPE && !was_pending) {
    const timespec no_wait{};
    while (sigtimedwait(&pipe_only, nullptr, &no_wait) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  errno = error;
  return written;
}

}  // namespace

// The connection to the compositor, its data-control objects, the program's offer and the
// pastes being served.
struct WaylandClipboard::Connection {
  // One paste: the picture in one type, written into the receiver's pipe as fast as it reads.
  struct Transfer {
    int fd = -1;
    std::shared_ptr<Offer> offer;
    bool png = false;
    QByteArray bmp_header;
    std::int64_t written = 0;
    std::int64_t size = 0;
    std::unique_ptr<QSocketNotifier> writable;  // made when the receiver's pipe first fills up
  };

  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_seat* seat = nullptr;
  zwlr_data_control_manager_v1* manager = nullptr;
  zwlr_data_control_device_v1* device = nullptr;
  // The compositor's description of the current selection (whoever set it): not read, released
  // when the next one comes.
  zwlr_data_control_offer_v1* selection_offer = nullptr;
  std::unique_ptr<QSocketNotifier> readable;
  std::unique_ptr<QSocketNotifier> flushable;  // while requests wait for room on the socket
  std::shared_ptr<Offer> current;              // the program's selection
  std::list<std::unique_ptr<Transfer>> transfers;
  // The connection failed (the compositor went away): nothing is sent any more.
  bool lost = false;

  ~Connection();

  bool usable() const { return display && !lost && device; }

  // Lets a proxy go: with its destroy request while the connection works, only here after.
  template <typename Proxy>
  void let_go(Proxy*& proxy, void (*destroy_request)(Proxy*)) {
    if (!proxy) return;
    if (lost || !destroy_request)
      wl_proxy_destroy(reinterpret_cast<wl_proxy*>(proxy));
    else
      destroy_request(proxy);
    proxy = nullptr;
  }

  // The program's selection ends: its source is destroyed; pastes under way go on.
  void drop_current() {
    if (!current) return;
    let_go(current->source, zwlr_data_control_source_v1_destroy);
    current.reset();
  }

  void lose() {
    if (lost) return;
    lost = true;
    if (readable) readable->setEnabled(false);
    if (flushable) flushable->setEnabled(false);
    drop_current();
  }

  void flush() {
    if (lost) return;
    if (wl_display_flush(display) >= 0) {
      if (flushable) flushable->setEnabled(false);
    } else if (errno == EAGAIN) {
      if (flushable) flushable->setEnabled(true);
    } else {
      lose();
    }
  }

  // The socket notifier: reads what the compositor sent and handles it.
  void on_readable() {
    if (lost) return;
    while (wl_display_prepare_read(display) != 0) {
      if (wl_display_dispatch_pending(display) < 0) return lose();
    }
    if (wl_display_read_events(display) < 0) return lose();
    if (wl_display_dispatch_pending(display) < 0) return lose();
    flush();
  }

  // A roundtrip that gives up after `timeout_ms`. True when the compositor answered.
  bool wait_for_answer(int timeout_ms) {
    if (lost) return false;
    bool answered = false;
    wl_callback* callback = wl_display_sync(display);
    static const wl_callback_listener on_answer = {
        [](void* data, wl_callback* callback, std::uint32_t) {
          *static_cast<bool*>(data) = true;
          wl_callback_destroy(callback);
        }};
    wl_callback_add_listener(callback, &on_answer, &answered);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    const int fd = wl_display_get_fd(display);
    while (!answered && !lost) {
      bool dispatch_failed = false;
      while (wl_display_prepare_read(display) != 0) {
        if (wl_display_dispatch_pending(display) < 0) {
          dispatch_failed = true;
          break;
        }
      }
      if (dispatch_failed) {
        lose();
        break;
      }
      if (answered) {
        wl_display_cancel_read(display);
        break;
      }
      short events = POLLIN;
      if (wl_display_flush(display) < 0) {
        if (errno != EAGAIN) {
          wl_display_cancel_read(display);
          lose();
          break;
        }
        events |= POLLOUT;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
      if (left <= 0) {
        wl_display_cancel_read(display);
        break;
      }
      pollfd socket{fd, events, 0};
      const int ready = poll(&socket, 1, int(left));
      if (ready < 0 && errno == EINTR) {
        wl_display_cancel_read(display);
        continue;
      }
      if (ready <= 0) {
        wl_display_cancel_read(display);
        if (ready < 0) lose();
        break;
      }
      if (socket.revents & (POLLIN | POLLHUP | POLLERR)) {
        if (wl_display_read_events(display) < 0) lose();
      } else {
        wl_display_cancel_read(display);
      }
    }
    if (!answered) wl_callback_destroy(callback);
    // What came with the answer is handled now: the socket notifier is not told of events
    // already read.
    if (!lost && wl_display_dispatch_pending(display) < 0) lose();
    if (!lost) flush();
    return answered && !lost;
  }

  // A receiver asks for the selection in `type` through `fd`.
  void serve(const std::shared_ptr<Offer>& offer, const char* type, int fd) {
    if (offer->transient && std::strcmp(type, kClipboardManagerHint) == 0) {
      // A few bytes: a fresh pipe has room for them at once.
      (void)!write_without_sigpipe(fd, kClipboardManagerSecret, std::strlen(kClipboardManagerSecret));
      ::close(fd);
      return;
    }
    auto transfer = std::make_unique<Transfer>();
    transfer->fd = fd;
    transfer->offer = offer;
    if (std::strcmp(type, kPngType) == 0) {
      transfer->png = true;
      transfer->size = offer->encoded_png().size();
      if (transfer->size == 0) {
        ::close(fd);
        return;
      }
    } else if (std::strcmp(type, kBmpType) == 0 && bmp_possible(offer->picture)) {
      transfer->bmp_header = bmp_header(offer->picture);
      transfer->size =
          kBmpHeaderSize + std::int64_t(offer->picture.width()) * offer->picture.height() * 4;
    } else {
      ::close(fd);
      return;
    }
    // The receiver may read slowly: the pipe is written only as far as it has room, the rest
    // when it has room again.
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) {
      ::close(fd);
      return;
    }
    transfers.push_back(std::move(transfer));
    go_on(transfers.back().get());
  }

  // The bytes of `transfer` from where it stands, as far as one piece goes.
  static std::pair<const char*, std::int64_t> next_piece(const Transfer& transfer) {
    if (transfer.png) {
      const QByteArray& png = transfer.offer->png;
      return {png.constData() + transfer.written, png.size() - transfer.written};
    }
    if (transfer.written < kBmpHeaderSize)
      return {transfer.bmp_header.constData() + transfer.written,
              kBmpHeaderSize - transfer.written};
    const QImage& picture = transfer.offer->picture;
    const std::int64_t row_size = std::int64_t(picture.width()) * 4;
    const std::int64_t into_pixels = transfer.written - kBmpHeaderSize;
    const int row = int(into_pixels / row_size);
    const std::int64_t into_row = into_pixels % row_size;
    const char* line = reinterpret_cast<const char*>(picture.constScanLine(picture.height() - 1 - row));
    return {line + into_row, row_size - into_row};
  }

  // Writes as much as the receiver's pipe takes (up to a turn's share); waits for room on it,
  // or ends the paste when all is written or the receiver has gone.
  void go_on(Transfer* transfer) {
    std::int64_t this_turn = 0;
    while (transfer->written < transfer->size) {
      if (this_turn >= kBytesPerTurn) return wait_for_room(transfer);
      const auto [data, size] = next_piece(*transfer);
      const ssize_t written = write_without_sigpipe(transfer->fd, data, std::size_t(size));
      if (written < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) return wait_for_room(transfer);
        break;  // the receiver closed its end, or the pipe failed
      }
      transfer->written += written;
      this_turn += written;
    }
    end(transfer);
  }

  void wait_for_room(Transfer* transfer) {
    if (transfer->writable) return;  // already watched
    transfer->writable = std::make_unique<QSocketNotifier>(transfer->fd, QSocketNotifier::Write);
    QObject::connect(transfer->writable.get(), &QSocketNotifier::activated,
                     [this, transfer] { go_on(transfer); });
  }

  void end(Transfer* transfer) {
    if (transfer->writable) {
      // The notifier may be the one whose signal runs now: it goes once the event loop has
      // its turn again.
      transfer->writable->setEnabled(false);
      transfer->writable.release()->deleteLater();
    }
    ::close(transfer->fd);
    transfers.remove_if([transfer](const std::unique_ptr<Transfer>& t) { return t.get() == transfer; });
  }

  static const wl_registry_listener registry_listener;
  static const zwlr_data_control_device_v1_listener device_listener;
  static const zwlr_data_control_source_v1_listener source_listener;
};

WaylandClipboard::Connection::~Connection() {
  for (auto& transfer : transfers) {
    transfer->writable.reset();
    ::close(transfer->fd);
  }
  transfers.clear();
  readable.reset();
  flushable.reset();
  if (!display) return;
  drop_current();
  let_go(selection_offer, zwlr_data_control_offer_v1_destroy);
  let_go(device, zwlr_data_control_device_v1_destroy);
  let_go(manager, zwlr_data_control_manager_v1_destroy);
  let_go<wl_seat>(seat, nullptr);  // version 1 of the seat has no release request
  let_go<wl_registry>(registry, nullptr);
  if (!lost) wl_display_flush(display);
  wl_display_disconnect(display);
}

const wl_registry_listener WaylandClipboard::Connection::registry_listener = {
    [](void* data, wl_registry* registry, std::uint32_t name, const char* interface,
       std::uint32_t) {
      auto* connection = static_cast<Connection*>(data);
      if (std::strcmp(interface, wl_seat_interface.name) == 0 && !connection->seat) {
        connection->seat =
            static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
      } else if (std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0 &&
                 !connection->manager) {
        connection->manager = static_cast<zwlr_data_control_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, 1));
      }
    },
    [](void*, wl_registry*, std::uint32_t) {}};

const zwlr_data_control_device_v1_listener WaylandClipboard::Connection::device_listener = {
    // data_offer: the offer comes with the selection event right after it.
    [](void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1*) {},
    // selection
    [](void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
      auto* connection = static_cast<Connection*>(data);
      if (connection->selection_offer != offer)
        connection->let_go(connection->selection_offer, zwlr_data_control_offer_v1_destroy);
      connection->selection_offer = offer;
    },
    // finished: the seat is gone, and the clipboard with it.
    [](void* data, zwlr_data_control_device_v1*) {
      auto* connection = static_cast<Connection*>(data);
      connection->drop_current();
      connection->let_go(connection->selection_offer, zwlr_data_control_offer_v1_destroy);
      connection->let_go(connection->device, zwlr_data_control_device_v1_destroy);
    },
    // primary_selection (version 2, not bound)
    [](void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1*) {}};

const zwlr_data_control_source_v1_listener WaylandClipboard::Connection::source_listener = {
    // send: a paste. Only the current offer has a source.
    [](void* data, zwlr_data_control_source_v1*, const char* type, std::int32_t fd) {
      auto* offer = static_cast<Offer*>(data);
      Connection* connection = offer->owner->connection_.get();
      if (connection->current.get() == offer)
        connection->serve(connection->current, type, fd);
      else
        ::close(fd);
    },
    // cancelled: another client has taken the selection (or it was emptied).
    [](void* data, zwlr_data_control_source_v1*) {
      auto* offer = static_cast<Offer*>(data);
      Connection* connection = offer->owner->connection_.get();
      if (connection->current.get() == offer)
        connection->drop_current();
      else
        connection->let_go(offer->source, zwlr_data_control_source_v1_destroy);
    }};

WaylandClipboard::WaylandClipboard(std::unique_ptr<Connection> connection)
    : connection_(std::move(connection)) {}

WaylandClipboard::~WaylandClipboard() = default;

std::unique_ptr<WaylandClipboard> WaylandClipboard::connect(std::string& why) {
  if (!QCoreApplication::instance()) {
    why = "Qt のイベントループがありません";
    return nullptr;
  }
  const char* name = std::getenv("WAYLAND_DISPLAY");
  if (!name || !*name) {
    why = "Wayland のセッションではありません（WAYLAND_DISPLAY が設定されていません）";
    return nullptr;
  }
  auto connection = std::make_unique<Connection>();
  connection->display = wl_display_connect(nullptr);
  if (!connection->display) {
    why = std::string("Wayland のデスクトップ（") + name + "）に接続できません";
    return nullptr;
  }
  Connection* c = connection.get();
  const int fd = wl_display_get_fd(c->display);
  c->readable = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  QObject::connect(c->readable.get(), &QSocketNotifier::activated, [c] { c->on_readable(); });
  c->flushable = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
  c->flushable->setEnabled(false);
  QObject::connect(c->flushable.get(), &QSocketNotifier::activated, [c] { c->flush(); });

  c->registry = wl_display_get_registry(c->display);
  wl_registry_add_listener(c->registry, &Connection::registry_listener, c);
  if (!c->wait_for_answer(kAnswerWaitMs)) {
    why = std::string("Wayland のデスクトップ（") + name + "）が応答しません";
    return nullptr;
  }
  if (!c->manager) {
    why = std::string("Wayland のデスクトップ（") + name +
          "）にクリップボードを扱う仕組み（zwlr_data_control_manager_v1）がありません";
    return nullptr;
  }
  if (!c->seat) {
    why = std::string("Wayland のデスクトップ（") + name + "）に入力装置（seat）がありません";
    return nullptr;
  }
  c->device = zwlr_data_control_manager_v1_get_data_device(c->manager, c->seat);
  zwlr_data_control_device_v1_add_listener(c->device, &Connection::device_listener, c);
  c->flush();
  if (c->lost) {
    why = std::string("Wayland のデスクトップ（") + name + "）との接続が切れました";
    return nullptr;
  }
  return std::unique_ptr<WaylandClipboard>(new WaylandClipboard(std::move(connection)));
}

bool WaylandClipboard::set_picture(const QImage& picture, ClipboardPicture kind) {
  Connection& c = *connection_;
  if (!c.usable() || picture.isNull()) return false;
  auto offer = std::make_shared<Offer>();
  offer->picture =
      picture.format() == QImage::Format_RGB32 ? picture : picture.convertToFormat(QImage::Format_RGB32);
  if (offer->picture.isNull()) return false;
  offer->transient = kind == ClipboardPicture::Transient;
  offer->owner = this;
  offer->source = zwlr_data_control_manager_v1_create_data_source(c.manager);
  zwlr_data_control_source_v1_add_listener(offer->source, &Connection::source_listener, offer.get());
  zwlr_data_control_source_v1_offer(offer->source, kPngType);
  if (bmp_possible(offer->picture)) zwlr_data_control_source_v1_offer(offer->source, kBmpType);
  if (offer->transient) zwlr_data_control_source_v1_offer(offer->source, kClipboardManagerHint);
  zwlr_data_control_device_v1_set_selection(c.device, offer->source);
  // The earlier offer's source goes only now: destroyed first, it would empty the clipboard for
  // a moment.
  c.drop_current();
  c.current = offer;
  const bool answered = c.wait_for_answer(kAnswerWaitMs);
  if (c.current != offer) return false;  // cancelled at once, or the connection failed
  if (!answered) {
    c.drop_current();
    c.flush();
    return false;
  }
  return true;
}

void WaylandClipboard::clear() {
  Connection& c = *connection_;
  if (!c.usable()) return;
  zwlr_data_control_device_v1_set_selection(c.device, nullptr);
  c.drop_current();
  c.flush();
}

QImage WaylandClipboard::picture() const {
  const Connection& c = *connection_;
  return c.current ? c.current->picture : QImage();
}

bool WaylandClipboard::sync() { return connection_->wait_for_answer(kAnswerWaitMs); }
