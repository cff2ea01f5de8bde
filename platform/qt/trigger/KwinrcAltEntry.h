// KwinrcAltEntry: the text of a kwinrc file, with and without the entry through which KWin 5.27
// calls Velmorix when a lone [Alt] is let go.
//
// KWin 5.27 reads its group [ModifierOnlyShortcuts] with KConfig: `Alt=service,path,interface,
// method` makes it call that D-Bus method at the release of a lone [Alt]. It has no default
// for Alt (only Meta has one), and an entry with an empty value turns the key off: a user who
// wrote `Alt=` chose that, and the program never replaces it.
//
// The functions here are pure (text in, text out), so that every shape of a kwinrc is tested
// without a file: they change only the lines of our entry (and the group header they added),
// and keep every other byte, comment, ordering and line end (LF or CRLF) as it was.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kwinrc {

// The group KWin 5.27 reads its modifier-only shortcuts from, and the value that points the
// lone [Alt] at Velmorix's Capture method.
inline constexpr std::string_view kGroupHeader = "[ModifierOnlyShortcuts]";
inline constexpr std::string_view kOurAltValue =
    "io.github.velmorix.Velmorix,/io/github/velmorix/Velmorix,io.github.velmorix.Velmorix,Capture";

enum class AltEntry {
  Absent,  // no Alt entry: a lone [Alt] calls nothing
  Ours,    // our entry and no other (also one left by a Velmorix that crashed)
  Users,   // an Alt entry that is not ours, also an empty one (it turns the key off)
  Locked,  // the file or the group is marked immutable ([$i]): an entry here would not count
  // A line KConfig reads in a way nobody can rely on (a group header without its ']', after
  // which KConfig files the lines under the group before it; an escape it refuses in a group
  // name or in a key of our group): which group and key a line belongs to is not certain, so the
  // file is left as it is.
  Unreadable,
};

// What the text says about the lone [Alt].
AltEntry inspect_alt_entry(std::string_view text);
// The first line (counted from 1) that makes the text Unreadable; 0 when there is none.
std::size_t unreadable_line(std::string_view text);

struct WithOurEntry {
  std::string text;
  // The group holds nothing but our entry: it was added now or left by a crashed run, and goes
  // again with our entry.
  bool group_is_ours = false;
};

// The text with our Alt entry in the group (added at the end of the first [ModifierOnlyShortcuts]
// group, or in a new group at the end of the file). None when the state is Users, Locked or
// Unreadable: then nothing may be written. Unchanged text when our entry is there already.
std::optional<WithOurEntry> with_our_alt_entry(std::string_view text);

// The text without our Alt entries; with drop_empty_group, a group left with nothing in it goes
// too, together with the blank line before it, and the line end our lines made the last line
// take. Other lines stay as they are: the text before with_our_alt_entry comes back byte for
// byte.
std::string without_our_alt_entry(std::string_view text, bool drop_empty_group);

}  // namespace kwinrc
