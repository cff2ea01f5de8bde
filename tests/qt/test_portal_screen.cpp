// The screen through the desktop's portals, against a fake portal on a private bus: the
// ScreenCast portal's session (granted, declined, failing, silent, missing, its restore token
// kept and used again) and the Screenshot portal's picture file (read and deleted; a link under
// its name neither followed nor removed).
#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "FakeScreenPortal.h"
#include "platform/qt/portal/PortalMessages.h"
#include "platform/qt/portal/ScreenCastPortal.h"
#include "platform/qt/portal/ScreenshotPortal.h"
#include "platform/qt/portal/UserConfigFile.h"

namespace {

// A config folder of the test's own (XDG_CONFIG_HOME), where the restore token is kept.
class PortalTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) old_ = old;
    setenv("XDG_CONFIG_HOME", home_.path().toUtf8().constData(), 1);
  }
  void TearDown() override {
    if (old_)
      setenv("XDG_CONFIG_HOME", old_->c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
  }
  std::optional<std::string> stored_token() { return read_user_config_file(ScreenCastPortal::kRestoreTokenFile); }

  QTemporaryDir home_;
  std::optional<std::string> old_;
};

// Short waits for the Response where the fake never sends one.
constexpr PortalTimeouts kTestTimeouts{5000, 5000, 300};

struct ScreenCastCase {
  const char* name;
  FakeScreenPortal::Setup setup;
  const char* why;  // null: the streams are there
};

void PrintTo(const ScreenCastCase& c, std::ostream* out) { *out << c.name; }

FakeScreenPortal::Setup start_as(int start) {
  FakeScreenPortal::Setup setup;
  setup.start = start;
  return setup;
}

class ScreenCastPortalCases : public PortalTest, public testing::WithParamInterface<ScreenCastCase> {};

TEST_P(ScreenCastPortalCases, EndsWithStreamsOrWithWhatToDo) {
  const ScreenCastCase& c = GetParam();
  START_PRIVATE_BUS(bus);
  ScreenPortalOnBus portal(bus, c.setup);
  std::optional<ScreenCastPortal> cast;
  cast.emplace(bus.connect(), kTestTimeouts);
  const bool opened = cast->open();
  EXPECT_EQ(opened, c.why == nullptr);
  if (!c.why) {
    EXPECT_TRUE(cast->why().empty());
    ASSERT_EQ(cast->streams().size(), 2);
    EXPECT_EQ(cast->streams()[0].node_id, 44u);
    EXPECT_EQ(cast->streams()[0].size, QSize(1280, 1024));
    EXPECT_EQ(cast->streams()[1].position, QPoint(1280, 0));
    // The descriptor is the portal's PipeWire connection: what the portal wrote comes out of it.
    ASSERT_TRUE(cast->pipewire_fd().isValid());
    char mark[sizeof kPipeWireMark] = {};
    EXPECT_EQ(::read(cast->pipewire_fd().fileDescriptor(), mark, sizeof mark), ssize_t(sizeof mark));
    EXPECT_STREQ(mark, kPipeWireMark);
  } else {
    EXPECT_EQ(cast->why(), c.why);
    EXPECT_TRUE(cast->streams().isEmpty());
    EXPECT_FALSE(cast->pipewire_fd().isValid());
  }
  const bool session_made =
      portal.fake().calls().contains(QStringLiteral("org.freedesktop.portal.ScreenCast.CreateSession"));
  cast.reset();
  // A session made is closed with the object, whatever came of it.
  QDBusConnection client = bus.connect();  // a call through the bus: the Close has reached the fake
  client.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"),
                                             QStringLiteral("/org/freedesktop/portal/desktop"),
                                             QStringLiteral("org.velmorix.Test"), QStringLiteral("Ping")));
  const QStringList calls = portal.fake().calls();
  const bool closed = std::any_of(calls.begin(), calls.end(), [](const QString& call) {
    return call.startsWith(
        QLatin1String("org.freedesktop.portal.Session.Close /org/freedesktop/portal/desktop/session/"));
  });
  EXPECT_EQ(closed, session_made);
  if (c.setup.start == -2) {
    EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [](const QString& call) {
      return call.startsWith(
          QLatin1String("org.freedesktop.portal.Request.Close /org/freedesktop/portal/desktop/request/"));
    })) << "a request left without an answer is closed";
  }
}

