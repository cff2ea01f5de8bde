// The names of the working folder's files as Windows' file calls take them past MAX_PATH
// (260 characters): a folder with a long path plus the program's longest file name passes
// that limit, and a relative name is held to it. Absolute names in the extended-length form
// ("\\?\") are not; Windows then skips its own clean-up of the name, so the full path is made
// first. Defined in SafeFile_win32.cpp.
#pragma once

#include <string>

// A full path (as GetFullPathNameW makes it) in the extended-length form: "C:\a\b.bmp" becomes
// "\\?\C:\a\b.bmp", a shared folder's "\\server\share\a" becomes "\\?\UNC\server\share\a".
// A path in that form already, a device ("\\.\NUL") and anything else stay as they are.
std::wstring extended_length_path(const std::wstring& full_path);

// A name of the program (UTF-8, relative to the current folder or absolute) as the
// extended-length form of its full path; the name itself when it has no full path.
std::wstring extended_length_path_of(const std::string& name);
