// velmorix --forget: each thing Velmorix added to the desktop goes, and nothing of the user's.
// GNOME's settings on the real schemas with a key-file backend of the test's own, a fake
// kglobalaccel and KWin on a private bus, kwinrc texts, and the settings folder in a config
// folder of the test's own beside a working folder that must stay as it was.
#include <gtest/gtest.h>

// GIO before Qt (its keyword macros clash with GIO's headers).
#include <gio/gio.h>
#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gsettingsbackend.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/qt/forget/Forget.h"
#include "platform/qt/forget/PlasmaShortcutBinding.h"
#include "platform/qt/portal/ScreenCastPortal.h"
#include "platform/qt/portal/UserConfigFile.h"
#include "platform/qt/trigger/CaptureService.h"
#include "platform/qt/trigger/GnomeCaptureShortcut.h"
#include "platform/qt/trigger/PortalAltShortcut.h"

#include "tests/qt/PrivateBus.h"

namespace {

using forget::filled;

#define OURS "io.github.velmorix.Velmorix,/io/github/velmorix/Velmorix,io.github.velmorix.Velmorix,Capture"
const std::string kDescription = portal::kShortcutDescription;
constexpr char kProgram[] = "/usr/bin/velmorix";

#define START_PRIVATE_BUS(bus)                                                   \
  if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())   \
    GTEST_SKIP() << "dbus-daemon is not installed (Debian package dbus-daemon)"; \
  PrivateBus bus;                                                                \
  ASSERT_TRUE(bus.running()) << "dbus-daemon did not start"

// Runs `work` on another thread while this thread's event loop runs, so that the blocking calls
// it makes are answered by the fakes of this thread.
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

std::optional<std::string> read_file(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.readAll().toStdString();
}

void write_file(const QString& path, const std::string& text) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  file.write(text.data(), static_cast<qint64>(text.size()));
}

// Every file under `folder` with its content (links as "-> target"), to see that nothing changed.
std::map<std::string, std::string> snapshot(const QString& folder) {
  std::map<std::string, std::string> files;
  const QDir root(folder);
  std::vector<QString> pending{folder};
  while (!pending.empty()) {
    const QDir dir(pending.back());
    pending.pop_back();
    for (const QFileInfo& entry : dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
      const std::string name = root.relativeFilePath(entry.filePath()).toStdString();
      if (entry.isSymLink()) {
        files[name] = "-> " + entry.symLinkTarget().toStdString();
      } else if (entry.isDir()) {
        files[name + "/"] = "";
        pending.push_back(entry.filePath());
      } else {
        files[name] = read_file(entry.filePath()).value_or("(unreadable)");
      }
    }
  }
  return files;
}

// A home of the test's own: XDG_CONFIG_HOME points into it, the working folder beside it holds
// the program's settings files and a screenshot, and the program runs from there.
class ForgetHome : public testing::Test {
 protected:
  void SetUp() override {
    test_application();
    ASSERT_TRUE(home_.isValid());
    for (const char* name : {"XDG_CONFIG_HOME", "HOME"})
      if (const char* old = std::getenv(name)) old_[name] = old;
    setenv("XDG_CONFIG_HOME", config().toUtf8().constData(), 1);
    setenv("HOME", home_.path().toUtf8().constData(), 1);
    QDir().mkpath(config());
    write_file(work() + QStringLiteral("/color_set.txt"), "255\n");
    write_file(work() + QStringLiteral("/captured_screen.bmp"), "BM not really");
    write_file(work() + QStringLiteral("/velmorix/screencast-restore-token"), "a folder of the same name in the work folder");
    char here[4096];
    ASSERT_TRUE(::getcwd(here, sizeof here));
    old_folder_ = here;
    ASSERT_EQ(::chdir(work().toUtf8().constData()), 0);
    work_before_ = snapshot(work());
    // GNOME's settings in memory: the machine's own are never read or written here.
    gsettings_ = g_memory_settings_backend_new();
  }
  void TearDown() override {
    if (gsettings_) g_object_unref(gsettings_);
    // Nothing of the working folder was touched, whatever the test did.
    EXPECT_EQ(snapshot(work()), work_before_);
    EXPECT_EQ(::chdir(old_folder_.c_str()), 0);
    for (const char* name : {"XDG_CONFIG_HOME", "HOME"}) {
      if (old_.count(name))
        setenv(name, old_[name].c_str(), 1);
      else
        unsetenv(name);
    }
  }
  QString config() const { return home_.filePath(QStringLiteral("config")); }
  QString work() const { return home_.filePath(QStringLiteral("work")); }
  QString kwinrc() const { return config() + QStringLiteral("/kwinrc"); }
  QString kglobalshortcutsrc() const { return config() + QStringLiteral("/kglobalshortcutsrc"); }
  // The user's places in this home.
  forget::Places places(QDBusConnection bus) const {
    return {std::move(bus), kProgram, kwinrc(), kglobalshortcutsrc(), gsettings_};
  }
  // A connection that never connected: no session bus.
  static QDBusConnection no_bus() { return QDBusConnection(QStringLiteral("velmorix-test-no-bus")); }