FakeScreenPortal::Setup without_screen_cast() {
  FakeScreenPortal::Setup setup;
  setup.screen_cast = false;
  return setup;
}
FakeScreenPortal::Setup cursor_modes(uint modes) {
  FakeScreenPortal::Setup setup;
  setup.cursor_modes = modes;
  return setup;
}

INSTANTIATE_TEST_SUITE_P(
    Portal, ScreenCastPortalCases,
    testing::Values(ScreenCastCase{"granted", start_as(0), nullptr},
                    ScreenCastCase{"declined", start_as(1), portal::kScreenCastDeclinedMessage},
                    ScreenCastCase{"failed", start_as(2), portal::kScreenCastFailedMessage},
                    ScreenCastCase{"error", start_as(-1), portal::kScreenCastFailedMessage},
                    ScreenCastCase{"silent", start_as(-2), portal::kScreenCastNoAnswerMessage},
                    ScreenCastCase{"no_screen_cast", without_screen_cast(), portal::kScreenCastMissingMessage},
                    ScreenCastCase{"no_cursor_metadata", cursor_modes(3), portal::kScreenCastNoCursorMessage}),
    [](const testing::TestParamInfo<ScreenCastCase>& info) { return std::string(info.param.name); });

TEST_F(PortalTest, NoPortalOnTheBus) {
  START_PRIVATE_BUS(bus);
  ScreenCastPortal cast(bus.connect(), kTestTimeouts);
  EXPECT_FALSE(cast.open());
  EXPECT_EQ(cast.why(), portal::kScreenCastMissingMessage) << cast.detail().toStdString();
  const PortalScreenshot shot = take_portal_screenshot(bus.connect(), kTestTimeouts);
  EXPECT_TRUE(shot.picture.isNull());
  EXPECT_EQ(shot.why, portal::kScreenshotMissingMessage);
}

