// The trigger's D-Bus parts on a private session bus of the test's own (a dbus-daemon started
// for it): Velmorix's Capture service and `velmorix --capture`, the kwinrc entry with a fake
// KWin that reads the file when it is told to reconfigure.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/qt/trigger/CaptureService.h"
#include "platform/qt/trigger/KwinrcAltEntry.h"
#include "platform/qt/trigger/ModifierOnlyAltShortcut.h"
#include "platform/qt/trigger/PortalAltShortcut.h"

#include "tests/qt/PrivateBus.h"

namespace {

#define OURS "io.github.velmorix.Velmorix,/io/github/velmorix/Velmorix,io.github.velmorix.Velmorix,Capture"



// Every test here needs a bus of its own: without dbus-daemon (Debian package dbus-daemon) it
// is skipped, saying so; a dbus-daemon that is there and does not start is a failure.
#define START_PRIVATE_BUS(bus)                                                              \
  if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())              \
    GTEST_SKIP() << "dbus-daemon is not installed (Debian package dbus-daemon)";            \
  PrivateBus bus;                                                                           \
  ASSERT_TRUE(bus.running()) << "dbus-daemon did not start"

// Runs `work` on another thread while this thread's event loop runs, so that a blocking D-Bus
// call made there can be answered by an object of this thread.
template <typename Work>
auto while_events_run(Work work) {
  std::atomic<bool> done = false;
  decltype(work()) result{};
  std::thread thread([&] {
    result = work();
    done = true;
  });
  while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
  thread.join();
  QCoreApplication::processEvents();
  return result;
}

// ---- Capture and `velmorix --capture` ----

struct CaptureCase {
  const char* name;
  bool service_runs;
  int status;
  std::string message;
  int captures;
};

class CaptureRequest : public testing::TestWithParam<CaptureCase> {};

TEST_P(CaptureRequest, ReachesTheRunningProgramOrSaysNoneRuns) {
  const CaptureCase& c = GetParam();
  START_PRIVATE_BUS(bus);
  int captures = 0;
  std::unique_ptr<CaptureService> service;
  if (c.service_runs) {
    service = std::make_unique<CaptureService>(bus.connect(), [&] { ++captures; });
    EXPECT_TRUE(service->owns_name());
    EXPECT_EQ(service->why(), "");
  }
  QDBusConnection client = bus.connect();
  std::string message;
  const int status = while_events_run([&] { return request_capture(client, message); });
  EXPECT_EQ(status, c.status);
  EXPECT_EQ(message, c.message);
  EXPECT_EQ(captures, c.captures);
}

void PrintTo(const CaptureCase& c, std::ostream* out) { *out << c.name; }