  QTemporaryDir home_;
  std::map<std::string, std::string> old_;
  std::string old_folder_;
  std::map<std::string, std::string> work_before_;
  GSettingsBackend* gsettings_ = nullptr;
};

// ---- The texts ----

TEST(ForgetText, FieldsFilledEachTimeTheyAppear) {
  EXPECT_EQ(filled("{a} と {b} と {a}", {{"a", "x{a}"}, {"b", "y"}}), "x{a} と y と x{a}");
  EXPECT_EQ(filled("なし", {{"a", "x"}}), "なし");
}

// ---- The settings folder ----

TEST_F(ForgetHome, NothingThereSaysSoAndSucceeds) {
  const forget::Report report = forget::forget_everything(places(no_bus()));
  EXPECT_EQ(report.removed, std::vector<std::string>{forget::kForgetNothingMessage});
  // Without a session bus it says what it could not check.
  EXPECT_EQ(report.problems, std::vector<std::string>{forget::kForgetNoBusMessage});
  EXPECT_FALSE(report.failed);
  EXPECT_EQ(snapshot(config()), (std::map<std::string, std::string>{}));
}

TEST_F(ForgetHome, TheSettingsFolderGoesWithAllItHoldsButNothingItLinksTo) {
  ASSERT_TRUE(save_user_config_file(ScreenCastPortal::kRestoreTokenFile, "token"));
  ASSERT_TRUE(save_user_config_file(gnome_shortcut::kDeclinedFile, "no"));
  const QString folder = QString::fromStdString(user_config_folder());
  write_file(folder + QStringLiteral("/later/note"), "a file of a later version");
  const QString outside = home_.filePath(QStringLiteral("outside.txt"));
  write_file(outside, "the user's");
  ASSERT_TRUE(QFile::link(outside, folder + QStringLiteral("/later/link")));
  ASSERT_TRUE(QFile::link(home_.path(), folder + QStringLiteral("/home-link")));
  const forget::Report report = forget::forget_everything(places(no_bus()));
  EXPECT_EQ(report.removed, std::vector<std::string>{filled(
                                forget::kForgetFolderRemovedMessage,
                                {{"folder", folder.toStdString()},
                                 {"contents", std::string(forget::kForgetDeclinedContent) + "、" +
                                                  forget::kForgetRestoreTokenContent + "、" +
                                                  filled(forget::kForgetOtherContent, {{"count", "2"}})}})});
  EXPECT_FALSE(report.failed);
  EXPECT_FALSE(QFileInfo::exists(folder));
  EXPECT_EQ(read_file(outside), "the user's");
  EXPECT_TRUE(QFileInfo::exists(work()));
}

