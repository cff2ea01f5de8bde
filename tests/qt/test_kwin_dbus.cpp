// The KWin parts on a session bus of the test's own (a dbus-daemon started for it), against a
// fake KWin on another connection and thread: ScreenShot2's requests, replies and pipes, and the
// pointer script's loading, running (at KWin 5.27's and 6's object paths), reports and unloading.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/qt/kwin/KWinPointer.h"
#include "platform/qt/kwin/KWinScreenShot.h"

#include "tests/qt/PrivateBus.h"

namespace {




// One call the fake KWin took.
struct Call {
  QString path, member;
  QVariantList arguments;
  QVariantMap options;  // the a{sv} of a capture request
};

// What the fake KWin does with a capture request.
enum class Answer {
  Picture,         // describes the picture and writes all of it
  ShortPicture,    // describes it, writes half and closes its end of the pipe
  SilentPipe,      // describes it and writes nothing, the pipe kept open
  NoReply,         // answers nothing
  NotAuthorised,   // KWin's error for a program without the desktop entry
};

// KWin as the parts see it, on a connection and a thread of its own: ScreenShot2 and Scripting.
class FakeKWin : public QDBusVirtualObject {
 public:
  // KWin 5.27 runs a script at /<id>, KWin 6 at /Scripting/Script<id>.
  bool plasma6 = false;
  unsigned version = 4;
  Answer answer = Answer::Picture;
  QImage picture;  // what a capture gives
  bool refuse_scripts = false;

  std::vector<Call> calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  std::vector<Call> calls_of(const QString& member) {
    std::vector<Call> found;
    for (const Call& call : calls())
      if (call.member == member) found.push_back(call);
    return found;
  }
  QStringList loaded() {
    std::lock_guard lock(mutex_);
    return loaded_;
  }
  QString script_text() {
    std::lock_guard lock(mutex_);
    return script_text_;
  }
  ~FakeKWin() override {
    for (int fd : kept_open_) ::close(fd);
  }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    // Kept without the pipe: a kept copy of its write end would hold it open.
    Call call{message.path(), message.member(), {}, {}};
    for (const QVariant& argument : message.arguments()) {
      if (argument.userType() == qMetaTypeId<QDBusUnixFileDescriptor>()) continue;
      if (argument.userType() == qMetaTypeId<QDBusArgument>() &&
          argument.value<QDBusArgument>().currentSignature() == QLatin1String("a{sv}"))
        call.options = qdbus_cast<QVariantMap>(argument);
      call.arguments << argument;
    }
    {
      std::lock_guard lock(mutex_);
      calls_.push_back(call);
    }
    const QString& member = call.member;
    if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties") && member == QLatin1String("Get")) {
      connection.send(message.createReply(QVariant::fromValue(QDBusVariant(version))));
    } else if (member == QLatin1String("CaptureWorkspace") || member == QLatin1String("CaptureArea")) {
      capture(message, connection);
    } else if (member == QLatin1String("loadScript")) {
      const QString file = call.arguments.value(0).toString(), name = call.arguments.value(1).toString();
      std::lock_guard lock(mutex_);
      if (refuse_scripts || loaded_.contains(name)) {
        connection.send(message.createReply(-1));
      } else {
        script_file_ = file;
        loaded_ << name;
        connection.send(message.createReply(++last_id_));
      }
    } else if (member == QLatin1String("run")) {
      const QString ours = plasma6 ? QStringLiteral("/Scripting/Script%1").arg(last_id_) : QStringLiteral("/%1").arg(last_id_);
      if (message.path() != ours) {
        connection.send(message.createErrorReply(QDBusError::UnknownObject, QStringLiteral("No such object")));
      } else {
        // KWin answers once it has read the script's file.
        QFile file(script_file_);
        std::lock_guard lock(mutex_);
        script_text_ = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        connection.send(message.createReply());
      }
    } else if (member == QLatin1String("unloadScript")) {
      std::lock_guard lock(mutex_);
      connection.send(message.createReply(loaded_.removeAll(call.arguments.value(0).toString()) > 0));
    } else {
      connection.send(message.createErrorReply(QDBusError::UnknownMethod, member));
    }
    return true;
  }

  QString introspect(const QString&) const override { return {}; }

 private:
  void capture(const QDBusMessage& message, const QDBusConnection& connection) {
    if (answer == Answer::NotAuthorised) {
      connection.send(message.createErrorReply(QStringLiteral("org.kde.KWin.ScreenShot2.Error.NoAuthorized"),
                                               QStringLiteral("The process is not authorized to take a screenshot")));
      return;
    }
    const int fd = ::dup(message.arguments().last().value<QDBusUnixFileDescriptor>().fileDescriptor());
    if (answer == Answer::NoReply) {
      kept_open_.push_back(fd);
      return;
    }
    QVariantMap results{{QStringLiteral("type"), QStringLiteral("raw")},
                        {QStringLiteral("format"), quint32(picture.format())},
                        {QStringLiteral("width"), quint32(picture.width())},
                        {QStringLiteral("height"), quint32(picture.height())},
                        {QStringLiteral("stride"), quint32(picture.bytesPerLine())}};
    connection.send(message.createReply(results));
    if (answer == Answer::SilentPipe) {
      kept_open_.push_back(fd);
      return;
    }
    qsizetype size = picture.sizeInBytes();
    if (answer == Answer::ShortPicture) size /= 2;
    const char* bytes = reinterpret_cast<const char*>(picture.constBits());
    for (qsizetype done = 0; done < size;) {
      const ssize_t written = ::write(fd, bytes + done, std::size_t(size - done));
      if (written <= 0) break;
      done += written;
    }
    ::close(fd);
  }

  std::mutex mutex_;
  std::vector<Call> calls_;
  QStringList loaded_;
  QString script_file_, script_text_;
  int last_id_ = 0;
  std::vector<int> kept_open_;
};

