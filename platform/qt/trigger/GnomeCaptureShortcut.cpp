#include "platform/qt/trigger/GnomeCaptureShortcut.h"

#include "platform/qt/portal/UserConfigFile.h"

#include <algorithm>
#include <cctype>

namespace gnome_shortcut {
namespace {

std::string lower(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return result;
}

// GTK's modifier names and their synonyms (gtk_accelerator_parse).
std::optional<unsigned> modifier_of(const std::string& name) {
  static constexpr struct {
    const char* name;
    unsigned modifier;
  } kNames[] = {{"shift", Accelerator::Shift}, {"control", Accelerator::Control}, {"ctrl", Accelerator::Control},
                {"ctl", Accelerator::Control}, {"primary", Accelerator::Control}, {"alt", Accelerator::Alt},
                {"mod1", Accelerator::Alt},    {"super", Accelerator::Super},     {"hyper", Accelerator::Hyper},
                {"meta", Accelerator::Meta}};
  for (const auto& entry : kNames)
    if (name == entry.name) return entry.modifier;
  return std::nullopt;
}

// Characters a path may hold and stay one word unquoted.
bool needs_no_quotes(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) {
    return std::isalnum(c) || std::string_view("/._+-@%,:=").find(char(c)) != std::string_view::npos;
  });
}

}  // namespace

std::optional<Accelerator> parse_accelerator(std::string_view binding) {
  Accelerator accelerator;
  while (!binding.empty() && binding.front() == '<') {
    const std::size_t close = binding.find('>');
    if (close == std::string_view::npos) return std::nullopt;
    const std::optional<unsigned> modifier = modifier_of(lower(binding.substr(1, close - 1)));
    if (!modifier) return std::nullopt;
    accelerator.modifiers |= *modifier;
    binding.remove_prefix(close + 1);
  }
  if (binding.empty() || binding == "disabled") return std::nullopt;
  accelerator.key = lower(binding);
  return accelerator;
}

std::optional<CandidateKey> first_free_key(const std::vector<std::string>& taken) {
  std::vector<Accelerator> used;
  for (const std::string& binding : taken)
    if (const std::optional<Accelerator> accelerator = parse_accelerator(binding)) used.push_back(*accelerator);
  for (const CandidateKey& candidate : kCandidateKeys)
    if (std::find(used.begin(), used.end(), *parse_accelerator(candidate.binding)) == used.end()) return candidate;
  return std::nullopt;
}

std::string capture_command(const std::string& program_path) {
  if (needs_no_quotes(program_path)) return program_path + " --capture";
  // Single quotes keep everything as it is; a quote inside ends them, is escaped and reopens.
  std::string quoted = "'";
  for (const char c : program_path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "' --capture";
}

std::optional<std::vector<std::string>> split_command(std::string_view command) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  for (std::size_t i = 0; i < command.size(); ++i) {
    const char c = command[i];
    // A '#' at the start or after a space or a line break (not a tab) begins a comment, which
    // runs through the next line break; a word it follows goes on after it.
    if (c == '#' && (i == 0 || command[i - 1] == ' ' || command[i - 1] == '\n')) {
      const std::size_t newline = command.find('\n', i);
      if (newline == std::string_view::npos) break;
      i = newline;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\n') {
      if (in_word) words.push_back(std::move(word));
      word.clear();
      in_word = false;
      continue;
    }
    if (c == '\\') {
      if (i + 1 >= command.size()) return std::nullopt;
      // A backslash before a line break joins the lines: both go, and no word begins.
      if (command[++i] == '\n') continue;
      in_word = true;
      word += command[i];
      continue;
    }
    in_word = true;
    if (c == '\'') {
      const std::size_t end = command.find('\'', i + 1);
      if (end == std::string_view::npos) return std::nullopt;
      word += command.substr(i + 1, end - i - 1);
      i = end;
    } else if (c == '"') {
      for (++i;; ++i) {
        if (i >= command.size()) return std::nullopt;
        if (command[i] == '"') break;
        // Inside double quotes a backslash escapes only these.
        if (command[i] == '\\' && i + 1 < command.size() &&
            std::string_view("\"\\$`\n").find(command[i + 1]) != std::string_view::npos)
          ++i;
        word += command[i];
      }
    } else {
      word += c;
    }
  }
  if (in_word) words.push_back(std::move(word));
  return words;
}

bool runs_capture(std::string_view command, const std::string& program_path) {
  const std::optional<std::vector<std::string>> words = split_command(command);
  if (!words || words->size() != 2 || (*words)[1] != "--capture") return false;
  const std::string& program = (*words)[0];
  return program == program_path || program == "velmorix" ||
         (program.size() > 9 && program.compare(program.size() - 9, 9, "/velmorix") == 0);
}

std::optional<CustomShortcut> capture_shortcut_among(const std::vector<CustomShortcut>& shortcuts,
                                                     const std::string& program_path) {
  for (const CustomShortcut& shortcut : shortcuts)
    if (runs_capture(shortcut.command, program_path)) return shortcut;
  return std::nullopt;
}

bool added_by_velmorix(const CustomShortcut& shortcut, const std::string& program_path) {
  return shortcut.name == kShortcutName && runs_capture(shortcut.command, program_path);
}

std::string new_custom_path(const std::vector<std::string>& paths) {
  for (int number = 0;; ++number) {
    std::string path = std::string(kCustomFolder) + "custom" + std::to_string(number) + "/";
    if (std::find(paths.begin(), paths.end(), path) == paths.end()) return path;
  }
}

std::optional<std::vector<std::string>> listed_with(std::vector<std::string> paths, const std::string& path) {
  if (std::find(paths.begin(), paths.end(), path) != paths.end()) return std::nullopt;
  paths.push_back(path);
  return paths;
}

Offer plan_offer(const Settings& settings, const std::string& program_path) {
  Offer offer;
  if (!settings.available) return offer;
  if (std::optional<CustomShortcut> existing = capture_shortcut_among(settings.custom, program_path)) {
    offer.kind = Offer::Kind::AlreadyBound;
    offer.shortcut = std::move(*existing);
    return offer;
  }
  const std::optional<CandidateKey> key = first_free_key(settings.taken);
  if (!key) {
    offer.kind = Offer::Kind::NoFreeKey;
    return offer;
  }
  std::vector<std::string> paths;
  for (const CustomShortcut& shortcut : settings.custom) paths.push_back(shortcut.path);
  offer.kind = Offer::Kind::Offer;
  offer.shortcut = {new_custom_path(paths), kShortcutName, capture_command(program_path), key->binding};
  offer.key_label = key->label;
  return offer;
}

std::string offer_text(const std::string& key_label) {
  std::string text = kShortcutOfferQuestion;
  const std::size_t at = text.find("{key}");
  return text.replace(at, 5, "「" + key_label + "」");
}

bool is_gnome_desktop(std::string_view current_desktop) {
  while (!current_desktop.empty()) {
    const std::size_t colon = current_desktop.find(':');
    if (lower(current_desktop.substr(0, colon)) == "gnome") return true;
    if (colon == std::string_view::npos) break;
    current_desktop.remove_prefix(colon + 1);
  }
  return false;
}

bool offer_wanted(bool owns_bus_name, std::string_view current_desktop, bool wayland_session, bool declined) {
  return owns_bus_name && is_gnome_desktop(current_desktop) && wayland_session && !declined;
}

bool offer_declined() { return read_user_config_file(kDeclinedFile).has_value(); }

bool remember_offer_declined() {
  return save_user_config_file(kDeclinedFile, "The offer of a GNOME shortcut for velmorix --capture was declined.\n");
}

}  // namespace gnome_shortcut