// A link under the folder's name (to the working folder, say) goes alone.
TEST_F(ForgetHome, ALinkUnderTheFoldersNameGoesAloneWhatItLeadsToStays) {
  const QString folder = QString::fromStdString(user_config_folder());
  ASSERT_TRUE(QFile::link(work(), folder));
  const forget::Report report = forget::forget_everything(places(no_bus()));
  EXPECT_EQ(report.removed, std::vector<std::string>{filled(forget::kForgetFolderLinkRemovedMessage,
                                                            {{"folder", folder.toStdString()},
                                                             {"target", work().toStdString()}})});
  EXPECT_FALSE(report.failed);
  EXPECT_FALSE(QFileInfo(folder).isSymLink());
  EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(ForgetHome, AnEmptyFolderIsSaidToBeEmpty) {
  const QString folder = QString::fromStdString(user_config_folder());
  ASSERT_TRUE(QDir().mkpath(folder));
  const forget::Report report = forget::forget_everything(places(no_bus()));
  EXPECT_EQ(report.removed, std::vector<std::string>{filled(forget::kForgetFolderRemovedMessage,
                                                            {{"folder", folder.toStdString()},
                                                             {"contents", forget::kForgetEmptyContent}})});
  EXPECT_FALSE(QFileInfo::exists(folder));
}

// A folder that cannot be emptied (root may write anywhere: then there is nothing to see).
TEST_F(ForgetHome, WhatStaysIsNamedAndFails) {
  if (::geteuid() == 0) GTEST_SKIP() << "root removes files from a read-only folder";
  const QString folder = QString::fromStdString(user_config_folder());
  write_file(folder + QStringLiteral("/locked/file"), "x");
  ASSERT_EQ(::chmod((folder + QStringLiteral("/locked")).toUtf8().constData(), 0500), 0);
  const forget::Report report = forget::forget_everything(places(no_bus()));
  ::chmod((folder + QStringLiteral("/locked")).toUtf8().constData(), 0700);
  EXPECT_TRUE(report.failed);
  const std::string said =
      filled(forget::kForgetFolderFailedMessage, {{"path", (folder + QStringLiteral("/locked")).toStdString()}});
  EXPECT_EQ(std::count(report.problems.begin(), report.problems.end(), said), 1);
}

// ---- kwinrc: only our [Alt] entry goes ----

struct KwinrcCase {
  const char* name;
  std::optional<std::string> before;  // none: no file
  std::optional<std::string> after;
};

void PrintTo(const KwinrcCase& c, std::ostream* out) { *out << c.name; }

const KwinrcCase kKwinrcCases[] = {
    {"no file", std::nullopt, std::nullopt},
    {"our entry alone in its group", "# mine\n[Windows]\nX=1\n\n[ModifierOnlyShortcuts]\nAlt=" OURS "\n",
     "# mine\n[Windows]\nX=1\n"},
    {"our entry beside the user's Meta", "[ModifierOnlyShortcuts]\nMeta=org.kde.plasmashell,/PlasmaShell\nAlt=" OURS "\n[B]\nc=1\n",
     "[ModifierOnlyShortcuts]\nMeta=org.kde.plasmashell,/PlasmaShell\n[B]\nc=1\n"},
    {"line ends of Windows", "[A]\r\nb=1\r\n\r\n[ModifierOnlyShortcuts]\r\nAlt=" OURS "\r\n", "[A]\r\nb=1\r\n"},
    {"the user's empty Alt", "[ModifierOnlyShortcuts]\nAlt=\n", "[ModifierOnlyShortcuts]\nAlt=\n"},
    {"the user's Alt", "[A]\nb=1\n\n[ModifierOnlyShortcuts]\nAlt=org.kde.krunner,/App,,toggleDisplay\n",
     "[A]\nb=1\n\n[ModifierOnlyShortcuts]\nAlt=org.kde.krunner,/App,,toggleDisplay\n"},
    {"ours in another group", "[Other]\nAlt=" OURS "\n", "[Other]\nAlt=" OURS "\n"},
};

class ForgetKwinrc : public ForgetHome, public testing::WithParamInterface<KwinrcCase> {};

TEST_P(ForgetKwinrc, OnlyOurEntryGoes) {
  const KwinrcCase& c = GetParam();
  if (c.before) write_file(kwinrc(), *c.before);
  const forget::Report report = forget::forget_everything(places(no_bus()));
  EXPECT_EQ(read_file(kwinrc()), c.after);
  const bool removed = c.before != c.after;
  EXPECT_EQ(report.removed, std::vector<std::string>{removed ? filled(forget::kForgetKwinrcRemovedMessage,
                                                                      {{"file", kwinrc().toStdString()}})
                                                             : forget::kForgetNothingMessage});
  EXPECT_FALSE(report.failed);
}

INSTANTIATE_TEST_SUITE_P(Files, ForgetKwinrc, testing::ValuesIn(kKwinrcCases), [](const auto& info) {
  std::string name;
  for (const char* p = info.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
});

// ---- A fake kglobalaccel (and KWin) on a private bus ----

// kglobalaccel as the forget uses it: allMainComponents, allActionsForComponent, getComponent
// (NoSuchComponent for a missing one) and each component's cleanUp, which drops the shortcuts
// no running program holds, and the component with the last one. It answers every other call of
// any object it is registered for with an empty reply and notes the call (KWin's reconfigure).
class FakeKglobalaccel : public QDBusVirtualObject {
 public:
  struct Shortcut {
    QString id;
    QString name;
    bool present = false;  // a running program holds it
  };
  using Components = std::map<QString, std::vector<Shortcut>>;
  explicit FakeKglobalaccel(Components components) : components_(std::move(components)) {}

  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    std::lock_guard lock(mutex_);
    calls_.push_back(message.member());
    const QString member = message.member();
    QDBusMessage reply = message.createReply();
    if (member == QLatin1String("allMainComponents")) {
      QList<QStringList> all;
      for (const auto& [name, shortcuts] : components_) all << QStringList{name, name + QStringLiteral(" friendly"), {}, {}};
      reply << QVariant::fromValue(all);
    } else if (member == QLatin1String("allActionsForComponent")) {
      const QString name = message.arguments().value(0).toStringList().value(0);
      QList<QStringList> actions;
      if (components_.count(name))
        for (const Shortcut& shortcut : components_[name]) actions << QStringList{name, shortcut.id, name, shortcut.name};
      reply << QVariant::fromValue(actions);
    } else if (member == QLatin1String("getComponent")) {
      const QString name = message.arguments().value(0).toString();
      if (!components_.count(name)) {
        reply = message.createErrorReply(QLatin1String(plasma_shortcut::kNoSuchComponent), QStringLiteral("none"));
      } else {
        reply << QVariant::fromValue(QDBusObjectPath(path_of(name)));
      }
    } else if (member == QLatin1String("cleanUp")) {
      bool changed = false;
      for (auto it = components_.begin(); it != components_.end(); ++it) {
        if (path_of(it->first) != message.path()) continue;
        changed = std::erase_if(it->second, [](const Shortcut& shortcut) { return !shortcut.present; }) > 0;
        if (it->second.empty()) components_.erase(it);
        break;
      }
      reply << changed;
    }
    connection.send(reply);
    return true;
  }
  Components components() {
    std::lock_guard lock(mutex_);
    return components_;
  }
  QStringList calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  static QString path_of(const QString& name) {
    QString path = name;
    for (QChar& c : path)
      if (!(c.isLetterOrNumber() && c.unicode() < 128)) c = QLatin1Char('_');
    return QStringLiteral("/component/") + path;
  }

  std::mutex mutex_;
  Components components_;
  QStringList calls_;
};

// The fake registered on the bus under `service` for every object path (kglobalaccel's
// components are objects of their own), answering on a thread of its own.
class OnBus {
 public:
  OnBus(PrivateBus& bus, QDBusVirtualObject& object, const QString& service) {
    qDBusRegisterMetaType<QList<QStringList>>();
    connection_ = std::make_unique<QDBusConnection>(bus.connect());
    connection_->registerVirtualObject(QStringLiteral("/"), &object, QDBusConnection::SubPath);
    thread_.start();
    object.moveToThread(&thread_);
    connection_->registerService(service);
  }
  ~OnBus() {
    connection_->unregisterObject(QStringLiteral("/"), QDBusConnection::UnregisterTree);
    thread_.quit();
    thread_.wait();
  }

 private:
  QThread thread_;
  std::unique_ptr<QDBusConnection> connection_;
};

const FakeKglobalaccel::Shortcut kOurCapture{QStringLiteral("capture"), QString::fromStdString(kDescription)};

TEST(PlasmaShortcutBinding, WhichComponentsAreOurs) {
  struct Case {
    const char* component;
    std::vector<plasma_shortcut::Action> actions;
    bool ours;
  } cases[] = {
      {"io.github.velmorix.Velmorix", {}, true},
      {"io.github.velmorix.Velmorix", {{"capture", "Take a screenshot"}}, true},
      {"token_abc", {{"capture", kDescription.c_str()}}, true},
      {"token_abc", {}, false},
      {"token_abc", {{"capture", "Take a screenshot"}}, false},
      {"token_abc", {{"capture", kDescription.c_str()}, {"other", "Other"}}, false},
      {"org.kde.spectacle.desktop", {{"capture", kDescription.c_str()}}, false},
      {"io.github.velmorix.Velmorix2", {}, false},
  };
  for (const Case& c : cases) {
    std::vector<plasma_shortcut::Action> actions;
    for (const auto& [id, name] : c.actions) actions.emplace_back(id, name);
    EXPECT_EQ(plasma_shortcut::is_ours(QString::fromUtf8(c.component), actions), c.ours) << c.component;
  }
}

TEST(PlasmaShortcutBinding, OurGroupsInTheFile) {
  const QString text = QString::fromStdString(
      "[kwin]\n_k_friendly_name=KWin\nWindow Close=Alt+F4,Alt+F4,Close Window\n\n"
      "[io.github.velmorix.Velmorix]\n_k_friendly_name=Velmorix\ncapture=Alt,Alt," + kDescription + "\n\n"
      "[token_one]\n_k_friendly_name=token_one\ncapture=Alt,Alt," + kDescription + "\n\n"
      "[token_two]\ncapture=Meta+C,none,Copy\n\n"
      "[services][org.kde.konsole.desktop]\n_launch=Ctrl+Alt+T\n");
  EXPECT_EQ(plasma_shortcut::our_groups(text),
            (QStringList{QStringLiteral("io.github.velmorix.Velmorix"), QStringLiteral("token_one")}));
  EXPECT_EQ(plasma_shortcut::our_groups(QStringLiteral("[kwin]\nWindow Close=Alt+F4,Alt+F4,Close Window\n")), QStringList{});
}

TEST_F(ForgetHome, PlasmaBindingsOfOursGoAndTheUsersStay) {
  START_PRIVATE_BUS(bus);
  const FakeKglobalaccel::Shortcut users{QStringLiteral("toggle"), QStringLiteral("Toggle")};
  FakeKglobalaccel kglobalaccel({{QStringLiteral("io.github.velmorix.Velmorix"), {kOurCapture}},
                                 {QStringLiteral("token_a1"), {kOurCapture}},
                                 {QStringLiteral("token_b2"), {users}},
                                 {QStringLiteral("kwin"), {{QStringLiteral("Window Close"), QStringLiteral("Close Window")}}}});
  OnBus on_bus(bus, kglobalaccel, QLatin1String(plasma_shortcut::kService));
  const forget::Report report = while_events_run([&] { return forget::forget_everything(places(bus.connect())); });
  EXPECT_EQ(report.removed,
            (std::vector<std::string>{
                filled(forget::kForgetPlasmaRemovedMessage, {{"component", "io.github.velmorix.Velmorix"}}),
                filled(forget::kForgetPlasmaRemovedMessage, {{"component", "token_a1"}})}));
  EXPECT_EQ(report.problems, std::vector<std::string>{});
  EXPECT_FALSE(report.failed);
  const FakeKglobalaccel::Components left = kglobalaccel.components();
  EXPECT_EQ(left.size(), 2u);
  EXPECT_TRUE(left.count(QStringLiteral("token_b2")));
  EXPECT_TRUE(left.count(QStringLiteral("kwin")));
}

TEST_F(ForgetHome, APlasmaBindingARunningProgramHoldsIsNamedAndFails) {
  START_PRIVATE_BUS(bus);
  FakeKglobalaccel::Shortcut held = kOurCapture;
  held.present = true;
  FakeKglobalaccel kglobalaccel({{QStringLiteral("io.github.velmorix.Velmorix"), {held}}});
  OnBus on_bus(bus, kglobalaccel, QLatin1String(plasma_shortcut::kService));
  const forget::Report report = while_events_run([&] { return forget::forget_everything(places(bus.connect())); });
  EXPECT_EQ(report.removed, std::vector<std::string>{});
  EXPECT_EQ(report.problems, std::vector<std::string>{filled(forget::kForgetPlasmaFailedMessage,
                                                             {{"component", "io.github.velmorix.Velmorix"}})});
  EXPECT_TRUE(report.failed);
  EXPECT_EQ(forget::print(report), 1);
}

// Without kglobalaccel running its file is read: a binding of ours there cannot be removed now.
TEST_F(ForgetHome, WithoutKglobalaccelItsFileTellsWhatWaits) {
  const std::string theirs = "[kwin]\nWindow Close=Alt+F4,Alt+F4,Close Window\n";
  for (const bool ours_there : {false, true}) {
    const std::string text =
        theirs + (ours_there ? "\n[io.github.velmorix.Velmorix]\ncapture=Alt,Alt," + kDescription + "\n" : "");
    write_file(kglobalshortcutsrc(), text);
    const forget::Report report = forget::forget_everything(places(no_bus()));
    EXPECT_EQ(report.failed, ours_there);
    const std::string said = filled(forget::kForgetPlasmaNotRunningMessage, {{"file", kglobalshortcutsrc().toStdString()}});
    EXPECT_EQ(std::count(report.problems.begin(), report.problems.end(), said), ours_there ? 1 : 0);
    EXPECT_EQ(read_file(kglobalshortcutsrc()), text);
  }
}

// KWin is asked to read kwinrc again once our entry is out of it.
TEST_F(ForgetHome, KwinReadsTheFileAgain) {
  START_PRIVATE_BUS(bus);
  write_file(kwinrc(), "[ModifierOnlyShortcuts]\nAlt=" OURS "\n");
  FakeKglobalaccel kwin({});
  OnBus on_bus(bus, kwin, QStringLiteral("org.kde.KWin"));
  const forget::Report report = while_events_run([&] { return forget::forget_everything(places(bus.connect())); });
  EXPECT_EQ(read_file(kwinrc()), "");
  EXPECT_EQ(kwin.calls(), QStringList{QStringLiteral("reconfigure")});
  EXPECT_FALSE(report.failed);
}

// ---- The screen-cast grant the portal keeps for our restore token ----

// The portal's permission store: Delete(table, id) of an entry it holds, NotFound otherwise.
class FakePermissionStore : public QDBusVirtualObject {
 public:
  explicit FakePermissionStore(std::vector<std::pair<QString, QString>> entries) : entries_(std::move(entries)) {}
  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.member() != QLatin1String("Delete") || message.path() != QLatin1String("/org/freedesktop/impl/portal/PermissionStore"))
      return false;
    const std::pair<QString, QString> entry{message.arguments().value(0).toString(), message.arguments().value(1).toString()};
    std::lock_guard lock(mutex_);
    const auto found = std::find(entries_.begin(), entries_.end(), entry);
    if (found == entries_.end()) {
      connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("No entry")));
      return true;
    }
    entries_.erase(found);
    connection.send(message.createReply());
    return true;
  }
  std::vector<std::pair<QString, QString>> entries() {
    std::lock_guard lock(mutex_);
    return entries_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::pair<QString, QString>> entries_;
};

