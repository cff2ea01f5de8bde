// The Wayland clipboard when its compositor goes away, hangs, or offers no data-control manager:
// a small compositor of the tests' own (libwayland-server, on a thread of its own, in a runtime
// folder of its own) stands in for KWin, so these tests need no session.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QTemporaryDir>

#include <wayland-server.h>
#include <wlr-data-control-unstable-v1-server-protocol.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "platform/qt/wayland/WaylandClipboard.h"

namespace {

// The environment variable `name` set to `value` while it lives, as it was after.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    if (const char* was = std::getenv(name)) was_ = was;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (was_)
      setenv(name_, was_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> was_;
};

// The requests of the data-control objects, taken and forgotten: enough for a client to set a
// selection.
void destroy_resource(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }

const struct zwlr_data_control_source_v1_interface source_requests = {
    [](wl_client*, wl_resource*, const char*) {}, destroy_resource};

const struct zwlr_data_control_device_v1_interface device_requests = {
    [](wl_client*, wl_resource*, wl_resource*) {}, destroy_resource,
    [](wl_client*, wl_resource*, wl_resource*) {}};

const struct zwlr_data_control_manager_v1_interface manager_requests = {
    [](wl_client* client, wl_resource* manager, std::uint32_t id) {
      wl_resource* source = wl_resource_create(client, &zwlr_data_control_source_v1_interface,
                                               wl_resource_get_version(manager), id);
      wl_resource_set_implementation(source, &source_requests, nullptr, nullptr);
    },
    [](wl_client* client, wl_resource* manager, std::uint32_t id, wl_resource*) {
      wl_resource* device = wl_resource_create(client, &zwlr_data_control_device_v1_interface,
                                               wl_resource_get_version(manager), id);
      wl_resource_set_implementation(device, &device_requests, nullptr, nullptr);
    },
    destroy_resource};

// A compositor with a seat and, unless told otherwise, the data-control manager, running on a
// thread of its own until it stops (as a hung compositor does) or goes away altogether.
class SmallCompositor {
 public:
  explicit SmallCompositor(bool with_data_control = true)
      : runtime_variable_("XDG_RUNTIME_DIR", runtime_.path().toStdString()) {
    display_ = wl_display_create();
    const char* socket = wl_display_add_socket_auto(display_);
    if (socket) display_variable_.emplace("WAYLAND_DISPLAY", socket);
    // The seat takes no request from the program: it is only named to the data-control manager.
    wl_global_create(display_, &wl_seat_interface, 1, nullptr,
                     [](wl_client* client, void*, std::uint32_t version, std::uint32_t id) {
                       wl_resource_create(client, &wl_seat_interface, int(version), id);
                     });
    if (with_data_control)
      wl_global_create(display_, &zwlr_data_control_manager_v1_interface, 1, nullptr,
                       [](wl_client* client, void*, std::uint32_t version, std::uint32_t id) {
                         wl_resource* manager = wl_resource_create(
                             client, &zwlr_data_control_manager_v1_interface, int(version), id);
                         wl_resource_set_implementation(manager, &manager_requests, nullptr,
                                                        nullptr);
                       });
    thread_ = std::thread([display = display_] { wl_display_run(display); });
  }
  ~SmallCompositor() { go_away(); }

  bool listening() const { return display_variable_.has_value(); }

  // Answers nothing any more; the connections stay open.
  void stop() {
    if (!thread_.joinable()) return;
    wl_display_terminate(display_);
    thread_.join();
  }

  // Closes every connection and the socket.
  void go_away() {
    stop();
    if (!display_) return;
    wl_display_destroy_clients(display_);
    wl_display_destroy(display_);
    display_ = nullptr;
  }

 private:
  QTemporaryDir runtime_;
  ScopedVariable runtime_variable_;
  std::optional<ScopedVariable> display_variable_;
  wl_display* display_ = nullptr;
  std::thread thread_;
};

QImage filled_picture(QRgb color) {
  QImage picture(64, 48, QImage::Format_RGB32);
  picture.fill(color);
  return picture;
}

TEST(WaylandClipboardCompositor, GoneLeavesNoPictureAndTakesNoNewOne) {
  SmallCompositor compositor;
  ASSERT_TRUE(compositor.listening());
  std::string why;
  auto clipboard = WaylandClipboard::connect(why);
  ASSERT_TRUE(clipboard) << why;
  const QImage picture = filled_picture(0xff336699);
  ASSERT_TRUE(clipboard->set_picture(picture, ClipboardPicture::Finished));
  EXPECT_EQ(clipboard->picture(), picture);

  compositor.go_away();
  QCoreApplication::processEvents();  // the socket notifier may see the end of the connection
  EXPECT_FALSE(clipboard->sync());
  EXPECT_TRUE(clipboard->picture().isNull());
  EXPECT_FALSE(clipboard->set_picture(filled_picture(0xff996633), ClipboardPicture::Finished));
  EXPECT_TRUE(clipboard->picture().isNull());
  clipboard->clear();
  QCoreApplication::processEvents();
}

// A compositor that stops answering does not stop the program: the picture is given up on.
TEST(WaylandClipboardCompositor, HungIsGivenUpOn) {
  SmallCompositor compositor;
  ASSERT_TRUE(compositor.listening());
  std::string why;
  auto clipboard = WaylandClipboard::connect(why);
  ASSERT_TRUE(clipboard) << why;

  compositor.stop();
  EXPECT_FALSE(clipboard->set_picture(filled_picture(0xff336699), ClipboardPicture::Finished));
  EXPECT_TRUE(clipboard->picture().isNull());
}

TEST(WaylandClipboardCompositor, WithoutDataControlThereIsNoClipboard) {
  SmallCompositor compositor(false);
  ASSERT_TRUE(compositor.listening());
  std::string why;
  EXPECT_EQ(WaylandClipboard::connect(why), nullptr);
  EXPECT_NE(why.find("zwlr_data_control_manager_v1"), std::string::npos) << why;
}

}  // namespace
