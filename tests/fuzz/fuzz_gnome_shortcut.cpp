// GNOME's keybinding settings as the user and other programs left them: any strings for the
// bindings, the custom shortcuts' paths, names, commands and keys, and the program's own path.
// The offer never names a listed path, never a key that is taken, and its command runs this
// program's --capture as GNOME splits it; a command is split into the words GNOME runs (GLib's
// g_shell_parse_argv, what gnome-settings-daemon splits with).
#include <glib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "platform/qt/trigger/GnomeCaptureShortcut.h"

using namespace gnome_shortcut;

namespace {

// The words GLib splits a command line into; none when it refuses it.
std::optional<std::vector<std::string>> glib_words(const std::string& command) {
  gchar** argv = nullptr;
  if (!g_shell_parse_argv(command.c_str(), nullptr, &argv, nullptr)) return std::nullopt;
  std::vector<std::string> words;
  for (gchar** word = argv; *word; ++word) words.emplace_back(*word);
  g_strfreev(argv);
  return words;
}

// A text as GSettings holds it: a C string, ending at its first zero byte.
std::string c_string(const std::string& text) { return text.substr(0, text.find('\0')); }

bool taken_by(const CustomShortcut& shortcut, const std::vector<std::string>& taken) {
  const std::optional<Accelerator> ours = parse_accelerator(shortcut.binding);
  for (const std::string& binding : taken)
    if (parse_accelerator(binding) == ours) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  Settings settings;
  settings.available = input.flag();
  const std::string program_path = input.text();
  for (int i = input.number<std::uint8_t>() % 9; i > 0; --i) settings.taken.push_back(c_string(input.text()));
  for (int i = input.number<std::uint8_t>() % 9; i > 0; --i) {
    CustomShortcut shortcut;
    shortcut.path = c_string(input.text());
    shortcut.name = c_string(input.text());
    shortcut.command = c_string(input.text());
    shortcut.binding = c_string(input.text());
    settings.taken.push_back(shortcut.binding);
    settings.custom.push_back(shortcut);
  }

  // A command GLib can split is split into the same words; the program's own command always is.
  for (const CustomShortcut& shortcut : settings.custom)
    if (const std::optional<std::vector<std::string>> words = glib_words(shortcut.command))
      FUZZ_CHECK(split_command(shortcut.command) == words);
  if (program_path.find('\0') == std::string::npos)
    FUZZ_CHECK(glib_words(capture_command(program_path)) == std::vector<std::string>({program_path, "--capture"}));

  const Offer offer = plan_offer(settings, program_path);
  switch (offer.kind) {
    case Offer::Kind::NoGnomeSettings:
      FUZZ_CHECK(!settings.available);
      break;
    case Offer::Kind::AlreadyBound:
      FUZZ_CHECK(settings.available && runs_capture(offer.shortcut.command, program_path));
      break;
    case Offer::Kind::NoFreeKey:
      FUZZ_CHECK(settings.available);
      for (const CandidateKey& key : kCandidateKeys) FUZZ_CHECK(taken_by({"", "", "", key.binding}, settings.taken));
      break;
    case Offer::Kind::Offer:
      FUZZ_CHECK(settings.available && !taken_by(offer.shortcut, settings.taken));
      FUZZ_CHECK(offer.shortcut.path.starts_with(kCustomFolder) && offer.shortcut.path.ends_with('/'));
      for (const CustomShortcut& shortcut : settings.custom) {
        FUZZ_CHECK(shortcut.path != offer.shortcut.path);
        FUZZ_CHECK(!runs_capture(shortcut.command, program_path));
      }
      FUZZ_CHECK(runs_capture(offer.shortcut.command, program_path));
      break;
  }
  return 0;
}
