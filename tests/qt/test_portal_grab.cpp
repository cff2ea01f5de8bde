// The screen through the portals when mutter's own screen cast cannot give it, against a fake
// portal: the ScreenCast portal first, the Screenshot portal after it, and no second question
// to a user who turned the first one down.
#include <gtest/gtest.h>

#include "FakeScreenPortal.h"
#include "platform/qt/PortalGrab.h"
#include "platform/qt/portal/PortalMessages.h"

namespace {

constexpr PortalTimeouts kTestTimeouts{5000, 5000, 300};
const QString kScreenshotCall = QStringLiteral("org.freedesktop.portal.Screenshot.Screenshot not interactive");

class PortalGrab : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) old_ = old;
    setenv("XDG_CONFIG_HOME", home_.path().toUtf8().constData(), 1);
    // What the Screenshot portal "saved": a picture of one colour.
    QImage picture(96, 64, QImage::Format_RGB32);
    picture.fill(QColor(10, 200, 30));
    ASSERT_TRUE(picture.save(screenshot_file()));
  }
  void TearDown() override {
    if (old_)
      setenv("XDG_CONFIG_HOME", old_->c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
  }
  QString screenshot_file() const { return home_.filePath(QStringLiteral("Screenshot.png")); }
  FakeScreenPortal::Setup setup() const {
    FakeScreenPortal::Setup setup;
    setup.screenshot_uri = QUrl::fromLocalFile(screenshot_file()).toString();
    return setup;
  }

  QTemporaryDir home_;
  std::optional<std::string> old_;
};

TEST_F(PortalGrab, WithoutTheScreenCastPortalTheScreenshotPortalGivesTheScreen) {
  START_PRIVATE_BUS(bus);
  FakeScreenPortal::Setup without_screen_cast = setup();
  without_screen_cast.screen_cast = false;
  ScreenPortalOnBus portal(bus, without_screen_cast);
  TBitmap screen;
  std::optional<TPoint> pointer{TPoint{5, 5}};
  std::optional<TIcon> cursor;
  const ScreenGrab grab = grab_through_portals(bus.connect(), screen, pointer, cursor, kTestTimeouts);
  ASSERT_TRUE(grab.grabbed) << grab.failure;
  EXPECT_EQ(screen.Width(), 96);
  EXPECT_EQ(screen.Height(), 64);
  EXPECT_EQ(screen.ScanLine(10)[20] & 0xFFFFFFu, 0x0AC81Eu);
  EXPECT_FALSE(pointer) << "the Screenshot portal tells no pointer: none is made up";
  EXPECT_FALSE(QFile::exists(screenshot_file()));
}

TEST_F(PortalGrab, AUserWhoTurnedDownScreenSharingIsNotAskedForScreenshots) {
  struct Case {
    const char* name;
    int start;  // the ScreenCast Start Response (FakeScreenPortal::Setup::start)
    const char* why;
  };
  const Case cases[] = {
      {"declined", 1, portal::kScreenCastDeclinedMessage},
      {"not answered", -2, portal::kScreenCastNoAnswerMessage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    START_PRIVATE_BUS(bus);
    FakeScreenPortal::Setup turned_down = setup();
    turned_down.start = c.start;
    ScreenPortalOnBus portal(bus, turned_down);
    TBitmap screen;
    std::optional<TPoint> pointer;
    std::optional<TIcon> cursor;
    const ScreenGrab grab = grab_through_portals(bus.connect(), screen, pointer, cursor, kTestTimeouts);
    EXPECT_FALSE(grab.grabbed);
    EXPECT_EQ(grab.failure, c.why);
    EXPECT_FALSE(portal.fake().calls().contains(kScreenshotCall));
    EXPECT_TRUE(QFile::exists(screenshot_file()));
  }
}

TEST_F(PortalGrab, WhenNeitherPortalGivesTheScreenTheLastOneSaysWhy) {
  START_PRIVATE_BUS(bus);
  FakeScreenPortal::Setup neither = setup();
  neither.screen_cast = false;
  neither.screenshot = 1;  // declined
  ScreenPortalOnBus portal(bus, neither);
  TBitmap screen;
  std::optional<TPoint> pointer;
  std::optional<TIcon> cursor;
  const ScreenGrab grab = grab_through_portals(bus.connect(), screen, pointer, cursor, kTestTimeouts);
  EXPECT_FALSE(grab.grabbed);
  EXPECT_EQ(grab.failure, portal::kScreenshotDeclinedMessage);
  EXPECT_TRUE(portal.fake().calls().contains(kScreenshotCall));
}

}  // namespace