// The fake KWin on its connection, its calls handled on a thread of its own.
class KWinOnBus {
 public:
  explicit KWinOnBus(PrivateBus& bus) : connection_(bus.connect()) {
    thread_.start();
    fake_.moveToThread(&thread_);
    connection_.registerService(QStringLiteral("org.kde.KWin"));
    connection_.registerService(QStringLiteral("org.kde.KWin.ScreenShot2"));
    // Registered on the fake's own thread, where its calls are handled.
    QMetaObject::invokeMethod(
        &fake_, [this] { connection_.registerVirtualObject(QStringLiteral("/"), &fake_, QDBusConnection::SubPath); },
        Qt::BlockingQueuedConnection);
  }
  ~KWinOnBus() {
    QMetaObject::invokeMethod(
        &fake_, [this] { connection_.unregisterObject(QStringLiteral("/"), QDBusConnection::UnregisterTree); },
        Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
  }
  FakeKWin& operator*() { return fake_; }
  FakeKWin* operator->() { return &fake_; }
  QDBusConnection& connection() { return connection_; }

 private:
  QDBusConnection connection_;
  QThread thread_;
  FakeKWin fake_;
};

QImage test_picture(int width, int height) {
  QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) picture.setPixel(x, y, qRgb(x * 7 % 256, y * 11 % 256, (x + y) % 256));
  return picture;
}

// ---- ScreenShot2 ----

struct GrabCase {
  const char* name;
  unsigned version;
  Answer answer;
  bool grabbed;
  // nullptr: no failure; "": some failure. (The fake's connection, in this process, keeps a
  // copy of the pipe's write end that KWin's would not: a picture cut short ends at the deadline
  // here; ReadPipe's tests see the end of the writer.)
  const char* failure_contains;
  bool asks;                     // whether CaptureWorkspace is asked at all
};

class WorkspaceGrab : public testing::TestWithParam<GrabCase> {};

TEST_P(WorkspaceGrab, WholePictureOrTheReasonWhyNot) {
  const GrabCase& c = GetParam();
  PrivateBus bus;
  ASSERT_TRUE(bus.running());
  KWinOnBus kwin(bus);
  kwin->version = c.version;
  kwin->answer = c.answer;
  // Larger than a pipe holds: KWin writes while the program reads.
  kwin->picture = test_picture(300, 200);
  KWinScreenShot shot(bus.connect(), 1000, 1000);
  TBitmap screen(300, 200);
  const std::uint32_t* storage = screen.ScanLine(0);

  const ScreenGrab grab = shot.grab_workspace(screen);

  EXPECT_EQ(grab.grabbed, c.grabbed);
  if (!c.failure_contains)
    EXPECT_EQ(grab.failure, "");
  else if (*c.failure_contains)
    EXPECT_NE(grab.failure.find(c.failure_contains), std::string::npos) << grab.failure;
  else
    EXPECT_NE(grab.failure, "");
  const auto requests = kwin->calls_of(QStringLiteral("CaptureWorkspace"));
  ASSERT_EQ(requests.size(), c.asks ? 1u : 0u);
  if (c.asks) {
    const QVariantMap& options = requests[0].options;
    EXPECT_EQ(options.value(QStringLiteral("native-resolution")), QVariant(true));
    EXPECT_EQ(options.value(QStringLiteral("include-cursor")), QVariant(false));
    // The option that leaves out the program's own windows exists from version 5 on.
    EXPECT_EQ(options.contains(QStringLiteral("hide-caller-windows")), c.version >= 5);
    if (c.version >= 5) {
      EXPECT_EQ(options.value(QStringLiteral("hide-caller-windows")), QVariant(true));
    }
  }
  if (c.grabbed) {
    EXPECT_EQ(screen.ScanLine(0), storage);
    bool same = true;
    for (int y = 0; y < 200 && same; ++y)
      for (int x = 0; x < 300 && same; ++x) same = screen.ScanLine(y)[x] == (kwin->picture.pixel(x, y) | 0xFF000000u);
    EXPECT_TRUE(same);
  }
}