// The grant the first run got is kept (readable by the user only) and sent at the next run,
// which keeps the new one the portal gives.
TEST_F(PortalTest, RestoreTokenKeptAndUsedAgain) {
  START_PRIVATE_BUS(bus);
  {
    ScreenPortalOnBus portal(bus, {});
    ScreenCastPortal cast(bus.connect(), kTestTimeouts);
    ASSERT_TRUE(cast.open());
    const QVariantMap sources = portal.fake().sources();
    EXPECT_EQ(sources.value(QStringLiteral("types")).toUInt(), 1u);
    EXPECT_EQ(sources.value(QStringLiteral("cursor_mode")).toUInt(), 4u);
    EXPECT_EQ(sources.value(QStringLiteral("persist_mode")).toUInt(), 2u);
    EXPECT_FALSE(sources.contains(QStringLiteral("restore_token")));
    // The application id is registered before any other call.
    EXPECT_EQ(portal.fake().calls().value(0), QStringLiteral("org.freedesktop.host.portal.Registry.Register"));
  }
  EXPECT_EQ(stored_token(), "granted-1");
  struct stat status {};
  ASSERT_EQ(::stat((user_config_folder() + "/" + ScreenCastPortal::kRestoreTokenFile).c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  {
    FakeScreenPortal::Setup second;
    second.issued_token = QStringLiteral("granted-2");
    ScreenPortalOnBus portal(bus, second);
    ScreenCastPortal cast(bus.connect(), kTestTimeouts);
    ASSERT_TRUE(cast.open());
    EXPECT_EQ(portal.fake().sources().value(QStringLiteral("restore_token")).toString(), QStringLiteral("granted-1"));
  }
  EXPECT_EQ(stored_token(), "granted-2");
}

TEST_F(PortalTest, RestoreTokenOnlyWhereThePortalKeepsGrants) {
  START_PRIVATE_BUS(bus);
  ASSERT_TRUE(save_user_config_file(ScreenCastPortal::kRestoreTokenFile, "granted-0"));
  struct Case {
    const char* name;
    uint version;
    const char* stored;
    bool sent;
  };
  const Case cases[] = {
      {"version 3 keeps no grant", 3, "granted-0", false},
      {"a token with a line break is not sent", 5, "granted-0\nX", false},
      {"version 4 keeps grants", 4, "granted-0", true},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(save_user_config_file(ScreenCastPortal::kRestoreTokenFile, c.stored));
    FakeScreenPortal::Setup setup;
    setup.version = c.version;
    ScreenPortalOnBus portal(bus, setup);
    ScreenCastPortal cast(bus.connect(), kTestTimeouts);
    ASSERT_TRUE(cast.open()) << c.name;
    const QVariantMap sources = portal.fake().sources();
    EXPECT_EQ(sources.contains(QStringLiteral("restore_token")), c.sent) << c.name;
    EXPECT_EQ(sources.contains(QStringLiteral("persist_mode")), c.version >= 4) << c.name;
  }
}

// ---- The Screenshot portal ----

struct ScreenshotCase {
  const char* name;
  int response;
  const char* why;  // null: the picture
};

TEST_F(PortalTest, ScreenshotPictureReadAndItsFileDeleted) {
  START_PRIVATE_BUS(bus);
  const QString file = home_.filePath(QStringLiteral("Screenshot.png"));
  const ScreenshotCase cases[] = {
      {"granted", 0, nullptr},
      {"declined", 1, portal::kScreenshotDeclinedMessage},
      {"failed", 2, portal::kScreenshotFailedMessage},
      {"error", -1, portal::kScreenshotFailedMessage},
      {"silent", -2, portal::kScreenshotNoAnswerMessage},
  };
  for (const ScreenshotCase& c : cases) {
    QImage written(64, 48, QImage::Format_RGB32);
    written.fill(Qt::magenta);
    ASSERT_TRUE(written.save(file));
    FakeScreenPortal::Setup setup;
    setup.screenshot = c.response;
    setup.screenshot_uri = QUrl::fromLocalFile(file).toString();
    ScreenPortalOnBus portal(bus, setup);
    const PortalScreenshot shot = take_portal_screenshot(bus.connect(), kTestTimeouts);
    EXPECT_TRUE(
        portal.fake().calls().contains(QStringLiteral("org.freedesktop.portal.Screenshot.Screenshot not interactive")))
        << c.name;
    if (!c.why) {
      EXPECT_TRUE(shot.why.empty()) << c.name;
      EXPECT_EQ(shot.picture.size(), QSize(64, 48)) << c.name;
      EXPECT_EQ(shot.picture.pixel(10, 10), QColor(Qt::magenta).rgb()) << c.name;
      EXPECT_FALSE(QFile::exists(file)) << c.name;
    } else {
      EXPECT_EQ(shot.why, c.why) << c.name;
      EXPECT_TRUE(shot.picture.isNull()) << c.name;
      EXPECT_TRUE(QFile::exists(file)) << c.name << ": a file the portal did not name is left alone";
    }
  }
}

// Only a regular local file that the portal named is read and deleted.
TEST_F(PortalTest, ScreenshotFileMustBeARegularLocalFile) {
  const QString picture = home_.filePath(QStringLiteral("real.png"));
  QImage written(8, 8, QImage::Format_RGB32);
  written.fill(Qt::cyan);
  ASSERT_TRUE(written.save(picture));
  const QString link = home_.filePath(QStringLiteral("link.png"));
  ASSERT_TRUE(QFile::link(picture, link));
  const QString folder = home_.filePath(QStringLiteral("folder.png"));
  ASSERT_TRUE(QDir().mkdir(folder));
  const QString fifo = home_.filePath(QStringLiteral("fifo.png"));
  ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
  struct Case {
    const char* name;
    QString uri;
    QString stays;  // the name that must still be there afterwards
  };
  const Case cases[] = {
      {"a link", QUrl::fromLocalFile(link).toString(), link},
      {"a folder", QUrl::fromLocalFile(folder).toString(), folder},
      {"a FIFO", QUrl::fromLocalFile(fifo).toString(), fifo},
      {"another host", QStringLiteral("file://elsewhere") + picture, picture},
      {"not a file URI", QStringLiteral("https://example.org/x.png"), picture},
      {"missing", QUrl::fromLocalFile(home_.filePath(QStringLiteral("gone.png"))).toString(), picture},
  };
  for (const Case& c : cases) {
    QString detail;
    EXPECT_TRUE(take_portal_file(c.uri, detail).isEmpty()) << c.name;
    EXPECT_FALSE(detail.isEmpty()) << c.name;
    EXPECT_TRUE(QFileInfo::exists(c.stays) || QFileInfo(c.stays).isSymLink()) << c.name;
    EXPECT_TRUE(QFile::exists(picture)) << c.name << ": the link's target stays";
  }
  QString detail;
  EXPECT_FALSE(take_portal_file(QUrl::fromLocalFile(picture).toString(), detail).isEmpty());
  EXPECT_FALSE(QFile::exists(picture));
}

}  // namespace
