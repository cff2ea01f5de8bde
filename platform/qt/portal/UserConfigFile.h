// Small files of the program's own in the user's config folder, $XDG_CONFIG_HOME/velmorix
// (~/.config/velmorix by default): answers to remember between starts and grants from the
// desktop, such as the screen-cast portal's restore token.
//
// They are read and written by the user only (folder 0700, files 0600: a restore token lets
// whoever holds it record the screen without a dialog), saved as one step (a new file beside
// the old one, then a rename), and never through a link planted under their names.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// The folder: $XDG_CONFIG_HOME/velmorix when XDG_CONFIG_HOME is an absolute path, else
// $HOME/.config/velmorix. Empty when neither can be told.
std::string user_config_folder();

// Saves `content` as the file `file_name` of the folder (made when missing), mode 0600. False,
// with the file as it was, when it could not be saved.
bool save_user_config_file(const std::string& file_name, const std::string& content);
// The content of the file `file_name` of the folder; none when it is missing, is not a regular
// file (a link is not followed), or is longer than `limit` bytes.
std::optional<std::string> read_user_config_file(const std::string& file_name, std::size_t limit = 4096);
// Removes the file (a link under its name, never what it points to).
void remove_user_config_file(const std::string& file_name);

// What removing the folder did.
struct UserConfigFolderRemoval {
  bool existed = false;            // there was a folder (or a link under its name)
  std::vector<std::string> names;  // the names it held, sorted
  std::string link_target;         // where a link under the folder's name led (it alone went)
  std::string left;                // empty when everything went; else the first path that stayed
};
// Removes the folder and everything in it. Links are removed, never followed: a link under the
// folder's own name goes alone, and what it leads to (which may be any folder of the user's)
// stays as it is.
UserConfigFolderRemoval remove_user_config_folder();
