// The Wayland clipboard against a real compositor (platform/qt/wayland/check-with-kwin.sh runs
// these tests in a KWin session of their own): a second data-control client in the test reads
// back what the program offers, takes the selection, and pastes slowly. Without WAYLAND_DISPLAY
// the tests that need a compositor are skipped.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QEventLoop>
#include <QImage>
#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <wayland-client.h>
#include <wlr-data-control-unstable-v1-client-protocol.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "platform/qt/wayland/WaylandClipboard.h"

// A picture in a failure message: its size and format, which tell a wrong picture from a
// missing one.
void PrintTo(const QImage& image, std::ostream* out) {
  *out << "QImage " << image.width() << "x" << image.height() << " format " << int(image.format());
}

namespace {

// A picture whose every pixel differs from its neighbours, so that a PNG of it hardly shrinks and
// takes many pipefuls.
QImage noise_picture(int width, int height, std::uint32_t seed) {
  QImage picture(width, height, QImage::Format_RGB32);
  std::mt19937 random(seed);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(picture.scanLine(y));
    for (int x = 0; x < width; ++x) row[x] = 0xff000000u | (random() & 0xffffffu);
  }
  return picture;
}

// Reads `fd` to its end while the Qt event loop runs (the clipboard is served from it), then
// closes it.
QByteArray read_to_end(int fd) {
  QByteArray data;
  QEventLoop loop;
  QSocketNotifier readable(fd, QSocketNotifier::Read);
  QObject::connect(&readable, &QSocketNotifier::activated, [&] {
    char block[65536];
    const ssize_t got = ::read(fd, block, sizeof block);
    if (got > 0) {
      data.append(block, got);
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
      readable.setEnabled(false);
      loop.quit();
    }
  });
  loop.exec();
  ::close(fd);
  return data;
}

QImage decoded(const QByteArray& data, const char* format) {
  QImage image;
  if (!image.loadFromData(data, format)) return QImage();
  return image.convertToFormat(QImage::Format_RGB32);
}