TEST_F(ForgetHome, TheGrantOfOurRestoreTokenIsRevokedWhereTheStoreKeepsIt) {
  const std::pair<QString, QString> ours{QStringLiteral("screencast"), QStringLiteral("our-token")};
  const std::pair<QString, QString> other{QStringLiteral("screencast"), QStringLiteral("another-app")};
  struct Case {
    const char* name;
    std::optional<std::string> token;  // in the settings folder
    bool store_runs;
    std::vector<std::pair<QString, QString>> kept_before, kept_after;
    bool revoked;
  } cases[] = {
      {"kept", "our-token", true, {other, ours}, {other}, true},
      {"not kept", "our-token", true, {other}, {other}, false},
      {"no token", std::nullopt, true, {other, ours}, {other, ours}, false},
      {"no store", "our-token", false, {}, {}, false},
  };
  if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
    GTEST_SKIP() << "dbus-daemon is not installed (Debian package dbus-daemon)";
  for (const Case& c : cases) {
    // No service of the machine's is started: without the fake there is no store.
    PrivateBus bus(false);
    ASSERT_TRUE(bus.running()) << "dbus-daemon did not start";
    if (c.token) {
      ASSERT_TRUE(save_user_config_file(ScreenCastPortal::kRestoreTokenFile, *c.token));
    }
    FakePermissionStore store(c.kept_before);
    std::optional<OnBus> on_bus;
    if (c.store_runs) on_bus.emplace(bus, store, QStringLiteral("org.freedesktop.impl.portal.PermissionStore"));
    const forget::Report report = while_events_run([&] { return forget::forget_everything(places(bus.connect())); });
    EXPECT_EQ(store.entries(), c.kept_after) << c.name;
    EXPECT_EQ(std::count(report.removed.begin(), report.removed.end(), forget::kForgetRestoreGrantRemovedMessage),
              c.revoked ? 1 : 0)
        << c.name;
    EXPECT_FALSE(report.failed) << c.name;
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(user_config_folder()))) << c.name;
  }
}

