// The small settings files of the working directory. Only regular files are read or written:
// a FIFO, a device, a folder or a link to one of them under a setting's name counts as a file
// that cannot be opened, so nothing planted there can make the program wait.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The common way of writing a setting: delete the file (a failure is ignored), create it
// anew and write the number with "%d", no line break. A file that cannot be created is
// skipped without a message; false then.
bool write_setting_number(const std::string& name, int value);

// Creates or overwrites the file with the text as it stands.
bool write_setting_text(const std::string& name, const std::string& text);

// The last line of a text file, read in pieces of at most 255 characters: a longer line
// counts in pieces and the last piece wins; a line break that ends the piece is kept, and a
// zero byte ends the piece as it ends a C string. The empty text for an empty file. None when
// the file cannot be opened, and when its last line is so long (megabytes) that where its
// pieces begin is not read.
std::optional<std::string> read_last_line(const std::string& name);
// The same rule on bytes already read: a file's end, `whole_file` when nothing comes before it.
std::optional<std::string> last_line_of(std::string_view bytes, bool whole_file);

// The last character of a text file as a one-character text (empty for an empty file);
// none when the file cannot be opened.
std::optional<std::string> read_last_character(const std::string& name);