// Another client of the compositor, on its own connection: it sees the selection, pastes from
// it and can take it, through the same data-control protocol.
class OtherClient {
 public:
  OtherClient() {
    display_ = wl_display_connect(nullptr);
    if (!display_) return;
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &registry_listener, this);
    wl_display_roundtrip(display_);
    if (!seat_ || !manager_) return;
    device_ = zwlr_data_control_manager_v1_get_data_device(manager_, seat_);
    zwlr_data_control_device_v1_add_listener(device_, &device_listener, this);
    wl_display_roundtrip(display_);  // the first selection event comes now
  }
  ~OtherClient() {
    if (!display_) return;
    if (source_) zwlr_data_control_source_v1_destroy(source_);
    for (auto& [offer, types] : types_) zwlr_data_control_offer_v1_destroy(offer);
    if (device_) zwlr_data_control_device_v1_destroy(device_);
    if (manager_) zwlr_data_control_manager_v1_destroy(manager_);
    if (seat_) wl_seat_destroy(seat_);
    wl_registry_destroy(registry_);
    wl_display_disconnect(display_);
  }

  bool ready() const { return device_ != nullptr; }

  // The types that the selection is offered in now; nothing when there is no selection.
  std::optional<std::vector<std::string>> selection_types() {
    wl_display_roundtrip(display_);
    if (!selection_) return std::nullopt;
    return types_[selection_];
  }

  // Asks for the selection in `type`: the read end of the pipe the data comes through.
  int start_paste(const char* type) {
    wl_display_roundtrip(display_);
    int ends[2];
    if (!selection_ || pipe2(ends, O_CLOEXEC) != 0) return -1;
    zwlr_data_control_offer_v1_receive(selection_, type, ends[1]);
    // Once the compositor has answered, it has passed the request on to the program.
    wl_display_roundtrip(display_);
    ::close(ends[1]);
    return ends[0];
  }

  QByteArray paste(const char* type) {
    const int fd = start_paste(type);
    return fd < 0 ? QByteArray() : read_to_end(fd);
  }

  // Sets a text of its own as the selection (pastes from it get nothing).
  void take_selection() {
    source_ = zwlr_data_control_manager_v1_create_data_source(manager_);
    zwlr_data_control_source_v1_add_listener(source_, &source_listener, this);
    zwlr_data_control_source_v1_offer(source_, "text/plain;charset=utf-8");
    zwlr_data_control_device_v1_set_selection(device_, source_);
    wl_display_roundtrip(display_);
  }

 private:
  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  wl_seat* seat_ = nullptr;
  zwlr_data_control_manager_v1* manager_ = nullptr;
  zwlr_data_control_device_v1* device_ = nullptr;
  zwlr_data_control_source_v1* source_ = nullptr;
  zwlr_data_control_offer_v1* selection_ = nullptr;
  std::map<zwlr_data_control_offer_v1*, std::vector<std::string>> types_;

  static void on_global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                        std::uint32_t) {
    auto* self = static_cast<OtherClient*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !self->seat_)
      self->seat_ = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0)
      self->manager_ = static_cast<zwlr_data_control_manager_v1*>(
          wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, 1));
  }
  static constexpr wl_registry_listener registry_listener = {
      on_global, [](void*, wl_registry*, std::uint32_t) {}};

  static void on_data_offer(void* data, zwlr_data_control_device_v1*,
                            zwlr_data_control_offer_v1* offer) {
    auto* self = static_cast<OtherClient*>(data);
    self->types_[offer];
    zwlr_data_control_offer_v1_add_listener(offer, &offer_listener, self);
  }
  static void on_selection(void* data, zwlr_data_control_device_v1*,
                           zwlr_data_control_offer_v1* offer) {
    auto* self = static_cast<OtherClient*>(data);
    if (self->selection_ && self->selection_ != offer) {
      self->types_.erase(self->selection_);
      zwlr_data_control_offer_v1_destroy(self->selection_);
    }
    self->selection_ = offer;
  }
  static constexpr zwlr_data_control_device_v1_listener device_listener = {
      on_data_offer, on_selection, [](void*, zwlr_data_control_device_v1*) {},
      [](void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1*) {}};

  static void on_offer(void* data, zwlr_data_control_offer_v1* offer, const char* type) {
    static_cast<OtherClient*>(data)->types_[offer].push_back(type);
  }
  static constexpr zwlr_data_control_offer_v1_listener offer_listener = {on_offer};

  static constexpr zwlr_data_control_source_v1_listener source_listener = {
      [](void*, zwlr_data_control_source_v1*, const char*, std::int32_t fd) { ::close(fd); },
      [](void* data, zwlr_data_control_source_v1* source) {
        auto* self = static_cast<OtherClient*>(data);
        zwlr_data_control_source_v1_destroy(source);
        self->source_ = nullptr;
      }};

};

class WaylandClipboardTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("WAYLAND_DISPLAY"))
      GTEST_SKIP() << "WAYLAND_DISPLAY is not set: these tests need a Wayland compositor with the "
                      "data-control protocol (platform/qt/wayland/check-with-kwin.sh starts one)";
    std::string why;
    clipboard_ = WaylandClipboard::connect(why);
    ASSERT_TRUE(clipboard_) << why;
    ASSERT_TRUE(other_.ready()) << "the test's own client found no data-control manager or seat";
  }

  std::unique_ptr<WaylandClipboard> clipboard_;
  OtherClient other_;
};

bool offers(const std::optional<std::vector<std::string>>& types, const std::string& type) {
  return types && std::find(types->begin(), types->end(), type) != types->end();
}

TEST_F(WaylandClipboardTest, ThePastedPngHoldsExactlyThePicture) {
  const QImage picture = noise_picture(320, 200, 1);
  ASSERT_TRUE(clipboard_->set_picture(picture, ClipboardPicture::Finished));
  const auto types = other_.selection_types();
  EXPECT_TRUE(offers(types, "image/png"));
  EXPECT_TRUE(offers(types, "image/bmp"));

  const QImage pasted = decoded(other_.paste("image/png"), "PNG");
  ASSERT_FALSE(pasted.isNull());
  EXPECT_EQ(pasted, picture);
}

TEST_F(WaylandClipboardTest, ThePictureIsSharedNotCopied) {
  const QImage picture = noise_picture(64, 48, 2);
  ASSERT_TRUE(clipboard_->set_picture(picture, ClipboardPicture::Finished));
  EXPECT_EQ(clipboard_->picture().constBits(), picture.constBits());
}