void PrintTo(const GrabCase& c, std::ostream* out) { *out << c.name; }

INSTANTIATE_TEST_SUITE_P(
    KWin, WorkspaceGrab,
    testing::Values(GrabCase{"KWin 5.27 (version 4)", 4, Answer::Picture, true, nullptr, true},
                    GrabCase{"version 5 leaves out the caller", 5, Answer::Picture, true, nullptr, true},
                    GrabCase{"no workspace before version 3", 2, Answer::Picture, false, "インターフェース", false},
                    GrabCase{"not authorised", 4, Answer::NotAuthorised, false, "アプリケーションメニューの Velmorix から起動", true},
                    GrabCase{"the picture cut short", 4, Answer::ShortPicture, false, "", true},
                    GrabCase{"nothing written", 4, Answer::SilentPipe, false, "数秒待っても", true},
                    GrabCase{"no reply", 4, Answer::NoReply, false, "数秒待っても", true}));

TEST(WorkspaceGrabWithoutKWin, SaysTheInterfaceIsMissing) {
  PrivateBus bus;
  ASSERT_TRUE(bus.running());
  KWinScreenShot shot(bus.connect(), 1000, 1000);
  TBitmap screen;
  const ScreenGrab grab = shot.grab_workspace(screen);
  EXPECT_FALSE(grab.grabbed);
  EXPECT_NE(grab.failure.find("インターフェース"), std::string::npos) << grab.failure;
}

TEST(AreaGrab, KeepsTheProgramsWindowsWhereKWinWouldLeaveThemOut) {
  // The swatch shows what the user sees under the pointer, the program's window too, as the
  // X11 screen reads do; KWin from version 5 on leaves it out unless told otherwise.
  PrivateBus bus;
  ASSERT_TRUE(bus.running());
  KWinOnBus kwin(bus);
  kwin->version = 5;
  kwin->picture = test_picture(4, 4);
  KWinScreenShot shot(bus.connect(), 1000, 1000);
  EXPECT_FALSE(shot.grab_area(0, 0, 4, 4, false).isNull());
  const auto requests = kwin->calls_of(QStringLiteral("CaptureArea"));
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].options.value(QStringLiteral("hide-caller-windows")), QVariant(false));
}

TEST(AreaGrab, AsksForTheAreaAndTheCursorAsTold) {
  PrivateBus bus;
  ASSERT_TRUE(bus.running());
  KWinOnBus kwin(bus);
  kwin->picture = test_picture(16, 8);
  KWinScreenShot shot(bus.connect(), 1000, 1000);

  const QImage with_cursor = shot.grab_area(-3, 40, 16, 8, true);
  const QImage without_cursor = shot.grab_area(5, 6, 16, 8, false);

  ASSERT_EQ(with_cursor.size(), QSize(16, 8));
  EXPECT_EQ(with_cursor.pixel(9, 5), kwin->picture.pixel(9, 5));
  EXPECT_FALSE(without_cursor.isNull());
  const auto requests = kwin->calls_of(QStringLiteral("CaptureArea"));
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].arguments.mid(0, 4), (QVariantList{-3, 40, 16u, 8u}));
  EXPECT_EQ(requests[0].options.value(QStringLiteral("include-cursor")), QVariant(true));
  EXPECT_EQ(requests[0].options.value(QStringLiteral("native-resolution")), QVariant(true));
  EXPECT_EQ(requests[1].arguments.mid(0, 4), (QVariantList{5, 6, 16u, 8u}));
  EXPECT_EQ(requests[1].options.value(QStringLiteral("include-cursor")), QVariant(false));

  // KWin 5.27 (version 4) knows no option to keep or leave out the program's windows.
  EXPECT_FALSE(requests[0].options.contains(QStringLiteral("hide-caller-windows")));

  kwin->answer = Answer::NotAuthorised;
  EXPECT_TRUE(shot.grab_area(0, 0, 4, 4, false).isNull());
  EXPECT_NE(shot.last_failure().find("アプリケーションメニュー"), std::string::npos);
}