// A running Velmorix would add again what it holds: nothing is touched.
TEST_F(ForgetHome, NothingIsRemovedWhileVelmorixRuns) {
  START_PRIVATE_BUS(bus);
  ASSERT_TRUE(save_user_config_file(ScreenCastPortal::kRestoreTokenFile, "token"));
  write_file(kwinrc(), "[ModifierOnlyShortcuts]\nAlt=" OURS "\n");
  CaptureService running(bus.connect(), [] {});
  ASSERT_TRUE(running.owns_name());
  const forget::Report report = while_events_run([&] { return forget::forget_everything(places(bus.connect())); });
  EXPECT_EQ(report.removed, std::vector<std::string>{});
  EXPECT_EQ(report.problems, std::vector<std::string>{forget::kForgetRunningMessage});
  EXPECT_TRUE(report.failed);
  EXPECT_EQ(read_user_config_file(ScreenCastPortal::kRestoreTokenFile), "token");
  EXPECT_EQ(read_file(kwinrc()), "[ModifierOnlyShortcuts]\nAlt=" OURS "\n");
}

// ---- GNOME's custom shortcuts, on the real schemas in a key file of the test's own ----

class ForgetGnome : public ForgetHome {
 protected:
  void SetUp() override {
    ForgetHome::SetUp();
    ASSERT_TRUE(g_settings_schema_source_get_default());
    keyfile_ = home_.filePath(QStringLiteral("gsettings.ini")).toStdString();
    g_object_unref(gsettings_);
    gsettings_ = g_keyfile_settings_backend_new(keyfile_.c_str(), "/", nullptr);
  }
  GSettings* open(const char* schema, const char* path = nullptr) {
    GSettingsSchema* found = g_settings_schema_source_lookup(g_settings_schema_source_get_default(), schema, TRUE);
    EXPECT_TRUE(found) << schema;
    GSettings* settings = g_settings_new_full(found, gsettings_, path);
    g_settings_schema_unref(found);
    return settings;
  }
  void shortcut_at(const gnome_shortcut::CustomShortcut& shortcut) {
    GSettings* entry = open(gnome_shortcut::kCustomSchema, shortcut.path.c_str());
    g_settings_set_string(entry, "name", shortcut.name.c_str());
    g_settings_set_string(entry, "command", shortcut.command.c_str());
    g_settings_set_string(entry, "binding", shortcut.binding.c_str());
    g_object_unref(entry);
  }
  void list(const std::vector<std::string>& paths) {
    GSettings* media_keys = open(gnome_shortcut::kMediaKeysSchema);
    std::vector<const gchar*> list;
    for (const std::string& path : paths) list.push_back(path.c_str());
    list.push_back(nullptr);
    g_settings_set_strv(media_keys, gnome_shortcut::kCustomListKey, list.data());
    g_object_unref(media_keys);
    g_settings_sync();
  }
  // Every key of a group of the key file, as its text stands there.
  std::map<std::string, std::string> group(const std::string& path) {
    GKeyFile* file = g_key_file_new();
    g_key_file_load_from_file(file, keyfile_.c_str(), G_KEY_FILE_NONE, nullptr);
    std::map<std::string, std::string> keys;
    const std::string name = path.substr(1, path.size() - 2);
    gchar** names = g_key_file_get_keys(file, name.c_str(), nullptr, nullptr);
    for (gchar** key = names; key && *key; ++key) {
      gchar* value = g_key_file_get_value(file, name.c_str(), *key, nullptr);
      keys[*key] = value;
      g_free(value);
    }
    g_strfreev(names);
    g_key_file_free(file);
    return keys;
  }