TEST_F(WaylandClipboardTest, EveryPasteOfOneOfferGetsThePicture) {
  const QImage picture = noise_picture(300, 170, 3);
  ASSERT_TRUE(clipboard_->set_picture(picture, ClipboardPicture::Finished));
  const QByteArray first = other_.paste("image/png");
  const QByteArray second = other_.paste("image/png");
  EXPECT_EQ(decoded(first, "PNG"), picture);
  EXPECT_EQ(decoded(second, "PNG"), picture);
  EXPECT_EQ(decoded(other_.paste("image/bmp"), "BMP"), picture);
  EXPECT_EQ(decoded(other_.paste("image/png"), "PNG"), picture);
}

// The screen's picture, a step of the capture, carries KDE's mark that keeps it out of
// Klipper's history; the finished picture is offered as any copy is.
TEST_F(WaylandClipboardTest, OnlyATransientPictureCarriesTheClipboardManagersMark) {
  struct Case {
    const char* name;
    ClipboardPicture kind;
    bool marked;
  };
  const Case kCases[] = {{"transient", ClipboardPicture::Transient, true},
                         {"finished", ClipboardPicture::Finished, false}};
  for (const Case& each : kCases) {
    SCOPED_TRACE(each.name);
    const QImage picture = noise_picture(40, 30, 11);
    ASSERT_TRUE(clipboard_->set_picture(picture, each.kind));
    const auto types = other_.selection_types();
    EXPECT_TRUE(offers(types, "image/png"));
    EXPECT_EQ(offers(types, "x-kde-passwordManagerHint"), each.marked);
    if (each.marked) {
      EXPECT_EQ(other_.paste("x-kde-passwordManagerHint"), QByteArray("secret"));
    }
    EXPECT_EQ(decoded(other_.paste("image/png"), "PNG"), picture);
  }
}

TEST_F(WaylandClipboardTest, TheBmpHoldsTheRowsBottomUp) {
  const QImage picture = noise_picture(5, 3, 4);  // rows of 20 bytes: no padding either way
  ASSERT_TRUE(clipboard_->set_picture(picture, ClipboardPicture::Finished));
  const QByteArray bmp = other_.paste("image/bmp");
  ASSERT_EQ(bmp.size(), 54 + 5 * 3 * 4);
  EXPECT_EQ(bmp.left(2), QByteArray("BM"));
  // The last row of the picture comes first.
  EXPECT_EQ(std::memcmp(bmp.constData() + 54, picture.constScanLine(2), 20), 0);
  EXPECT_EQ(decoded(bmp, "BMP"), picture);
}

TEST_F(WaylandClipboardTest, ANewPictureReplacesTheOldOne) {
  const QImage first = noise_picture(100, 80, 5);
  const QImage second = noise_picture(90, 60, 6);
  ASSERT_TRUE(clipboard_->set_picture(first, ClipboardPicture::Finished));
  ASSERT_TRUE(clipboard_->set_picture(second, ClipboardPicture::Finished));
  EXPECT_EQ(clipboard_->picture(), second);
  EXPECT_EQ(decoded(other_.paste("image/png"), "PNG"), second);
}

TEST_F(WaylandClipboardTest, AnotherClientTakingTheSelectionEndsTheOffer) {
  ASSERT_TRUE(clipboard_->set_picture(noise_picture(64, 64, 7), ClipboardPicture::Finished));
  other_.take_selection();
  ASSERT_TRUE(clipboard_->sync());
  EXPECT_TRUE(clipboard_->picture().isNull());
  const auto types = other_.selection_types();
  EXPECT_FALSE(offers(types, "image/png"));

  // And the program can take it back.
  const QImage picture = noise_picture(64, 64, 8);
  ASSERT_TRUE(clipboard_->set_picture(picture, ClipboardPicture::Finished));
  EXPECT_EQ(decoded(other_.paste("image/png"), "PNG"), picture);
}

TEST_F(WaylandClipboardTest, ClearLeavesNoSelection) {
  ASSERT_TRUE(clipboard_->set_picture(noise_picture(64, 64, 9), ClipboardPicture::Finished));
  clipboard_->clear();
  EXPECT_TRUE(clipboard_->picture().isNull());
  ASSERT_TRUE(clipboard_->sync());  // the compositor has handled the clearing
  EXPECT_FALSE(other_.selection_types().has_value());
}

