// mutter's D-Bus parts on a session bus of the test's own, against a fake mutter on another
// connection and thread: the screen cast's version check, session, recordings, start and the
// nodes announced after it (or never), its refusals; DisplayConfig's monitors; and the grab
// ending with the reason when PipeWire gives nothing.
#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QThread>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

#include "platform/qt/mutter/DisplayConfig.h"
#include "platform/qt/mutter/MutterScreen.h"
#include "platform/qt/mutter/MutterScreenCast.h"
#include "platform/qt/mutter/PipeWireFrames.h"

#include "tests/qt/PrivateBus.h"

// DisplayConfig's GetCurrentState reply, as the fake sends it.
struct FakeMode {
  QString id;
  int width = 0, height = 0;
  double refresh = 60, preferred_scale = 1;
  QList<double> scales{1.0};
  QVariantMap properties;
};
struct FakeMonitorName {
  QString connector, vendor = QStringLiteral("V"), product = QStringLiteral("P"), serial = QStringLiteral("S");
};
struct FakeMonitor {
  FakeMonitorName name;
  QList<FakeMode> modes;
  QVariantMap properties;
};
struct FakeLogicalMonitor {
  int x = 0, y = 0;
  double scale = 1;
  uint transform = 0;
  bool primary = false;
  QList<FakeMonitorName> monitors;
  QVariantMap properties;
};
Q_DECLARE_METATYPE(FakeMode)
Q_DECLARE_METATYPE(FakeMonitorName)
Q_DECLARE_METATYPE(FakeMonitor)
Q_DECLARE_METATYPE(FakeLogicalMonitor)

QDBusArgument& operator<<(QDBusArgument& out, const FakeMode& mode) {
  out.beginStructure();
  out << mode.id << mode.width << mode.height << mode.refresh << mode.preferred_scale << mode.scales << mode.properties;
  out.endStructure();
  return out;
}
const QDBusArgument& operator>>(const QDBusArgument& in, FakeMode&) { return in; }
QDBusArgument& operator<<(QDBusArgument& out, const FakeMonitorName& name) {
  out.beginStructure();
  out << name.connector << name.vendor << name.product << name.serial;
  out.endStructure();
  return out;
}
const QDBusArgument& operator>>(const QDBusArgument& in, FakeMonitorName&) { return in; }
QDBusArgument& operator<<(QDBusArgument& out, const FakeMonitor& monitor) {
  out.beginStructure();
  out << monitor.name << monitor.modes << monitor.properties;
  out.endStructure();
  return out;
}
const QDBusArgument& operator>>(const QDBusArgument& in, FakeMonitor&) { return in; }
QDBusArgument& operator<<(QDBusArgument& out, const FakeLogicalMonitor& monitor) {
  out.beginStructure();
  out << monitor.x << monitor.y << monitor.scale << monitor.transform << monitor.primary << monitor.monitors
      << monitor.properties;
  out.endStructure();
  return out;
}
const QDBusArgument& operator>>(const QDBusArgument& in, FakeLogicalMonitor&) { return in; }

namespace {

// What the fake mutter does.
enum class Behaviour {
  Works,              // every call answered, each stream's node announced after Start
  NoAnnouncement,     // Start answered, no node ever announced
  StartUnanswered,    // Start never answered
  RefusesSession,     // CreateSession answered with an error
  RefusesRecording,   // RecordMonitor answered with an error
};

class FakeMutter : public QDBusVirtualObject {
 public:
  QVariant version = 4;
  Behaviour behaviour = Behaviour::Works;
  QString layout_signature_override;  // a GetCurrentState reply of another shape when set

