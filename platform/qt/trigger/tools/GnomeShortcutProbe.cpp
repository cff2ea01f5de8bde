// velmorix_gnome_shortcut_probe: the GNOME shortcut offer without the program's window, on the
// session's real GSettings (dconf in a GNOME session).
//
//   velmorix_gnome_shortcut_probe PROGRAM_PATH          prints what would be offered
//   velmorix_gnome_shortcut_probe PROGRAM_PATH --add    and adds it, as a "Yes" does
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/qt/trigger/GnomeCaptureShortcut.h"
#include "platform/qt/trigger/GnomeShortcutSettings.h"

int main(int argc, char** argv) {
  if (argc < 2 || argv[1][0] != '/') {
    std::fprintf(stderr, "usage: velmorix_gnome_shortcut_probe /ABSOLUTE/PATH/velmorix [--add]\n");
    return 2;
  }
  namespace gs = gnome_shortcut;
  const gs::Settings settings = gs::read_settings();
  std::printf("bindings read: %zu, custom shortcuts: %zu\n", settings.taken.size(), settings.custom.size());
  const gs::Offer offer = gs::plan_offer(settings, argv[1]);
  switch (offer.kind) {
    case gs::Offer::Kind::NoGnomeSettings:
      std::printf("no GNOME settings (the media-keys schemas are not installed)\n");
      return 1;
    case gs::Offer::Kind::AlreadyBound:
      std::printf("already bound: %s %s [%s]\n", offer.shortcut.path.c_str(), offer.shortcut.command.c_str(),
                  offer.shortcut.binding.c_str());
      return 0;
    case gs::Offer::Kind::NoFreeKey:
      std::printf("no free key\n");
      return 1;
    case gs::Offer::Kind::Offer:
      break;
  }
  std::printf("offer: %s at %s: %s [%s]\n", offer.key_label.c_str(), offer.shortcut.path.c_str(),
              offer.shortcut.command.c_str(), offer.shortcut.binding.c_str());
  if (argc > 2 && std::strcmp(argv[2], "--add") == 0) {
    const bool added = gs::add_custom_shortcut(offer.shortcut);
    std::printf("%s\n", added ? "added" : "not added");
    return added ? 0 : 1;
  }
  return 0;
}