TEST_F(WaylandClipboardTest, ClearEmptiesAnotherClientsSelectionToo) {
  other_.take_selection();
  ASSERT_TRUE(other_.selection_types().has_value());
  clipboard_->clear();
  ASSERT_TRUE(clipboard_->sync());
  EXPECT_FALSE(other_.selection_types().has_value());
}

// A receiver that does not read does not hold up the program: another paste is served in
// full meanwhile, and the slow one gets all of its picture once it reads. (Were the program to
// wait for the slow receiver, nothing would run any more and the test's time limit would end it.)
TEST_F(WaylandClipboardTest, ASlowReceiverHoldsNothingUp) {
  const QImage picture = noise_picture(1024, 768, 10);  // a PNG of megabytes: many pipefuls
  ASSERT_TRUE(clipboard_->set_picture(picture, ClipboardPicture::Finished));
  const int slow = other_.start_paste("image/png");
  ASSERT_GE(slow, 0);
  EXPECT_EQ(decoded(other_.paste("image/bmp"), "BMP"), picture);
  EXPECT_EQ(decoded(other_.paste("image/png"), "PNG"), picture);
  EXPECT_EQ(decoded(read_to_end(slow), "PNG"), picture);
}

// A receiver that goes before reading (its end of the pipe closed) ends only its own paste: the
// program gets no SIGPIPE and goes on serving.
TEST_F(WaylandClipboardTest, AReceiverThatLeavesEarlyEndsOnlyItsPaste) {
  const QImage picture = noise_picture(400, 300, 11);
  ASSERT_TRUE(clipboard_->set_picture(picture, ClipboardPicture::Finished));
  const int gone = other_.start_paste("image/bmp");
  ASSERT_GE(gone, 0);
  ::close(gone);
  ASSERT_TRUE(clipboard_->sync());  // the paste request reaches the program, which writes
  EXPECT_EQ(decoded(other_.paste("image/png"), "PNG"), picture);
  EXPECT_EQ(clipboard_->picture(), picture);
}

// A picture of another format is offered as RGB32: the BMP's rows are RGB32 rows.
TEST_F(WaylandClipboardTest, AnotherFormatIsOfferedAsRgb32) {
  const QImage rgb32 = noise_picture(33, 17, 13);
  const QImage picture = rgb32.convertToFormat(QImage::Format_RGB888);
  ASSERT_TRUE(clipboard_->set_picture(picture, ClipboardPicture::Finished));
  EXPECT_EQ(clipboard_->picture().format(), QImage::Format_RGB32);
  EXPECT_EQ(decoded(other_.paste("image/bmp"), "BMP"), rgb32);
  EXPECT_EQ(decoded(other_.paste("image/png"), "PNG"), rgb32);
}

// A type the program does not offer gets nothing, and the offer goes on.
TEST_F(WaylandClipboardTest, AnUnofferedTypeGetsNothing) {
  const QImage picture = noise_picture(32, 32, 12);
  ASSERT_TRUE(clipboard_->set_picture(picture, ClipboardPicture::Finished));
  EXPECT_TRUE(other_.paste("text/plain").isEmpty());
  EXPECT_EQ(decoded(other_.paste("image/png"), "PNG"), picture);
}

// Without a Wayland session there is no clipboard, and connect says why.
TEST(WaylandClipboardConnect, TellsWhyWithoutACompositor) {
  const char* was = std::getenv("WAYLAND_DISPLAY");
  const std::optional<std::string> saved = was ? std::optional<std::string>(was) : std::nullopt;

  std::string why;
  unsetenv("WAYLAND_DISPLAY");
  EXPECT_EQ(WaylandClipboard::connect(why), nullptr);
  EXPECT_NE(why.find("WAYLAND_DISPLAY"), std::string::npos) << why;

  why.clear();
  setenv("WAYLAND_DISPLAY", "velmorix-no-such-compositor", 1);
  EXPECT_EQ(WaylandClipboard::connect(why), nullptr);
  EXPECT_NE(why.find("velmorix-no-such-compositor"), std::string::npos) << why;

  if (saved)
    setenv("WAYLAND_DISPLAY", saved->c_str(), 1);
  else
    unsetenv("WAYLAND_DISPLAY");
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