  struct Recording {
    QString connector;
    QVariantMap properties;
  };
  std::vector<Recording> recordings() {
    std::lock_guard lock(mutex_);
    return recordings_;
  }
  QStringList members() {
    std::lock_guard lock(mutex_);
    return members_;
  }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    const QString member = message.member();
    {
      std::lock_guard lock(mutex_);
      members_ << member;
    }
    const QString session = QStringLiteral("/org/gnome/Mutter/ScreenCast/Session/u1");
    if (member == QLatin1String("Get")) {
      connection.send(message.createReply(QVariant::fromValue(QDBusVariant(version))));
    } else if (member == QLatin1String("CreateSession")) {
      if (behaviour == Behaviour::RefusesSession)
        connection.send(message.createErrorReply(QDBusError::AccessDenied, QStringLiteral("no")));
      else
        connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(session))));
    } else if (member == QLatin1String("RecordMonitor")) {
      if (behaviour == Behaviour::RefusesRecording) {
        connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.Failed"),
                                                 QStringLiteral("Unknown monitor")));
        return true;
      }
      std::lock_guard lock(mutex_);
      recordings_.push_back({message.arguments().value(0).toString(),
                             qdbus_cast<QVariantMap>(message.arguments().value(1))});
      connection.send(message.createReply(QVariant::fromValue(
          QDBusObjectPath(QStringLiteral("/org/gnome/Mutter/ScreenCast/Stream/u%1").arg(recordings_.size())))));
    } else if (member == QLatin1String("Start")) {
      if (behaviour == Behaviour::StartUnanswered) return true;
      connection.send(message.createReply());
      if (behaviour != Behaviour::Works) return true;
      const std::size_t count = recordings().size();
      for (std::size_t index = 1; index <= count; ++index) {
        QDBusMessage added = QDBusMessage::createSignal(QStringLiteral("/org/gnome/Mutter/ScreenCast/Stream/u%1").arg(index),
                                                        QStringLiteral("org.gnome.Mutter.ScreenCast.Stream"),
                                                        QStringLiteral("PipeWireStreamAdded"));
        added << uint(40 + index);
        connection.send(added);
      }
    } else if (member == QLatin1String("Stop")) {
      connection.send(message.createReply());
    } else if (member == QLatin1String("GetCurrentState")) {
      connection.send(display_state(message));
    } else {
      connection.send(message.createErrorReply(QDBusError::UnknownMethod, member));
    }
    return true;
  }

  QString introspect(const QString&) const override { return {}; }

 private:
  // Two monitors in the logical layout: a laptop panel at scale 2 with two modes (the first
  // current) and a monitor right of it.
  QDBusMessage display_state(const QDBusMessage& message) {
    if (!layout_signature_override.isEmpty()) return message.createReply(layout_signature_override);
    FakeMode old_mode{QStringLiteral("a"), 1920, 1200, 60, 1, {1.0}, {}};
    FakeMode current_mode{QStringLiteral("b"), 2560, 1600, 60, 2, {1.0, 2.0}, {{QStringLiteral("is-current"), true}}};
    FakeMode other{QStringLiteral("c"), 1920, 1080, 60, 1, {1.0}, {{QStringLiteral("is-current"), true}}};
    const FakeMonitorName panel{QStringLiteral("eDP-1")}, right{QStringLiteral("DP-1")};
    QList<FakeMonitor> monitors{{panel, {current_mode, old_mode}, {}}, {right, {other}, {}}};
    QList<FakeLogicalMonitor> logical{{0, 0, 2.0, 0, true, {panel}, {}}, {1280, 0, 1.0, 0, false, {right}, {}}};
    QVariantMap properties{{QStringLiteral("layout-mode"), uint(1)}};
    QDBusMessage reply = message.createReply();
    reply << uint(7) << QVariant::fromValue(monitors) << QVariant::fromValue(logical) << properties;
    return reply;
  }

  std::mutex mutex_;
  std::vector<Recording> recordings_;
  QStringList members_;
};

