// GnomeCaptureShortcut: the capture bound to a key through GNOME's own settings.
//
// GNOME reports no lone [Alt] to any program. What works on every GNOME is a custom shortcut
// (Settings › Keyboard › Custom Shortcuts) that runs `velmorix --capture`. At start-up the
// program offers to add one, with a key that clashes with none of GNOME's own shortcuts; the
// user changes it there later. It never changes or removes a shortcut of the user's, and
// offers nothing when one already runs `velmorix --capture`.
//
// GNOME keeps custom shortcuts in GSettings: the key custom-keybindings of
// org.gnome.settings-daemon.plugins.media-keys lists paths, each holding a relocatable
// org.gnome.settings-daemon.plugins.media-keys.custom-keybinding with name, command and
// binding. gnome-settings-daemon splits the command into words as a shell would (quotes, no
// expansion) and starts it without a shell.
//
// The decisions are pure functions below; GnomeShortcutSettings.h reads and writes GSettings.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gnome_shortcut {

inline constexpr char kMediaKeysSchema[] = "org.gnome.settings-daemon.plugins.media-keys";
inline constexpr char kCustomListKey[] = "custom-keybindings";
inline constexpr char kCustomSchema[] = "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding";
inline constexpr char kCustomFolder[] = "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/";
// GNOME's own keybinding schemas whose keys may clash with ours (those present are read).
inline constexpr const char* kKeybindingSchemas[] = {"org.gnome.desktop.wm.keybindings", "org.gnome.shell.keybindings",
                                                     "org.gnome.mutter.keybindings",
                                                     "org.gnome.mutter.wayland.keybindings", kMediaKeysSchema};

// The name the shortcut has in GNOME's settings.
inline constexpr char kShortcutName[] = "Velmorix で撮影";

// The user-facing texts (Japanese). The offer: {key} is the key's label.
inline const char* const kShortcutOfferTitle = "Velmorix: 撮影キー";
inline const char* const kShortcutOfferQuestion =
    "GNOME では [Alt] だけで撮影することができません。\n"
    "代わりに、撮影キー {key} を GNOME の設定に追加しますか？\n\n"
    "追加したキーはあとで「設定」›「キーボード」›「カスタムショートカット」で変えたり消したりできます。";
inline const char* const kShortcutAddFailedMessage =
    "撮影キーを GNOME の設定に追加できませんでした。「設定」›「キーボード」›「カスタムショートカット」で、"
    "コマンド「velmorix --capture」を好きなキーに割り当ててください。";
inline const char* const kShortcutNoFreeKeyMessage =
    "撮影キーの候補はどれも GNOME のほかのショートカットに使われています。「設定」›「キーボード」›"
    "「カスタムショートカット」で、コマンド「velmorix --capture」を空いているキーに割り当ててください。";

// A key the program may offer: as GSettings stores it, and as GNOME's settings show it.
struct CandidateKey {
  const char* binding;
  const char* label;
};
// In order of preference; each has a modifier that keeps it from clashing with typing.
inline constexpr CandidateKey kCandidateKeys[] = {
    {"<Super><Alt>c", "Super+Alt+C"},
    {"<Super><Shift>c", "Shift+Super+C"},
    {"<Control><Alt><Shift>c", "Shift+Ctrl+Alt+C"},
    {"<Super><Alt>x", "Super+Alt+X"},
};

// A key combination as GNOME compares them: the modifiers (GTK's accelerator names, with
// their synonyms) and the key's name without regard to case.
struct Accelerator {
  enum Modifier : unsigned { Shift = 1, Control = 2, Alt = 4, Super = 8, Hyper = 16, Meta = 32 };
  unsigned modifiers = 0;
  std::string key;  // lower case
  bool operator==(const Accelerator&) const = default;
};
// None for an empty binding, "disabled", or text that names no key.
std::optional<Accelerator> parse_accelerator(std::string_view binding);

// The first candidate none of `taken` (bindings as GSettings stores them) uses; none when
// every one is taken.
std::optional<CandidateKey> first_free_key(const std::vector<std::string>& taken);

// A custom shortcut as GSettings holds it.
struct CustomShortcut {
  std::string path;
  std::string name;
  std::string command;
  std::string binding;
};

// The command line GNOME runs: the program's absolute path, quoted when it needs to be, and
// --capture.
std::string capture_command(const std::string& program_path);
// The words of a command line as GNOME splits it (g_shell_parse_argv: quotes, backslashes and
// comments, no expansion); none when it cannot be split.
std::optional<std::vector<std::string>> split_command(std::string_view command);
// Whether `command` runs this program's --capture: the program by `program_path` or by the name
// velmorix, with --capture as its only argument.
bool runs_capture(std::string_view command, const std::string& program_path);
// The shortcut among `shortcuts` that runs this program's --capture; none when there is none.
std::optional<CustomShortcut> capture_shortcut_among(const std::vector<CustomShortcut>& shortcuts,
                                                     const std::string& program_path);
// Whether `shortcut` is the one the offer added: its name and a command that runs this
// program's --capture. A shortcut the user made for the command under a name of their own is
// the user's.
bool added_by_velmorix(const CustomShortcut& shortcut, const std::string& program_path);
// The path of a new custom shortcut, as GNOME's settings name them: the first
// .../custom-keybindings/customN/ not in `paths`.
std::string new_custom_path(const std::vector<std::string>& paths);
// The custom-keybindings list with `path` at its end: every path the user's list holds stays as
// it is and where it is, duplicates and paths GNOME cannot use included (GNOME's settings take a
// shortcut away again by dropping its path, which gives back the list as it was). None when
// `path` is listed already: a listed shortcut is never written over.
std::optional<std::vector<std::string>> listed_with(std::vector<std::string> paths, const std::string& path);

// What GNOME's settings hold, as far as the offer needs it.
struct Settings {
  bool available = false;              // the media-keys schema is installed
  std::vector<std::string> taken;      // every binding of the keybinding schemas and custom shortcuts
  std::vector<CustomShortcut> custom;  // the user's custom shortcuts, in the list's order
};

struct Offer {
  enum class Kind { Offer, AlreadyBound, NoFreeKey, NoGnomeSettings };
  Kind kind = Kind::NoGnomeSettings;
  CustomShortcut shortcut;  // for Offer: the new shortcut; for AlreadyBound: the user's
  std::string key_label;    // for Offer
};
Offer plan_offer(const Settings& settings, const std::string& program_path);
// The offer's question with the key's label in it.
std::string offer_text(const std::string& key_label);

// Whether XDG_CURRENT_DESKTOP's value (a list separated by ':') names GNOME.
bool is_gnome_desktop(std::string_view current_desktop);
// Whether the offer is made at start-up: only by the Velmorix that owns the D-Bus name (the
// command reaches that one), only in GNOME's Wayland session (on Xorg the program reads the
// lone [Alt] itself), and not after the user said "No".
bool offer_wanted(bool owns_bus_name, std::string_view current_desktop, bool wayland_session, bool declined);

// The user's "No", kept in the user's config folder so that the offer is not made at each start.
inline constexpr char kDeclinedFile[] = "gnome-shortcut-declined";
bool offer_declined();
bool remember_offer_declined();

}  // namespace gnome_shortcut