INSTANTIATE_TEST_SUITE_P(
    Running, CaptureRequest,
    testing::Values(CaptureCase{"none", false, 1, "velmorix: no running Velmorix to capture (start Velmorix first).", 0},
                    CaptureCase{"one", true, 0, "", 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CaptureService, ASecondProgramSaysTheFirstHasTheNameAndCallsReachTheFirst) {
  START_PRIVATE_BUS(bus);
  int first_captures = 0, second_captures = 0;
  CaptureService first(bus.connect(), [&] { ++first_captures; });
  CaptureService second(bus.connect(), [&] { ++second_captures; });
  EXPECT_TRUE(first.owns_name());
  EXPECT_FALSE(second.owns_name());
  EXPECT_NE(second.why().find("別の Velmorix"), std::string::npos);
  QDBusConnection client = bus.connect();
  std::string message;
  EXPECT_EQ(while_events_run([&] { return request_capture(client, message); }), 0);
  EXPECT_EQ(first_captures, 1);
  EXPECT_EQ(second_captures, 0);
}

TEST(CaptureService, EachCallIsOneCaptureAndArgumentsAreRefused) {
  START_PRIVATE_BUS(bus);
  int captures = 0;
  CaptureService service(bus.connect(), [&] { ++captures; });
  QDBusConnection client = bus.connect();
  const auto call = [&](const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(QString::fromLatin1(kVelmorixBusName),
                                                          QString::fromLatin1(kVelmorixObjectPath),
                                                          QString::fromLatin1(kVelmorixInterface), QStringLiteral("Capture"));
    message.setArguments(arguments);
    return while_events_run([&] { return client.call(message).type(); });
  };
  EXPECT_EQ(call({}), QDBusMessage::ReplyMessage);
  EXPECT_EQ(call({}), QDBusMessage::ReplyMessage);
  EXPECT_EQ(call({QStringLiteral("extra")}), QDBusMessage::ErrorMessage);
  EXPECT_EQ(captures, 2);
}

// ---- The kwinrc entry with a fake KWin ----

// KWin's /KWin object, as far as the trigger uses it: reconfigure reads the file, as KWin does,
// and notes what it found. It answers on a thread of its own, so that the trigger's blocking
// call is answered while the test's thread waits in it.
class FakeKwin : public QDBusVirtualObject {
 public:
  explicit FakeKwin(QString kwinrc) : kwinrc_(std::move(kwinrc)) {}
  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.member() != QLatin1String("reconfigure")) return false;
    std::string text;
    bool exists = false;
    QString error;
    kwinrc::read_text(kwinrc_, text, exists, error);
    {
      std::lock_guard lock(mutex_);
      seen_.push_back(kwinrc::inspect_alt_entry(text));
    }
    connection.send(message.createReply());
    return true;
  }
  std::vector<kwinrc::AltEntry> seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }

 private:
  QString kwinrc_;
  std::mutex mutex_;
  std::vector<kwinrc::AltEntry> seen_;
};

class KwinOnBus {
 public:
  KwinOnBus(PrivateBus& bus, const QString& kwinrc) : kwin_(kwinrc) {
    thread_.start();
    kwin_.moveToThread(&thread_);
    connection_ = std::make_unique<QDBusConnection>(bus.connect());
    connection_->registerVirtualObject(QStringLiteral("/KWin"), &kwin_);
    connection_->registerService(QStringLiteral("org.kde.KWin"));
  }
  ~KwinOnBus() {
    connection_->unregisterObject(QStringLiteral("/KWin"));
    thread_.quit();
    thread_.wait();
  }
  std::vector<kwinrc::AltEntry> seen() { return kwin_.seen(); }

 private:
  QThread thread_;
  FakeKwin kwin_;
  std::unique_ptr<QDBusConnection> connection_;
};

std::optional<std::string> read_file(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.readAll().toStdString();
}

void write_file(const QString& path, const std::string& text) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(text.data(), static_cast<qint64>(text.size()));
}

struct KwinrcCase {
  const char* name;
  std::optional<std::string> user;    // the user's kwinrc before; none: no file
  std::optional<std::string> system;  // the system's kwinrc; none: no file
  bool installs;
  // What the user's file holds while installed, when it installs.
  std::string installed;
  // What it holds after the program's end; none: no file.
  std::optional<std::string> after;
};

void PrintTo(const KwinrcCase& c, std::ostream* out) { *out << c.name; }

const KwinrcCase kKwinrcCases[] = {
    {"no file", std::nullopt, std::nullopt, true, "[ModifierOnlyShortcuts]\nAlt=" OURS "\n", std::nullopt},
    {"other groups", "# mine\n[Windows]\nX=1\n", std::nullopt, true,
     "# mine\n[Windows]\nX=1\n\n[ModifierOnlyShortcuts]\nAlt=" OURS "\n", "# mine\n[Windows]\nX=1\n"},
    {"user's Alt", "[ModifierOnlyShortcuts]\nAlt=org.kde.krunner,/App,,toggleDisplay\n", std::nullopt, false, "",
     "[ModifierOnlyShortcuts]\nAlt=org.kde.krunner,/App,,toggleDisplay\n"},
    {"user's empty Alt", "[ModifierOnlyShortcuts]\nAlt=\n", std::nullopt, false, "", "[ModifierOnlyShortcuts]\nAlt=\n"},
    {"stale entry of ours", "[General]\nA=1\n\n[ModifierOnlyShortcuts]\nAlt=" OURS "\n", std::nullopt, true,
     "[General]\nA=1\n\n[ModifierOnlyShortcuts]\nAlt=" OURS "\n", "[General]\nA=1\n"},
    {"system's Alt", std::nullopt, "[ModifierOnlyShortcuts]\nAlt=\n", false, "", std::nullopt},
    {"system's other keys", "[A]\nb=1\n", "[ModifierOnlyShortcuts]\nMeta=\n", true,
     "[A]\nb=1\n\n[ModifierOnlyShortcuts]\nAlt=" OURS "\n", "[A]\nb=1\n"},
};

