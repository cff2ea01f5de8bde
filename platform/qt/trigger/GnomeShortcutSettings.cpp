#include "platform/qt/trigger/GnomeShortcutSettings.h"

// GIO before anything of Qt's: Qt's keyword macros (signals) clash with GIO's headers.
#include <gio/gio.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace gnome_shortcut {
namespace {

struct Unref {
  void operator()(GSettings* settings) const { g_object_unref(settings); }
  void operator()(GSettingsSchema* schema) const { g_settings_schema_unref(schema); }
  void operator()(GVariant* value) const { g_variant_unref(value); }
  void operator()(gchar** strings) const { g_strfreev(strings); }
  void operator()(gchar* text) const { g_free(text); }
};
template <typename T>
using Owned = std::unique_ptr<T, Unref>;

Owned<GSettingsSchema> find_schema(const char* id) {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  return Owned<GSettingsSchema>(source ? g_settings_schema_source_lookup(source, id, TRUE) : nullptr);
}

Owned<GSettings> open(GSettingsSchema* schema, GSettingsBackend* backend, const char* path = nullptr) {
  return Owned<GSettings>(g_settings_new_full(schema, backend, path));
}

std::string text_of(GSettings* settings, const char* key) {
  const Owned<gchar> text(g_settings_get_string(settings, key));
  return text ? text.get() : "";
}

std::vector<std::string> strings_of(GSettings* settings, const char* key) {
  std::vector<std::string> strings;
  const Owned<gchar*> list(g_settings_get_strv(settings, key));
  for (gchar** item = list.get(); item && *item; ++item) strings.emplace_back(*item);
  return strings;
}

bool set_paths(GSettings* list_settings, const std::vector<std::string>& paths) {
  std::vector<const gchar*> list;
  for (const std::string& path : paths) list.push_back(path.c_str());
  list.push_back(nullptr);
  return g_settings_set_strv(list_settings, kCustomListKey, list.data());
}

// The bindings of every key of `schema` that holds one (type s or as).
void add_bindings(GSettingsSchema* schema, GSettingsBackend* backend, std::vector<std::string>& taken) {
  const Owned<GSettings> settings = open(schema, backend);
  const Owned<gchar*> keys(g_settings_schema_list_keys(schema));
  for (gchar** key = keys.get(); *key; ++key) {
    if (std::string_view(*key) == kCustomListKey) continue;  // paths, not bindings
    const Owned<GVariant> value(g_settings_get_value(settings.get(), *key));
    if (g_variant_is_of_type(value.get(), G_VARIANT_TYPE_STRING)) {
      taken.emplace_back(g_variant_get_string(value.get(), nullptr));
    } else if (g_variant_is_of_type(value.get(), G_VARIANT_TYPE_STRING_ARRAY)) {
      const Owned<gchar*> bindings(g_variant_dup_strv(value.get(), nullptr));
      for (gchar** binding = bindings.get(); *binding; ++binding) taken.emplace_back(*binding);
    }
  }
}

}  // namespace

Settings read_settings(GSettingsBackend* backend) {
  Settings result;
  const Owned<GSettingsSchema> media_keys = find_schema(kMediaKeysSchema);
  const Owned<GSettingsSchema> custom = find_schema(kCustomSchema);
  if (!media_keys || !custom || !g_settings_schema_has_key(media_keys.get(), kCustomListKey)) return result;
  result.available = true;
  for (const char* id : kKeybindingSchemas)
    if (const Owned<GSettingsSchema> schema = find_schema(id)) add_bindings(schema.get(), backend, result.taken);
  for (const std::string& path : strings_of(open(media_keys.get(), backend).get(), kCustomListKey)) {
    // A path GSettings would refuse (not ending in '/', say) holds nothing GNOME runs.
    if (path.empty() || path.front() != '/' || path.back() != '/' || path.find("//") != std::string::npos) continue;
    const Owned<GSettings> settings = open(custom.get(), backend, path.c_str());
    CustomShortcut shortcut{path, text_of(settings.get(), "name"), text_of(settings.get(), "command"),
                            text_of(settings.get(), "binding")};
    result.taken.push_back(shortcut.binding);
    result.custom.push_back(std::move(shortcut));
  }
  return result;
}

bool add_custom_shortcut(const CustomShortcut& shortcut, GSettingsBackend* backend) {
  const Owned<GSettingsSchema> media_keys = find_schema(kMediaKeysSchema);
  const Owned<GSettingsSchema> custom = find_schema(kCustomSchema);
  if (!media_keys || !custom) return false;
  const Owned<GSettings> list_settings = open(media_keys.get(), backend);
  const std::optional<std::vector<std::string>> paths =
      listed_with(strings_of(list_settings.get(), kCustomListKey), shortcut.path);
  if (!paths) return false;
  // The shortcut first, then its path in the list: GNOME never sees a listed path half written.
  const Owned<GSettings> settings = open(custom.get(), backend, shortcut.path.c_str());
  if (!g_settings_set_string(settings.get(), "name", shortcut.name.c_str()) ||
      !g_settings_set_string(settings.get(), "command", shortcut.command.c_str()) ||
      !g_settings_set_string(settings.get(), "binding", shortcut.binding.c_str()))
    return false;
  const bool listed = set_paths(list_settings.get(), *paths);
  g_settings_sync();
  return listed;
}

Removal remove_added_shortcuts(const std::string& program_path, GSettingsBackend* backend) {
  Removal removal;
  const Settings settings = read_settings(backend);
  for (const CustomShortcut& shortcut : settings.custom)
    if (added_by_velmorix(shortcut, program_path)) removal.removed.push_back(shortcut);
  if (removal.removed.empty()) return removal;
  const Owned<GSettingsSchema> media_keys = find_schema(kMediaKeysSchema);
  const Owned<GSettingsSchema> custom = find_schema(kCustomSchema);
  const Owned<GSettings> list_settings = open(media_keys.get(), backend);
  // The list as it is, every entry kept but ours (also paths that read_settings passes over).
  std::vector<std::string> paths = strings_of(list_settings.get(), kCustomListKey);
  std::erase_if(paths, [&](const std::string& path) {
    return std::any_of(removal.removed.begin(), removal.removed.end(),
                       [&](const CustomShortcut& shortcut) { return shortcut.path == path; });
  });
  // The path leaves the list first: GNOME never sees a listed path half reset.
  if (!set_paths(list_settings.get(), paths)) {
    removal.removed.clear();
    removal.written = false;
    return removal;
  }
  for (const CustomShortcut& shortcut : removal.removed) {
    const Owned<GSettings> settings = open(custom.get(), backend, shortcut.path.c_str());
    const Owned<gchar*> keys(g_settings_schema_list_keys(custom.get()));
    for (gchar** key = keys.get(); *key; ++key) g_settings_reset(settings.get(), *key);
  }
  g_settings_sync();
  return removal;
}

}  // namespace gnome_shortcut
