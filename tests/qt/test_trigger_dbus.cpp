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

namespace {

#define OURS "io.github.velmorix.Velmorix,/io/github/velmorix/Velmorix,io.github.velmorix.Velmorix,Capture"

QCoreApplication& application() {
  static int argc = 1;
  static char name[] = "velmorix_qt_trigger_tests";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

// A session bus of the test's own: a dbus-daemon that ends with the object.
class PrivateBus {
 public:
  PrivateBus() {
    application();
    daemon_.setProgram(QStringLiteral("dbus-daemon"));
    daemon_.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                          QStringLiteral("--print-address=1")});
    daemon_.start();
    if (!daemon_.waitForStarted()) return;
    while (!daemon_.canReadLine() && daemon_.state() == QProcess::Running) daemon_.waitForReadyRead(-1);
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
  }
  ~PrivateBus() {
    for (const QString& name : names_) QDBusConnection::disconnectFromBus(name);
    daemon_.kill();
    daemon_.waitForFinished(-1);
  }
  bool running() const { return !address_.isEmpty(); }
  // A new connection to the bus: each stands for another program.
  QDBusConnection connect() {
    const QString name = QStringLiteral("velmorix-test-%1").arg(++count_);
    names_ << name;
    return QDBusConnection::connectToBus(address_, name);
  }

 private:
  QProcess daemon_;
  QString address_;
  QStringList names_;
  int count_ = 0;
};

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
  PrivateBus bus;
  ASSERT_TRUE(bus.running());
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
  PrivateBus bus;
  ASSERT_TRUE(bus.running());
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
  PrivateBus bus;
  ASSERT_TRUE(bus.running());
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
  PrivateBus bus;
  ASSERT_TRUE(bus.running());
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
  PrivateBus bus;
  ASSERT_TRUE(bus.running());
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
  PrivateBus bus;
  ASSERT_TRUE(bus.running());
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