class KwinrcEntry : public testing::TestWithParam<KwinrcCase> {};

TEST_P(KwinrcEntry, InstalledForTheRunAndTheUsersFileBackAfterIt) {
  const KwinrcCase& c = GetParam();
  START_PRIVATE_BUS(bus);
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString user = folder.filePath(QStringLiteral("config/kwinrc"));
  const QString system = folder.filePath(QStringLiteral("xdg/kwinrc"));
  QDir(folder.path()).mkpath(QStringLiteral("config"));
  QDir(folder.path()).mkpath(QStringLiteral("xdg"));
  if (c.user) write_file(user, *c.user);
  if (c.system) write_file(system, *c.system);
  KwinOnBus kwin(bus, user);
  {
    ModifierOnlyAltShortcut shortcut(bus.connect(), user, {system});
    EXPECT_EQ(shortcut.install(), c.installs);
    EXPECT_EQ(shortcut.installed(), c.installs);
    if (c.installs) {
      EXPECT_EQ(shortcut.why(), "");
      EXPECT_EQ(read_file(user), c.installed);
      // KWin was told, and found our entry when it read the file.
      EXPECT_EQ(kwin.seen(), std::vector<kwinrc::AltEntry>{kwinrc::AltEntry::Ours});
    } else {
      EXPECT_NE(shortcut.why().find("velmorix --capture"), std::string::npos);
      EXPECT_EQ(read_file(user), c.user);
      EXPECT_TRUE(kwin.seen().empty());
    }
  }
  // The program ended: the user's file is as it was, and KWin read it again.
  EXPECT_EQ(read_file(user), c.after);
  if (c.installs) {
    EXPECT_EQ(kwin.seen(), (std::vector<kwinrc::AltEntry>{kwinrc::AltEntry::Ours, kwinrc::AltEntry::Absent}));
  }
  EXPECT_EQ(read_file(system), c.system);
}