// The fake mutter on its connection, its calls handled on a thread of its own.
class MutterOnBus {
 public:
  explicit MutterOnBus(PrivateBus& bus) : connection_(bus.connect()) {
    static const bool registered = [] {
      qDBusRegisterMetaType<FakeMode>();
      qDBusRegisterMetaType<FakeMonitorName>();
      qDBusRegisterMetaType<FakeMonitor>();
      qDBusRegisterMetaType<FakeLogicalMonitor>();
      qDBusRegisterMetaType<QList<FakeMode>>();
      qDBusRegisterMetaType<QList<FakeMonitorName>>();
      qDBusRegisterMetaType<QList<FakeMonitor>>();
      qDBusRegisterMetaType<QList<FakeLogicalMonitor>>();
      qDBusRegisterMetaType<QList<double>>();
      return true;
    }();
    (void)registered;
    thread_.start();
    fake_.moveToThread(&thread_);
    connection_.registerService(QLatin1String(MutterScreenCast::kService));
    connection_.registerService(QStringLiteral("org.gnome.Mutter.DisplayConfig"));
    QMetaObject::invokeMethod(
        &fake_, [this] { connection_.registerVirtualObject(QStringLiteral("/"), &fake_, QDBusConnection::SubPath); },
        Qt::BlockingQueuedConnection);
  }
  ~MutterOnBus() {
    QMetaObject::invokeMethod(
        &fake_, [this] { connection_.unregisterObject(QStringLiteral("/"), QDBusConnection::UnregisterTree); },
        Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
  }
  FakeMutter* operator->() { return &fake_; }

 private:
  QDBusConnection connection_;
  QThread thread_;
  FakeMutter fake_;
};

// The program's connection, as it is once the program's event loop has run.
QDBusConnection program_connection(PrivateBus& bus) {
  QDBusConnection connection = bus.connect();
  QCoreApplication::processEvents();
  return connection;
}

// ---- the screen cast's handshake ----

struct StartCase {
  const char* name;
  QVariant version;
  Behaviour behaviour;
  bool mutter_on_bus;
  MutterScreenCast::Outcome outcome;
  const char* failure_contains;  // nullptr: no failure
  bool creates_session;
  bool stops;  // a session that was made is ended
};

const StartCase kStarts[] = {
    {"version 4: two monitors, two nodes", 4, Behaviour::Works, true, MutterScreenCast::Outcome::Started, nullptr, true,
     false},
    {"version 1 has no cursor modes", 1, Behaviour::Works, true, MutterScreenCast::Outcome::Missing,
     "org.gnome.Mutter.ScreenCast", false, false},
    {"a version of another type", QStringLiteral("4"), Behaviour::Works, true, MutterScreenCast::Outcome::Missing,
     "org.gnome.Mutter.ScreenCast", false, false},
    {"no mutter on the bus", 4, Behaviour::Works, false, MutterScreenCast::Outcome::Missing,
     "org.gnome.Mutter.ScreenCast", false, false},
    {"the session refused", 4, Behaviour::RefusesSession, true, MutterScreenCast::Outcome::Refused, "断りました", true,
     false},
    {"a recording refused", 4, Behaviour::RefusesRecording, true, MutterScreenCast::Outcome::Refused, "断りました",
     true, true},
    {"no node announced in time", 4, Behaviour::NoAnnouncement, true, MutterScreenCast::Outcome::Silent, "数秒待っても",
     true, true},
    {"Start never answered", 4, Behaviour::StartUnanswered, true, MutterScreenCast::Outcome::Silent, "数秒待っても",
     true, true},
};

class ScreenCastStart : public testing::TestWithParam<StartCase> {};

TEST_P(ScreenCastStart, NodesOrTheReasonWhyNot) {
  const StartCase& c = GetParam();
  PrivateBus bus;
  ASSERT_TRUE(bus.running());
  std::optional<MutterOnBus> mutter;
  if (c.mutter_on_bus) {
    mutter.emplace(bus);
    (*mutter)->version = c.version;
    (*mutter)->behaviour = c.behaviour;
  }
  MutterScreenCast screen_cast(program_connection(bus), 500);
  std::vector<std::uint32_t> nodes;

  EXPECT_EQ(screen_cast.start({"eDP-1", "DP-1"}, nodes), c.outcome);

  if (c.failure_contains) {
    EXPECT_NE(screen_cast.failure().find(c.failure_contains), std::string::npos) << screen_cast.failure();
    EXPECT_TRUE(nodes.empty());
  } else {
    EXPECT_EQ(screen_cast.failure(), "");
    EXPECT_EQ(nodes, (std::vector<std::uint32_t>{41, 42}));
  }
  if (!mutter) return;
  // A failed start ends its session itself; a started one ends with stop(). mutter's answer to
  // Stop is not waited for: the fake is given a moment to see it.
  if (c.outcome == MutterScreenCast::Outcome::Started) screen_cast.stop();
  QThread::msleep(100);
  const QStringList members = (*mutter)->members();
  EXPECT_EQ(members.contains(QStringLiteral("CreateSession")), c.creates_session);
  EXPECT_FALSE(members.contains(QStringLiteral("RecordArea")));
  EXPECT_EQ(members.contains(QStringLiteral("Stop")), c.stops || c.outcome == MutterScreenCast::Outcome::Started);
  if (c.outcome == MutterScreenCast::Outcome::Started) {
    const auto recordings = (*mutter)->recordings();
    ASSERT_EQ(recordings.size(), 2u);
    EXPECT_EQ(recordings[0].connector, QStringLiteral("eDP-1"));
    EXPECT_EQ(recordings[1].connector, QStringLiteral("DP-1"));
    for (const auto& recording : recordings)
      EXPECT_EQ(recording.properties.value(QStringLiteral("cursor-mode")), QVariant(uint(2)));  // metadata
  }
}

INSTANTIATE_TEST_SUITE_P(Mutter, ScreenCastStart, testing::ValuesIn(kStarts),
                         [](const testing::TestParamInfo<StartCase>& info) {
                           std::string name;
                           for (const char* c = info.param.name; *c; ++c)
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return name;
                         });

// ---- DisplayConfig ----

TEST(DisplayConfig, MonitorsWithTheirCurrentModesAndPlaces) {
  PrivateBus bus;
  ASSERT_TRUE(bus.running());
  MutterOnBus mutter(bus);
  std::string failure;
  const std::optional<DisplayFacts> facts = read_display_facts(program_connection(bus), 2000, failure);
  ASSERT_TRUE(facts) << failure;
  EXPECT_TRUE(facts->logical_layout);
  ASSERT_EQ(facts->monitors.size(), 2u);
  EXPECT_EQ(facts->monitors[0].scale, 2.0);
  ASSERT_EQ(facts->monitors[0].outputs.size(), 1u);
  EXPECT_EQ(facts->monitors[0].outputs[0].connector, "eDP-1");
  EXPECT_EQ(facts->monitors[0].outputs[0].width, 2560);  // the current mode, not the first
  EXPECT_EQ(facts->monitors[0].outputs[0].height, 1600);
  EXPECT_EQ(facts->monitors[1].x, 1280);
  EXPECT_EQ(facts->monitors[1].outputs[0].connector, "DP-1");
  EXPECT_EQ(facts->monitors[1].outputs[0].width, 1920);
}

TEST(DisplayConfig, AReplyOfAnotherShapeOrNoneIsAFailure) {
  PrivateBus bus;
  ASSERT_TRUE(bus.running());
  {
    MutterOnBus mutter(bus);
    mutter->layout_signature_override = QStringLiteral("something else");
    std::string failure;
    EXPECT_FALSE(read_display_facts(program_connection(bus), 2000, failure));
    EXPECT_NE(failure.find("DisplayConfig"), std::string::npos) << failure;
  }
  std::string failure;
  EXPECT_FALSE(read_display_facts(program_connection(bus), 2000, failure));
  EXPECT_NE(failure.find("DisplayConfig"), std::string::npos) << failure;
}

// ---- PipeWire that gives nothing ----

// The user's daemon looked for under a name that nothing listens on.
class NoPipeWireDaemon {
 public:
  NoPipeWireDaemon() {
    const char* old = std::getenv("PIPEWIRE_REMOTE");
    if (old) old_ = old;
    had_ = old != nullptr;
    ::setenv("PIPEWIRE_REMOTE", "velmorix-test-no-such-pipewire", 1);
  }
  ~NoPipeWireDaemon() {
    if (had_)
      ::setenv("PIPEWIRE_REMOTE", old_.c_str(), 1);
    else
      ::unsetenv("PIPEWIRE_REMOTE");
  }