// ---- The pointer script ----

// The XDG_RUNTIME_DIR of a test: a private folder of its own, gone with the object.
class OwnRuntimeFolder {
 public:
  OwnRuntimeFolder() : before_(qgetenv("XDG_RUNTIME_DIR")) {
    QFile::setPermissions(folder_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", folder_.path().toLocal8Bit());
  }
  ~OwnRuntimeFolder() { qputenv("XDG_RUNTIME_DIR", before_); }
  QString records() const { return folder_.path() + QStringLiteral("/velmorix-kwin-scripts"); }
  QStringList files() const { return QDir(folder_.path()).entryList(QDir::Files); }
  void record(const QString& name, qint64 pid) const {
    QDir().mkpath(records());
    QFile file(records() + QLatin1Char('/') + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::number(pid));
  }

 private:
  QTemporaryDir folder_;
  QByteArray before_;
};

// Where the script says it reports to: service, path, interface, method.
QStringList report_target(const QString& script) {
  const QRegularExpression target(
      QString::fromLatin1(R"re(var target = \["([^"]*)", "([^"]*)", "([^"]*)", "([^"]*)"\])re"));
  const QRegularExpressionMatch match = target.match(script);
  if (!match.hasMatch()) return {};
  return {match.captured(1), match.captured(2), match.captured(3), match.captured(4)};
}

// KWin's script reporting a position, as callDBus sends it: KWin waits for the answer.
QDBusPendingCall report(QDBusConnection& from, const QStringList& target, const QVariant& x, const QVariant& y) {
  QDBusMessage call = QDBusMessage::createMethodCall(target[0], target[1], target[2], target[3]);
  call << x << y;
  return from.asyncCall(call);
}

class PointerScript : public testing::TestWithParam<bool> {};

TEST_P(PointerScript, LoadedRunReportedAndUnloaded) {
  PrivateBus bus;
  ASSERT_TRUE(bus.running());
  OwnRuntimeFolder runtime;
  KWinOnBus kwin(bus);
  kwin->plasma6 = GetParam();
  QDBusConnection program = bus.connect();
  KWinPointer pointer(program, 1000);

  ASSERT_TRUE(pointer.start()) << pointer.failure();
  EXPECT_TRUE(pointer.running());
  EXPECT_EQ(pointer.plugin_name(), QStringLiteral("velmorix_pointer_%1").arg(::getpid()));
  const auto loads = kwin->calls_of(QStringLiteral("loadScript"));
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_EQ(loads[0].arguments.value(1).toString(), pointer.plugin_name());
  // KWin read the script at its run; the file is gone since, and its name was not the folder's
  // next guess.
  const QString script = kwin->script_text();
  const QString file = loads[0].arguments.value(0).toString();
  EXPECT_FALSE(QFile::exists(file));
  EXPECT_TRUE(file.startsWith(QDir(qEnvironmentVariable("XDG_RUNTIME_DIR")).absolutePath()));
  EXPECT_TRUE(script.contains(QStringLiteral("workspace.cursorPos")));
  EXPECT_FALSE(script.contains(QStringLiteral("clientList")) || script.contains(QStringLiteral("windowList")));
  const QStringList target = report_target(script);
  ASSERT_EQ(target, (QStringList{program.baseService(), QLatin1String(KWinPointer::kObjectPath),
                                 QLatin1String(KWinPointer::kInterface), QLatin1String(KWinPointer::kMethod)}));
  EXPECT_EQ(runtime.files(), QStringList{});
  EXPECT_TRUE(QFile::exists(runtime.records() + QLatin1Char('/') + pointer.plugin_name()));

  EXPECT_EQ(pointer.position(), std::nullopt);
  QDBusPendingCall answer = report(kwin.connection(), target, 12, 34);
  run_events_until([&] { return answer.isFinished(); });
  EXPECT_FALSE(answer.isError()) << answer.error().message().toStdString();
  EXPECT_EQ(pointer.position(), (TPoint{12, 34}));
  // KWin 6's positions have fractions: the pixel they lie in.
  answer = report(kwin.connection(), target, 70.75, 8.5);
  run_events_until([&] { return answer.isFinished(); });
  EXPECT_EQ(pointer.position(), (TPoint{70, 8}));
  // Left of the main screen.
  answer = report(kwin.connection(), target, -0.5, 3.25);
  run_events_until([&] { return answer.isFinished(); });
  EXPECT_EQ(pointer.position(), (TPoint{-1, 3}));
  EXPECT_EQ(kwin->loaded(), QStringList{pointer.plugin_name()});

  pointer.stop();
  EXPECT_FALSE(pointer.running());
  EXPECT_EQ(kwin->loaded(), QStringList{});
  EXPECT_FALSE(QFile::exists(runtime.records() + QLatin1Char('/') + pointer.plugin_name()));
  EXPECT_EQ(pointer.position(), (TPoint{-1, 3}));
}

INSTANTIATE_TEST_SUITE_P(KWin, PointerScript, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Plasma6" : "Plasma5_27"; });

TEST(PointerReports, OnlyKWinIsHeard) {
  PrivateBus bus;
  ASSERT_TRUE(bus.running());
  OwnRuntimeFolder runtime;
  KWinOnBus kwin(bus);
  QDBusConnection program = bus.connect();
  KWinPointer pointer(program, 1000);
  ASSERT_TRUE(pointer.start()) << pointer.failure();
  const QStringList target = report_target(kwin->script_text());
  ASSERT_EQ(target.size(), 4);

  QDBusConnection stranger = bus.connect();
  QDBusMessage call = QDBusMessage::createMethodCall(target[0], target[1], target[2], target[3]);
  call << 5 << 6;
  QDBusPendingCall pending = stranger.asyncCall(call);
  run_events_until([&] { return pending.isFinished(); });
  EXPECT_TRUE(pending.isError());
  EXPECT_EQ(pointer.position(), std::nullopt);
}

TEST(PointerScriptRefused, SaysSoAndTakesNoReports) {
  PrivateBus bus;
  ASSERT_TRUE(bus.running());
  OwnRuntimeFolder runtime;
  KWinOnBus kwin(bus);
  kwin->refuse_scripts = true;
  KWinPointer pointer(bus.connect(), 1000);
  EXPECT_FALSE(pointer.start());
  EXPECT_FALSE(pointer.running());
  EXPECT_NE(pointer.failure().find("スクリプト"), std::string::npos);
  EXPECT_EQ(runtime.files(), QStringList{});
}

TEST(StaleScripts, UnloadedAtStartUnlessTheirProgramRuns) {
  PrivateBus bus;
  ASSERT_TRUE(bus.running());
  OwnRuntimeFolder runtime;
  KWinOnBus kwin(bus);

  // Another instance of this program that runs: a child of this process, the same executable.
  const pid_t running = ::fork();
  ASSERT_GE(running, 0);
  if (running == 0) {
    for (;;) ::pause();
  }
  // A process that ended: a child already reaped.
  const pid_t ended = ::fork();
  ASSERT_GE(ended, 0);
  if (ended == 0) ::_exit(0);
  ::waitpid(ended, nullptr, 0);

  const QString of_crashed = QStringLiteral("velmorix_pointer_%1").arg(ended);
  const QString of_running = QStringLiteral("velmorix_pointer_%1").arg(running);
  const QString of_other_program = QStringLiteral("velmorix_pointer_other");
  runtime.record(of_crashed, ended);
  runtime.record(of_running, running);
  runtime.record(of_other_program, 1);  // process 1 runs another program

  KWinPointer pointer(bus.connect(), 1000);
  const bool started = pointer.start();
  ::kill(running, SIGKILL);
  ::waitpid(running, nullptr, 0);
  ASSERT_TRUE(started) << pointer.failure();

  QStringList unloaded;
  for (const Call& call : kwin->calls_of(QStringLiteral("unloadScript"))) unloaded << call.arguments.value(0).toString();
  EXPECT_TRUE(unloaded.contains(of_crashed));
  EXPECT_TRUE(unloaded.contains(of_other_program));
  EXPECT_FALSE(unloaded.contains(of_running));
  // A script of this very name, left by a process whose id this one has now, is replaced.
  EXPECT_TRUE(unloaded.contains(pointer.plugin_name()));
  QStringList left = QDir(runtime.records()).entryList(QDir::Files);
  left.sort();
  QStringList expected{pointer.plugin_name(), of_running};
  expected.sort();
  EXPECT_EQ(left, expected);
}

}  // namespace