INSTANTIATE_TEST_SUITE_P(Files, KwinrcEntry, testing::ValuesIn(kKwinrcCases), [](const auto& info) {
  std::string name;
  for (const char* p = info.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
});

// The file keeps its permissions, a link stays a link and its target is written, and no other
// file is left in either folder.
TEST(KwinrcEntryFile, PermissionsAndLinkKeptNoFileLeftBehind) {
  START_PRIVATE_BUS(bus);
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  QDir(folder.path()).mkpath(QStringLiteral("config"));
  QDir(folder.path()).mkpath(QStringLiteral("dotfiles"));
  const QString target = folder.filePath(QStringLiteral("dotfiles/kwinrc"));
  const QString link = folder.filePath(QStringLiteral("config/kwinrc"));
  const std::string before = "[Windows]\r\nX=1\r\n";
  write_file(target, before);
  ASSERT_TRUE(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
  ASSERT_TRUE(QFile::link(target, link));
  KwinOnBus kwin(bus, link);
  {
    ModifierOnlyAltShortcut shortcut(bus.connect(), link, {});
    ASSERT_TRUE(shortcut.install());
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(read_file(target), before + "\r\n[ModifierOnlyShortcuts]\r\nAlt=" OURS "\r\n");
    EXPECT_EQ(QFile::permissions(target), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                                              QFileDevice::WriteUser);
  }
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_EQ(read_file(target), before);
  EXPECT_EQ(QDir(folder.filePath(QStringLiteral("config"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("kwinrc")});
  EXPECT_EQ(QDir(folder.filePath(QStringLiteral("dotfiles"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("kwinrc")});
}

// Without KWin on the bus nothing can be told: nothing stays installed and the file is as before.
TEST(KwinrcEntryFile, WithoutKwinNothingStays) {
  START_PRIVATE_BUS(bus);
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString user = folder.filePath(QStringLiteral("kwinrc"));
  write_file(user, "[A]\nb=1\n");
  ModifierOnlyAltShortcut shortcut(bus.connect(), user, {});
  EXPECT_FALSE(shortcut.install());
  EXPECT_FALSE(shortcut.installed());
  EXPECT_NE(shortcut.why().find("KWin"), std::string::npos);
  EXPECT_EQ(read_file(user), "[A]\nb=1\n");
}

}  // namespace

// ---- The GlobalShortcuts portal with a fake portal ----

namespace {

// The portal as Plasma 6's xdg-desktop-portal and xdg-desktop-portal-kde answer: the host
// registry, CreateSession and BindShortcuts through Request objects whose path it builds itself
// from the caller's unique name and handle_token, Activated for a shortcut. It runs on a thread
// of its own (the registry is called with a blocking call).
class FakePortal : public QDBusVirtualObject {
 public:
  struct Setup {
    bool registry = true;
    bool response_before_reply = false;  // the race the handle_token is there for
    bool session_fails = false;
    uint bind_response = 0;
    QString bound_trigger = QStringLiteral("Alt");
    // The trigger of a binding that an earlier start made, which ListShortcuts lists; empty: none.
    QString listed_trigger;
  };
  explicit FakePortal(Setup setup) : setup_(std::move(setup)) {}

  QString introspect(const QString&) const override { return {}; }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    const QString call = message.interface() + QLatin1Char('.') + message.member();
    const QVariantList arguments = message.arguments();
    if (call == QLatin1String("org.freedesktop.host.portal.Registry.Register")) {
      if (!setup_.registry) return false;
      note(call + QLatin1Char(' ') + arguments.value(0).toString());
      connection.send(message.createReply());
      return true;
    }
    if (call == QLatin1String("org.freedesktop.DBus.Properties.Get")) {
      note(call + QLatin1Char(' ') + arguments.value(0).toString());
      connection.send(message.createReply(QVariant::fromValue(QDBusVariant(uint(2)))));
      return true;
    }
    if (call == QLatin1String("org.freedesktop.portal.GlobalShortcuts.CreateSession")) {
      note(call);
      if (setup_.session_fails) {
        connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.Failed"), QStringLiteral("no")));
        return true;
      }
      const QVariantMap options = qdbus_cast<QVariantMap>(arguments.value(0));
      const QString session = path_of(QStringLiteral("session"), message.service(),
                                      options.value(QStringLiteral("session_handle_token")).toString());
      {
        std::lock_guard lock(mutex_);
        session_ = session;
      }
      answer(message, connection, options, 0, {{QStringLiteral("session_handle"), session}});
      return true;
    }
    if (call == QLatin1String("org.freedesktop.portal.GlobalShortcuts.ListShortcuts")) {
      const QString session = qdbus_cast<QDBusObjectPath>(arguments.value(0)).path();
      note(call + QLatin1Char(' ') + session);
      portal::Shortcuts listed;
      if (!setup_.listed_trigger.isEmpty())
        listed << portal::Shortcut{QStringLiteral("capture"),
                                   {{QStringLiteral("description"), QStringLiteral("earlier")},
                                    {QStringLiteral("trigger_description"), setup_.listed_trigger}}};
      answer(message, connection, qdbus_cast<QVariantMap>(arguments.value(1)), 0,
             {{QStringLiteral("shortcuts"), QVariant::fromValue(listed)}});
      return true;
    }
    if (call == QLatin1String("org.freedesktop.portal.GlobalShortcuts.BindShortcuts")) {
      const QString session = qdbus_cast<QDBusObjectPath>(arguments.value(0)).path();
      const portal::Shortcuts shortcuts = qdbus_cast<portal::Shortcuts>(arguments.value(1));
      QString noted = call + QLatin1Char(' ') + session;
      for (const portal::Shortcut& shortcut : shortcuts)
        noted += QStringLiteral(" %1{%2|%3}")
                     .arg(shortcut.id, shortcut.properties.value(QStringLiteral("preferred_trigger")).toString(),
                          shortcut.properties.value(QStringLiteral("description")).toString().isEmpty()
                              ? QStringLiteral("no description")
                              : QStringLiteral("described"));
      note(noted);
      const QVariantMap options = qdbus_cast<QVariantMap>(arguments.value(3));
      portal::Shortcuts bound;
      for (const portal::Shortcut& shortcut : shortcuts)
        bound << portal::Shortcut{shortcut.id,
                                  {{QStringLiteral("description"), shortcut.properties.value(QStringLiteral("description"))},
                                   {QStringLiteral("trigger_description"), setup_.bound_trigger}}};
      answer(message, connection, options, setup_.bind_response,
             {{QStringLiteral("shortcuts"), QVariant::fromValue(bound)}});
      return true;
    }
    if (message.member() == QLatin1String("Ping")) {
      connection.send(message.createReply());
      return true;
    }
    return false;
  }

  QStringList calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  QString session() {
    std::lock_guard lock(mutex_);
    return session_;
  }

 private:
  // The portal's own way to the path: "/org/freedesktop/portal/desktop/KIND/SENDER/TOKEN",
  // SENDER the unique name without ':' and with '_' for '.'.
  static QString path_of(const QString& kind, QString sender, const QString& token) {
    sender.remove(0, 1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/") + kind + QLatin1Char('/') + sender + QLatin1Char('/') + token;
  }

  void answer(const QDBusMessage& message, const QDBusConnection& connection, const QVariantMap& options, uint response,
              const QVariantMap& results) {
    const QString request = path_of(QStringLiteral("request"), message.service(),
                                    options.value(QStringLiteral("handle_token")).toString());
    QDBusMessage signal = QDBusMessage::createTargetedSignal(message.service(), request,
                                                             QStringLiteral("org.freedesktop.portal.Request"),
                                                             QStringLiteral("Response"));
    signal << response << results;
    const QDBusMessage reply = message.createReply(QVariant::fromValue(QDBusObjectPath(request)));
    if (setup_.response_before_reply) {
      connection.send(signal);
      connection.send(reply);
    } else {
      connection.send(reply);
      connection.send(signal);
    }
  }

  void note(const QString& call) {
    std::lock_guard lock(mutex_);
    calls_ << call;
  }

  Setup setup_;
  std::mutex mutex_;
  QStringList calls_;
  QString session_;
};

class PortalOnBus {
 public:
  PortalOnBus(PrivateBus& bus, FakePortal::Setup setup) : portal_(std::move(setup)) {
    portal::register_types();
    thread_.start();
    portal_.moveToThread(&thread_);
    connection_ = std::make_unique<QDBusConnection>(bus.connect());
    connection_->registerVirtualObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal_);
    connection_->registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
  }
  ~PortalOnBus() {
    connection_->unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
    connection_->unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
    thread_.quit();
    thread_.wait();
  }
  FakePortal& fake() { return portal_; }
  // Emits the portal's signal for shortcut `id` of `session`.
  void emit_signal(const QString& name, const QString& session, const QString& id) {
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                     QStringLiteral("org.freedesktop.portal.GlobalShortcuts"), name);
    signal << QVariant::fromValue(QDBusObjectPath(session)) << id << qulonglong(1234) << QVariantMap{};
    connection_->send(signal);
  }

 private:
  QThread thread_;
  FakePortal portal_;
  std::unique_ptr<QDBusConnection> connection_;
};

// A call to the fake portal: the portal answers in order, so whatever it sent before (a Response
// after its reply, a signal) has reached `client` before this answer, and is queued here after it.
void ping_portal(QDBusConnection& client) {
  const QDBusMessage ping = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"),
                                                           QStringLiteral("/org/freedesktop/portal/desktop"),
                                                           QStringLiteral("org.velmorix.Test"), QStringLiteral("Ping"));
  client.call(ping);
  QCoreApplication::processEvents();
}

// Waits until the shortcut is bound or failed, or is stuck: no reply awaited, everything the
// portal sent handled, and yet no Response moved it on.
void run_until_settled(const PortalAltShortcut& shortcut, QDBusConnection& client) {
  using Stage = PortalAltShortcut::Stage;
  while (true) {
    const Stage stage = shortcut.stage();
    if (stage == Stage::Bound || stage == Stage::Failed) return;
    if (stage != Stage::Idle && shortcut.calls_waiting() == 0) {
      ping_portal(client);
      if (shortcut.stage() == stage && shortcut.calls_waiting() == 0) return;
      continue;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
  }
}

struct PortalCase {
  const char* name;
  FakePortal::Setup setup;
  PortalAltShortcut::Stage stage;
  std::string why_part;  // empty: no why
  bool registers;
};

void PrintTo(const PortalCase& c, std::ostream* out) { *out << c.name; }

FakePortal::Setup setup(bool registry, bool before, uint bind_response, const char* trigger, bool session_fails = false,
                        const char* listed = "") {
  FakePortal::Setup s;
  s.listed_trigger = QString::fromUtf8(listed);
  s.registry = registry;
  s.response_before_reply = before;
  s.bind_response = bind_response;
  s.bound_trigger = QString::fromUtf8(trigger);
  s.session_fails = session_fails;
  return s;
}

using Stage = PortalAltShortcut::Stage;

const PortalCase kPortalCases[] = {
    {"Alt bound", setup(true, false, 0, "Alt"), Stage::Bound, "", true},
    {"Response before the reply", setup(true, true, 0, "Alt"), Stage::Bound, "", true},
    {"no host registry", setup(false, false, 0, "Alt"), Stage::Bound, "", false},
    {"another key bound", setup(true, false, 0, "Meta+A"), Stage::Bound, "「Meta+A」", true},
    {"no key bound", setup(true, false, 0, ""), Stage::Bound, "どのキーにも割り当てられていません", true},
    {"binding cancelled", setup(true, false, 1, "Alt"), Stage::Failed, "velmorix --capture", true},
    {"no session", setup(true, false, 0, "Alt", true), Stage::Failed, "CreateSession", true},
    // A binding of an earlier start is listed and kept, not bound again (Plasma 6.3 would open
    // its shortcut settings at each binding).
    {"Alt bound at an earlier start", setup(true, false, 0, "Alt", false, "Alt"), Stage::Bound, "", true},
    {"another key chosen since", setup(true, false, 0, "Alt", false, "Ctrl+F12"), Stage::Bound, "「Ctrl+F12」", true},
};

class PortalShortcut : public testing::TestWithParam<PortalCase> {};

TEST_P(PortalShortcut, BindsAltAndEachActivatedOfOursIsOneCapture) {
  const PortalCase& c = GetParam();
  START_PRIVATE_BUS(bus);
  PortalOnBus fake(bus, c.setup);
  QDBusConnection client = bus.connect();
  int captures = 0;
  std::vector<std::string> whys;
  PortalAltShortcut shortcut(client, [&] { ++captures; }, [&](const std::string& why) { whys.push_back(why); });
  shortcut.start();
  run_until_settled(shortcut, client);
  ASSERT_EQ(shortcut.stage(), c.stage);
  if (c.why_part.empty()) {
    EXPECT_TRUE(whys.empty()) << whys.front();
  } else {
    ASSERT_EQ(whys.size(), 1u);
    EXPECT_NE(whys.front().find(c.why_part), std::string::npos) << whys.front();
  }

  // The application id first, before any other portal call; then one session, the shortcuts
  // it has already, and one binding of "capture" with Alt_L unless it was listed.
  QStringList expected;
  if (c.registers) expected << QStringLiteral("org.freedesktop.host.portal.Registry.Register io.github.velmorix.Velmorix");
  expected << QStringLiteral("org.freedesktop.portal.GlobalShortcuts.CreateSession");
  if (!c.setup.session_fails)
    expected << QStringLiteral("org.freedesktop.portal.GlobalShortcuts.ListShortcuts %1").arg(fake.fake().session());
  if (!c.setup.session_fails && c.setup.listed_trigger.isEmpty())
    expected << QStringLiteral("org.freedesktop.portal.GlobalShortcuts.BindShortcuts %1 capture{Alt_L|described}")
                    .arg(fake.fake().session());
  EXPECT_EQ(fake.fake().calls().join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());
  if (c.stage != Stage::Bound) return;

  // Our shortcut of our session: one capture each; anything else none.
  const QString session = fake.fake().session();
  const QString other_session = session + QStringLiteral("x");
  fake.emit_signal(QStringLiteral("Activated"), session, QStringLiteral("capture"));
  fake.emit_signal(QStringLiteral("Deactivated"), session, QStringLiteral("capture"));
  fake.emit_signal(QStringLiteral("Activated"), session, QStringLiteral("other"));
  fake.emit_signal(QStringLiteral("Activated"), other_session, QStringLiteral("capture"));
  fake.emit_signal(QStringLiteral("Activated"), session, QStringLiteral("capture"));
  ping_portal(client);
  EXPECT_EQ(captures, 2);
}

// The portal restarts: its name goes and comes back. The shortcut registers again and binds a
// new session, and the new portal's Activated is a capture.
TEST(PortalShortcutRestart, ANewPortalGetsANewSession) {
  START_PRIVATE_BUS(bus);
  QDBusConnection client = bus.connect();
  int captures = 0;
  std::vector<std::string> whys;
  PortalAltShortcut shortcut(client, [&] { ++captures; }, [&](const std::string& why) { whys.push_back(why); });
  auto first = std::make_unique<PortalOnBus>(bus, FakePortal::Setup{});
  shortcut.start();
  run_until_settled(shortcut, client);
  ASSERT_EQ(shortcut.stage(), PortalAltShortcut::Stage::Bound);
  const QString first_session = first->fake().session();
  first.reset();
  PortalOnBus second(bus, FakePortal::Setup{});
  // The bus told the client of the name's owners before it answers this.
  client.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.portal.Desktop"));
  QCoreApplication::processEvents();
  run_until_settled(shortcut, client);
  ASSERT_EQ(shortcut.stage(), PortalAltShortcut::Stage::Bound);
  const QString second_session = second.fake().session();
  EXPECT_EQ(second.fake().calls().join(QLatin1Char('\n')).toStdString(),
            QStringLiteral("org.freedesktop.host.portal.Registry.Register io.github.velmorix.Velmorix\n"
                           "org.freedesktop.portal.GlobalShortcuts.CreateSession\n"
                           "org.freedesktop.portal.GlobalShortcuts.ListShortcuts %1\n"
                           "org.freedesktop.portal.GlobalShortcuts.BindShortcuts %1 capture{Alt_L|described}")
                .arg(second_session)
                .toStdString());
  second.emit_signal(QStringLiteral("Activated"), second_session, QStringLiteral("capture"));
  ping_portal(client);
  EXPECT_EQ(captures, 1);
  EXPECT_TRUE(whys.empty());
  (void)first_session;
}

INSTANTIATE_TEST_SUITE_P(Portals, PortalShortcut, testing::ValuesIn(kPortalCases), [](const auto& info) {
  std::string name;
  for (const char* p = info.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
});

}  // namespace