  std::string keyfile_;
};

TEST_F(ForgetGnome, OurShortcutGoesTheUsersStayAsTheyWereInTheirOrder) {
  const std::string folder = gnome_shortcut::kCustomFolder;
  const gnome_shortcut::CustomShortcut terminal{folder + "custom0/", "Terminal", "kgx", "<Super>t"};
  const gnome_shortcut::CustomShortcut ours{folder + "custom1/", gnome_shortcut::kShortcutName,
                                            gnome_shortcut::capture_command("/opt/velmorix dir/velmorix"), "<Super><Alt>c"};
  // The user's own for the same command, under a name of their own.
  const gnome_shortcut::CustomShortcut users_capture{folder + "custom2/", "Capture", "velmorix --capture", "Print"};
  const gnome_shortcut::CustomShortcut files{folder + "custom3/", "Files", "nautilus", "<Super>e"};
  for (const auto& shortcut : {terminal, ours, users_capture, files}) shortcut_at(shortcut);
  list({terminal.path, ours.path, users_capture.path, files.path});
  std::map<std::string, std::map<std::string, std::string>> users_before;
  for (const auto& shortcut : {terminal, users_capture, files}) users_before[shortcut.path] = group(shortcut.path);
  ASSERT_EQ(group(ours.path).size(), 3u);

  const forget::Report report = forget::forget_everything(places(no_bus()));
  EXPECT_EQ(report.removed, std::vector<std::string>{filled(forget::kForgetGnomeRemovedMessage,
                                                            {{"name", ours.name}, {"binding", ours.binding},
                                                             {"command", ours.command}})});
  EXPECT_FALSE(report.failed);
  for (const auto& shortcut : {terminal, users_capture, files}) EXPECT_EQ(group(shortcut.path), users_before[shortcut.path]);
  EXPECT_EQ(group(ours.path), (std::map<std::string, std::string>{}));
  const std::map<std::string, std::string> media_keys = group("/org/gnome/settings-daemon/plugins/media-keys/");
  EXPECT_EQ(media_keys.at(gnome_shortcut::kCustomListKey),
            "['" + terminal.path + "', '" + users_capture.path + "', '" + files.path + "']");
}

TEST_F(ForgetGnome, OnlyTheUsersNothingToDo) {
  const gnome_shortcut::CustomShortcut users{std::string(gnome_shortcut::kCustomFolder) + "custom0/", "Capture",
                                             "/usr/bin/velmorix --capture", "Print"};
  shortcut_at(users);
  list({users.path});
  const std::optional<std::string> before = read_file(QString::fromStdString(keyfile_));
  const forget::Report report = forget::forget_everything(places(no_bus()));
  EXPECT_EQ(report.removed, std::vector<std::string>{forget::kForgetNothingMessage});
  EXPECT_EQ(read_file(QString::fromStdString(keyfile_)), before);
}

}  // namespace