 private:
  std::string old_;
  bool had_ = false;
};

TEST(PipeWireFrames, NoFrameFromConnectionsThatGiveNothing) {
  struct Case {
    const char* name;
    enum { NoDaemon, SilentPeer, ClosedPeer } connection;
    const char* failure;
  };
  const Case cases[] = {
      {"no daemon", Case::NoDaemon, kPipeWireMissingMessage},
      {"a handed-over connection that never answers", Case::SilentPeer, kPipeWireNoFrameMessage},
      {"a handed-over connection closed at the other end", Case::ClosedPeer, kPipeWireMissingMessage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NoPipeWireDaemon no_daemon;
    PipeWireConnection connection;
    int peer = -1;
    if (c.connection != Case::NoDaemon) {
      int ends[2];
      ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
      connection.fd = ends[0];
      peer = ends[1];
      if (c.connection == Case::ClosedPeer) {
        ::close(peer);
        peer = -1;
      }
    }
    int frames = 0;
    std::string failure;
    EXPECT_FALSE(read_stream_frames(connection, {42}, 300,
                                    [&](std::size_t, const FrameView&, const std::optional<StreamCursor>&) {
                                      ++frames;
                                      return true;
                                    },
                                    failure));
    EXPECT_EQ(failure, c.failure);
    EXPECT_EQ(frames, 0);
    if (peer >= 0) ::close(peer);
  }
}

TEST(MutterScreen, WithoutPipeWireTheGrabFailsSaysWhyAndEndsTheSession) {
  PrivateBus bus;
  ASSERT_TRUE(bus.running());
  MutterOnBus mutter(bus);
  NoPipeWireDaemon no_daemon;
  MutterScreen screen(program_connection(bus), 500);
  TBitmap picture;

  EXPECT_EQ(screen.grab(picture), MutterScreen::Outcome::Failed);

  EXPECT_EQ(screen.failure(), kPipeWireMissingMessage);
  EXPECT_FALSE(screen.pointer());
  QThread::msleep(100);
  EXPECT_TRUE(mutter->members().contains(QStringLiteral("Stop")));
  EXPECT_EQ(mutter->recordings().size(), 2u);  // both monitors of the fake's layout
}

TEST(MutterScreen, WithoutMuttersScreenCastTheGrabSaysTheInterfaceIsMissing) {
  // Missing and Refused let another way (the portals) take over; silence does not.
  struct Case {
    const char* name;
    bool mutter_on_bus;
    int version;
    Behaviour behaviour;
    MutterScreen::Outcome outcome;
  };
  const Case cases[] = {
      {"no mutter at all", false, 4, Behaviour::Works, MutterScreen::Outcome::Missing},
      {"a screen cast too old", true, 1, Behaviour::Works, MutterScreen::Outcome::Missing},
      {"a screen cast that refuses", true, 4, Behaviour::RefusesSession, MutterScreen::Outcome::Refused},
      {"a screen cast that does not start in time", true, 4, Behaviour::NoAnnouncement, MutterScreen::Outcome::Failed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PrivateBus bus;
    ASSERT_TRUE(bus.running());
    std::optional<MutterOnBus> mutter;
    if (c.mutter_on_bus) {
      mutter.emplace(bus);
      (*mutter)->version = c.version;
      (*mutter)->behaviour = c.behaviour;
    }
    MutterScreen screen(program_connection(bus), 500);
    TBitmap picture;
    EXPECT_EQ(screen.grab(picture), c.outcome);
    EXPECT_NE(screen.failure(), "");
  }
}

}  // namespace
