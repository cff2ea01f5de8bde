// GNOME's custom shortcut for `velmorix --capture`: the pure decisions (keys, commands, paths,
// the offer), then the GSettings part on the real GNOME schemas with a memory backend of each
// test's own, and the remembered "No" in a config folder of the test's own.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

// GIO before Qt (its keyword macros clash with GIO's headers).
#include <gio/gio.h>
#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gsettingsbackend.h>

#include <QDir>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/qt/portal/UserConfigFile.h"
#include "platform/qt/trigger/GnomeCaptureShortcut.h"
#include "platform/qt/trigger/GnomeShortcutSettings.h"
#include "support/EditedText.h"

namespace {

using namespace gnome_shortcut;

constexpr char kProgram[] = "/usr/bin/velmorix";
const std::string kFolder = kCustomFolder;

TEST(GnomeShortcutKeys, AcceleratorsCompareAsGnomeDoes) {
  struct Case {
    const char* binding;
    std::optional<Accelerator> parsed;
  };
  const Case cases[] = {
      {"<Super><Alt>c", Accelerator{Accelerator::Super | Accelerator::Alt, "c"}},
      {"<Alt><Super>C", Accelerator{Accelerator::Super | Accelerator::Alt, "c"}},
      {"<Primary><Alt>F1", Accelerator{Accelerator::Control | Accelerator::Alt, "f1"}},
      {"<Ctrl><Shift>x", Accelerator{Accelerator::Control | Accelerator::Shift, "x"}},
      {"<Control><Mod1>Delete", Accelerator{Accelerator::Control | Accelerator::Alt, "delete"}},
      {"Print", Accelerator{0, "print"}},
      {"", std::nullopt},
      {"disabled", std::nullopt},
      {"<Super>", std::nullopt},
      {"<Nonsense>a", std::nullopt},
      {"<Super", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_accelerator(c.binding), c.parsed) << c.binding;
}

TEST(GnomeShortcutKeys, FirstCandidateNoShortcutUses) {
  struct Case {
    const char* name;
    std::vector<std::string> taken;
    const char* chosen;  // null: none free
  };
  std::vector<std::string> all_taken;
  for (const CandidateKey& key : kCandidateKeys) all_taken.emplace_back(key.binding);
  const Case cases[] = {
      {"nothing taken", {}, kCandidateKeys[0].binding},
      {"others taken", {"<Super>l", "", "disabled", "<Super><Alt>v"}, kCandidateKeys[0].binding},
      {"first taken, spelt otherwise", {"<Alt><Super>C"}, kCandidateKeys[1].binding},
      {"first two taken", {"<Mod1><Super>c", "<Shift><Super>c"}, kCandidateKeys[2].binding},
      {"same key, fewer modifiers", {"<Super>c", "<Alt>c"}, kCandidateKeys[0].binding},
      {"every one taken", all_taken, nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<CandidateKey> key = first_free_key(c.taken);
    if (!c.chosen) {
      EXPECT_FALSE(key) << c.name;
    } else {
      ASSERT_TRUE(key) << c.name;
      EXPECT_STREQ(key->binding, c.chosen) << c.name;
    }
  }
}

TEST(GnomeShortcutCommand, QuotedOnlyWhenNeededAndSplitBack) {
  struct Case {
    const char* program;
    const char* command;
  };
  const Case cases[] = {
      {"/usr/bin/velmorix", "/usr/bin/velmorix --capture"},
      {"/home/u/My Apps/velmorix", "'/home/u/My Apps/velmorix' --capture"},
      {"/home/u/it's/velmorix", "'/home/u/it'\\''s/velmorix' --capture"},
      {"/tmp/$HOME;rm/velmorix", "'/tmp/$HOME;rm/velmorix' --capture"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(capture_command(c.program), c.command) << c.program;
    const std::optional<std::vector<std::string>> words = split_command(capture_command(c.program));
    ASSERT_TRUE(words) << c.program;
    EXPECT_EQ(*words, (std::vector<std::string>{c.program, "--capture"})) << c.program;
    EXPECT_TRUE(runs_capture(capture_command(c.program), c.program)) << c.program;
  }
}

TEST(GnomeShortcutCommand, WhichCommandsRunOurCapture) {
  struct Case {
    const char* command;
    bool ours;
  };
  const Case cases[] = {
      {"/usr/bin/velmorix --capture", true},
      {"  velmorix   --capture ", true},
      {"/opt/velmorix/bin/velmorix --capture", true},
      {"\"/usr/bin/velmorix\" \"--capture\"", true},
      {"/usr/bin/velmorix", false},
      {"/usr/bin/velmorix --capture --other", false},
      {"/usr/bin/notvelmorix --capture", false},
      {"sh -c 'velmorix --capture'", false},
      {"gnome-screenshot", false},
      {"'/usr/bin/velmorix --capture", false},
      {"", false},
      // Split as GLib splits it for gnome-settings-daemon (found by the fuzz target
      // gnome_shortcut, which compares with g_shell_parse_argv): a comment after a space runs to
      // the line's end, and a backslash before a line break joins the lines.
      {"velmorix --capture # my key", true},
      {"velmorix --capture #it's mine", true},
      {"velmorix --capture\n# the old one:\n", true},
      {"velmorix --capture\t#tab", false},
      {"velmorix --capture#", false},
      {"velmorix \\\n--capture", true},
      {"velmorix --cap\\\nture", true},
      {"velmorix \\ #\n--capture", false},
  };
  for (const Case& c : cases) EXPECT_EQ(runs_capture(c.command, kProgram), c.ours) << c.command;
}

TEST(GnomeShortcutPath, FirstFreeCustomNumber) {
  struct Case {
    std::vector<std::string> paths;
    std::string chosen;
  };
  const Case cases[] = {
      {{}, kFolder + "custom0/"},
      {{kFolder + "custom0/", kFolder + "custom2/"}, kFolder + "custom1/"},
      {{kFolder + "custom1/", "/my/own/path/"}, kFolder + "custom0/"},
      {{kFolder + "custom0/", kFolder + "custom1/"}, kFolder + "custom2/"},
  };
  for (const Case& c : cases) EXPECT_EQ(new_custom_path(c.paths), c.chosen) << c.chosen;
}

TEST(GnomeShortcutOffer, WhatIsOffered) {
  const CustomShortcut users{kFolder + "custom0/", "Terminal", "kgx", "<Super><Alt>c"};
  const CustomShortcut ours{kFolder + "custom3/", "撮影", "velmorix --capture", "F9"};
  struct Case {
    const char* name;
    Settings settings;
    Offer::Kind kind;
    std::string path;     // of the new or the existing shortcut
    std::string binding;  // of the new shortcut
  };
  const Case cases[] = {
      {"no GNOME settings", {false, {}, {}}, Offer::Kind::NoGnomeSettings, "", ""},
      {"nothing yet", {true, {"<Super>l"}, {}}, Offer::Kind::Offer, kFolder + "custom0/", "<Super><Alt>c"},
      {"beside the user's",
       {true, {users.binding}, {users}},
       Offer::Kind::Offer,
       kFolder + "custom1/",
       "<Super><Shift>c"},
      {"ours already there",
       {true, {users.binding, ours.binding}, {users, ours}},
       Offer::Kind::AlreadyBound,
       ours.path,
       ""},
  };
  for (const Case& c : cases) {
    const Offer offer = plan_offer(c.settings, kProgram);
    EXPECT_EQ(offer.kind, c.kind) << c.name;
    EXPECT_EQ(offer.shortcut.path, c.path) << c.name;
    if (c.kind != Offer::Kind::Offer) continue;
    EXPECT_EQ(offer.shortcut.binding, c.binding) << c.name;
    EXPECT_EQ(offer.shortcut.command, "/usr/bin/velmorix --capture") << c.name;
    EXPECT_EQ(offer.shortcut.name, kShortcutName) << c.name;
    EXPECT_NE(offer_text(offer.key_label).find("「" + offer.key_label + "」"), std::string::npos) << c.name;
  }
  Settings full{true, {}, {}};
  for (const CandidateKey& key : kCandidateKeys) full.taken.emplace_back(key.binding);
  EXPECT_EQ(plan_offer(full, kProgram).kind, Offer::Kind::NoFreeKey);
}

TEST(GnomeShortcutOffer, OnlyInGnome) {
  struct Case {
    const char* current_desktop;
    bool gnome;
  };
  const Case cases[] = {
      {"GNOME", true}, {"ubuntu:GNOME", true}, {"gnome", true},           {"GNOME-Classic:GNOME", true}, {"KDE", false},
      {"", false},     {"X-Cinnamon", false},  {"GNOME-Flashback", false}};
  for (const Case& c : cases) EXPECT_EQ(is_gnome_desktop(c.current_desktop), c.gnome) << c.current_desktop;
}

// On Xorg the program reads the lone [Alt] itself: the question is for GNOME's Wayland session.
TEST(GnomeShortcutOffer, OnlyTheNameOwnerAsksInGnomesWaylandSessionUntilNo) {
  struct Case {
    bool owns_bus_name;
    const char* current_desktop;
    bool wayland_session;
    bool declined;
    bool wanted;
  };
  const Case cases[] = {{true, "ubuntu:GNOME", true, false, true},
                        {true, "GNOME", true, false, true},
                        {false, "ubuntu:GNOME", true, false, false},
                        {true, "KDE", true, false, false},
                        {true, "GNOME", true, true, false},
                        {true, "ubuntu:GNOME", false, false, false},
                        {true, "GNOME", false, false, false},
                        {true, "GNOME", false, true, false},
                        {true, "KDE", false, false, false}};
  for (const Case& c : cases)
    EXPECT_EQ(offer_wanted(c.owns_bus_name, c.current_desktop, c.wayland_session, c.declined), c.wanted)
        << c.owns_bus_name << " " << c.current_desktop << " wayland " << c.wayland_session << " declined "
        << c.declined;
}

// ---- GSettings, on the GNOME schemas installed (the test set installs them) ----

class GnomeShortcutSettings : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(g_settings_schema_source_get_default());
    backend_ = g_memory_settings_backend_new();
  }
  void TearDown() override { g_object_unref(backend_); }

  GSettings* open(const char* schema, const char* path = nullptr) {
    GSettingsSchema* found = g_settings_schema_source_lookup(g_settings_schema_source_get_default(), schema, TRUE);
    EXPECT_TRUE(found) << schema;
    GSettings* settings = g_settings_new_full(found, backend_, path);
    g_settings_schema_unref(found);
    return settings;
  }
  // Writes a custom shortcut's keys at its path, as GNOME's settings would.
  void write_entry(const CustomShortcut& shortcut) {
    GSettings* entry = open(kCustomSchema, shortcut.path.c_str());
    g_settings_set_string(entry, "name", shortcut.name.c_str());
    g_settings_set_string(entry, "command", shortcut.command.c_str());
    g_settings_set_string(entry, "binding", shortcut.binding.c_str());
    g_object_unref(entry);
  }
  // The keys at a path.
  CustomShortcut entry_at(const std::string& path) {
    GSettings* entry = open(kCustomSchema, path.c_str());
    CustomShortcut shortcut{path, {}, {}, {}};
    for (auto [key, text] : {std::pair{"name", &shortcut.name}, {"command", &shortcut.command}, {"binding", &shortcut.binding}}) {
      gchar* value = g_settings_get_string(entry, key);
      *text = value;
      g_free(value);
    }
    g_object_unref(entry);
    return shortcut;
  }
  void set_listed(const std::vector<std::string>& paths) {
    std::vector<const gchar*> list;
    for (const std::string& path : paths) list.push_back(path.c_str());
    list.push_back(nullptr);
    GSettings* media_keys = open(kMediaKeysSchema);
    g_settings_set_strv(media_keys, kCustomListKey, list.data());
    g_object_unref(media_keys);
  }
  // Writes a custom shortcut as GNOME's settings would, and lists it.
  void users_shortcut(const CustomShortcut& shortcut) {
    write_entry(shortcut);
    std::vector<std::string> paths = listed();
    paths.push_back(shortcut.path);
    set_listed(paths);
  }
  std::vector<std::string> listed() {
    GSettings* media_keys = open(kMediaKeysSchema);
    gchar** list = g_settings_get_strv(media_keys, kCustomListKey);
    std::vector<std::string> paths(list, list + g_strv_length(list));
    g_strfreev(list);
    g_object_unref(media_keys);
    return paths;
  }
  // What GNOME's settings do when the user removes a custom shortcut: its keys go back to their
  // defaults, and its path leaves the list.
  void remove_as_gnome_does(const std::string& path) {
    GSettings* entry = open(kCustomSchema, path.c_str());
    for (const char* key : {"name", "command", "binding"}) g_settings_reset(entry, key);
    g_object_unref(entry);
    std::vector<std::string> paths = listed();
    std::erase(paths, path);
    set_listed(paths);
  }

  GSettingsBackend* backend_ = nullptr;
};

TEST_F(GnomeShortcutSettings, ReadsGnomesOwnDefaults) {
  const Settings settings = read_settings(backend_);
  ASSERT_TRUE(settings.available);
  EXPECT_TRUE(settings.custom.empty());
  // One default of each schema the test set installs: the window manager's, the shell's,
  // mutter's, mutter's Wayland one and the media keys'.
  for (const char* binding : {"<Super>Tab", "<Super>s", "<Super>Left", "<Primary><Alt>F1", "<Super>l"})
    EXPECT_NE(std::find(settings.taken.begin(), settings.taken.end(), binding), settings.taken.end()) << binding;
  const Offer offer = plan_offer(settings, kProgram);
  EXPECT_EQ(offer.kind, Offer::Kind::Offer);
  EXPECT_EQ(offer.shortcut.binding, kCandidateKeys[0].binding);
}

TEST_F(GnomeShortcutSettings, KeysTheUserGaveGnomeAreNotOffered) {
  GSettings* wm = open("org.gnome.desktop.wm.keybindings");
  const gchar* close[] = {"<Alt><Super>c", nullptr};
  ASSERT_TRUE(g_settings_set_strv(wm, "close", close));
  g_object_unref(wm);
  users_shortcut({kFolder + "custom0/", "Terminal", "kgx", "<Shift><Super>c"});
  const Offer offer = plan_offer(read_settings(backend_), kProgram);
  EXPECT_EQ(offer.kind, Offer::Kind::Offer);
  EXPECT_EQ(offer.shortcut.binding, kCandidateKeys[2].binding);
  EXPECT_EQ(offer.shortcut.path, kFolder + "custom1/");
}

TEST_F(GnomeShortcutSettings, AddedBesideTheUsersWhichStayAsTheyWere) {
  const CustomShortcut users{kFolder + "custom0/", "Terminal", "kgx", "<Super>t"};
  users_shortcut(users);
  const Offer offer = plan_offer(read_settings(backend_), kProgram);
  ASSERT_EQ(offer.kind, Offer::Kind::Offer);
  ASSERT_TRUE(add_custom_shortcut(offer.shortcut, backend_));
  const Settings after = read_settings(backend_);
  ASSERT_EQ(after.custom.size(), 2u);
  EXPECT_EQ(after.custom[0].path, users.path);
  EXPECT_EQ(after.custom[0].name, users.name);
  EXPECT_EQ(after.custom[0].command, users.command);
  EXPECT_EQ(after.custom[0].binding, users.binding);
  EXPECT_EQ(after.custom[1].path, offer.shortcut.path);
  EXPECT_EQ(after.custom[1].command, offer.shortcut.command);
  EXPECT_EQ(after.custom[1].binding, offer.shortcut.binding);
  // Once there, nothing more is offered.
  EXPECT_EQ(plan_offer(after, kProgram).kind, Offer::Kind::AlreadyBound);
}

TEST_F(GnomeShortcutSettings, NeverWritesOverAListedShortcut) {
  const CustomShortcut users{kFolder + "custom0/", "Terminal", "kgx", "<Super>t"};
  users_shortcut(users);
  EXPECT_FALSE(add_custom_shortcut({users.path, kShortcutName, capture_command(kProgram), "<Super><Alt>c"}, backend_));
  const Settings after = read_settings(backend_);
  ASSERT_EQ(after.custom.size(), 1u);
  EXPECT_EQ(after.custom[0].command, users.command);
  EXPECT_EQ(after.custom[0].binding, users.binding);
  EXPECT_EQ(listed(), std::vector<std::string>{users.path});
}

// ---- Properties over generated custom-shortcut lists ----
//
// The user's list of custom shortcuts in every shape (GNOME's customN paths with gaps and
// repeats, folders of the user's own, paths GNOME cannot use, bytes that are not UTF-8 where
// only the pure list is concerned, shortcuts with any name, command and binding, one of them
// ours already): our path goes at the end and every entry of the user's stays; taken away as
// GNOME's settings do, the list comes back as it was.

// A path a user's list may hold.
rc::Gen<std::string> listed_path() {
  return rc::gen::weightedOneOf<std::string>({
      {6, rc::gen::map(rc::gen::inRange(0, 6), [](int n) { return kFolder + "custom" + std::to_string(n) + "/"; })},
      {2, rc::gen::map(rc::gen::inRange(0, 4), [](int n) { return "/org/example/my-keys/k" + std::to_string(n) + "/"; })},
      // Paths GNOME cannot use: they stay in the list, nothing is read from them.
      {2, rc::gen::element<std::string>("", "relative/", kFolder + "custom7", "/a//b/", kFolder + "custom8//")},
  });
}

// A name, command or binding as a user may have it (UTF-8, as GSettings keeps strings).
rc::Gen<std::string> shortcut_text() {
  return rc::gen::weightedOneOf<std::string>({
      {8, rc::gen::element<std::string>("", "Terminal", "端末を開く", "kgx", "sh -c 'echo \\\"x\\\"'", "'unbalanced",
                                        "<Super>t", "<Super><Alt>c", "<Shift><Super>c", "<Control><Alt><Shift>c",
                                        "<Super><Alt>x", "disabled")},
      // Ours already, made by an earlier run or by hand.
      {1, rc::gen::element<std::string>("velmorix --capture", "/usr/bin/velmorix --capture")},
      {1, rc::gen::map(rc::gen::container<std::string>(rc::gen::inRange<char>(0x20, 0x7f)), [](std::string text) { return text; })},
  });
}

// The list as one text, for a readable failure.
std::string dump(const std::vector<std::string>& paths) {
  std::string text;
  for (const std::string& path : paths) text += path + "\n";
  return text;
}

bool usable(const std::string& path) {
  return !path.empty() && path.front() == '/' && path.back() == '/' && path.find("//") == std::string::npos;
}

// The pure list: our path at the end, nothing else changed; a listed path is never taken; and
// GNOME's removal gives back the list.
RC_GTEST_PROP(GnomeShortcutListProperties, OurPathAppendedAndTakenAwayGivesBackTheList, ()) {
  const auto paths = *rc::gen::container<std::vector<std::string>>(
      rc::gen::weightedOneOf<std::string>({{4, listed_path()}, {1, edited_text::user_bytes_sometimes_long()}}));
  const std::string ours = new_custom_path(paths);
  RC_ASSERT(std::find(paths.begin(), paths.end(), ours) == paths.end());
  for (const std::string& path : {ours, *listed_path()}) {
    const std::optional<std::vector<std::string>> with = listed_with(paths, path);
    const bool listed = std::find(paths.begin(), paths.end(), path) != paths.end();
    RC_TAG(listed ? "listed already" : "added");
    if (listed) {
      RC_ASSERT(!with.has_value());
      continue;
    }
    RC_ASSERT(with.has_value());
    std::vector<std::string> expected = paths;
    expected.push_back(path);
    edited_text::same_bytes("the list with ours", dump(expected), dump(*with));
    std::vector<std::string> taken_away = *with;
    std::erase(taken_away, path);
    edited_text::same_bytes("the list after ours went", dump(paths), dump(taken_away));
  }
}

// The same through GSettings, on the real schemas with a memory backend of each case's own:
// the offer read from the settings, ours added, every listed shortcut of the user's as it was;
// then GNOME's settings take ours away and every key is as before.
RC_GTEST_FIXTURE_PROP(GnomeShortcutSettings, AddedThenTakenAwayAsGnomeDoesGivesBackTheSettings, ()) {
  const auto paths = *rc::gen::container<std::vector<std::string>>(listed_path());
  std::vector<std::string> written;  // usable paths with keys, listed or left over
  for (const std::string& path : paths)
    if (usable(path) && std::find(written.begin(), written.end(), path) == written.end()) {
      write_entry({path, *shortcut_text(), *shortcut_text(), *shortcut_text()});
      written.push_back(path);
    }
  set_listed(paths);
  const auto entry_text = [&](const std::string& path) {
    const CustomShortcut entry = entry_at(path);
    return path + ": " + entry.name + " | " + entry.command + " | " + entry.binding + "\n";
  };
  const auto snapshot = [&](const std::vector<std::string>& at) {
    std::string text = dump(listed()) + "--\n";
    for (const std::string& path : at) text += entry_text(path);
    return text;
  };

  const Offer offer = plan_offer(read_settings(backend_), kProgram);
  RC_TAG(offer.kind == Offer::Kind::Offer ? "offered" : offer.kind == Offer::Kind::AlreadyBound ? "bound already" : "no key free");
  std::vector<std::string> watched = written;
  if (offer.kind == Offer::Kind::Offer) {
    RC_ASSERT(std::find(paths.begin(), paths.end(), offer.shortcut.path) == paths.end());
    watched.push_back(offer.shortcut.path);
  }
  const std::string before = snapshot(watched);
  if (offer.kind != Offer::Kind::Offer) return;
  std::vector<std::string> users;
  for (const std::string& path : written) users.push_back(entry_text(path));

  RC_ASSERT(add_custom_shortcut(offer.shortcut, backend_));
  std::vector<std::string> with_ours = paths;
  with_ours.push_back(offer.shortcut.path);
  edited_text::same_bytes("the list with ours", dump(with_ours), dump(listed()));
  for (std::size_t i = 0; i < written.size(); ++i)
    edited_text::same_bytes("a shortcut of the user's", users[i], entry_text(written[i]));
  const CustomShortcut added = entry_at(offer.shortcut.path);
  RC_ASSERT(added.command == offer.shortcut.command);
  RC_ASSERT(added.binding == offer.shortcut.binding);
  RC_ASSERT(plan_offer(read_settings(backend_), kProgram).kind == Offer::Kind::AlreadyBound);

  remove_as_gnome_does(offer.shortcut.path);
  edited_text::same_bytes("the settings after GNOME took ours away", before, snapshot(watched));
}

// ---- The remembered "No" ----

class ConfigFolder : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    const char* old = std::getenv("XDG_CONFIG_HOME");
    if (old) old_ = old;
    setenv("XDG_CONFIG_HOME", home_.path().toUtf8().constData(), 1);
  }
  void TearDown() override {
    if (old_)
      setenv("XDG_CONFIG_HOME", old_->c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
  }
  std::string folder() const { return home_.path().toStdString() + "/velmorix"; }

  QTemporaryDir home_;
  std::optional<std::string> old_;
};

TEST_F(ConfigFolder, NoIsRememberedInAFileOfTheUsersOnly) {
  EXPECT_FALSE(offer_declined());
  ASSERT_TRUE(remember_offer_declined());
  EXPECT_TRUE(offer_declined());
  struct stat status {};
  ASSERT_EQ(::stat((folder() + "/gnome-shortcut-declined").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(folder().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700u);
}

TEST_F(ConfigFolder, ALinkUnderTheNameIsNeitherReadNorWrittenThrough) {
  const std::string elsewhere = home_.path().toStdString() + "/elsewhere";
  std::ofstream(elsewhere) << "someone else's";
  ASSERT_EQ(::mkdir(folder().c_str(), 0700), 0);
  ASSERT_EQ(::symlink(elsewhere.c_str(), (folder() + "/gnome-shortcut-declined").c_str()), 0);
  EXPECT_FALSE(offer_declined());
  ASSERT_TRUE(remember_offer_declined());
  EXPECT_TRUE(offer_declined());
  std::stringstream kept;
  kept << std::ifstream(elsewhere).rdbuf();
  EXPECT_EQ(kept.str(), "someone else's");
  // The link was replaced by a file, and no temporary file is left beside it.
  EXPECT_EQ(QDir(QString::fromStdString(folder())).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("gnome-shortcut-declined")});
  struct stat status {};
  ASSERT_EQ(::lstat((folder() + "/gnome-shortcut-declined").c_str(), &status), 0);
  EXPECT_TRUE(S_ISREG(status.st_mode));
}

}  // namespace
