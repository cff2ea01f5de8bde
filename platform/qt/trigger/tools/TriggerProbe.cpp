// velmorix_trigger_probe: the desktop's capture trigger alone, without the program's window,
// for trying it on a real desktop (platform/qt/trigger/README.md tells how).
//
//   velmorix_trigger_probe [auto|kwinrc|portal]   owns Velmorix's bus name, sets the lone [Alt]
//                                                 up, prints "capture N" for each trigger;
//                                                 "status" on its standard input prints where
//                                                 the trigger stands; ends at "quit" or the end
//                                                 of its standard input
//   velmorix_trigger_probe --capture              what `velmorix --capture` does
#include <QCoreApplication>
#include <QDBusConnection>
#include <QSocketNotifier>

#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

#include "platform/qt/trigger/AltTrigger.h"
#include "platform/qt/trigger/CaptureService.h"

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "auto";
  if (mode == "--capture") {
    QCoreApplication application(argc, argv);
    std::string message;
    const int status = request_capture(message);
    if (status != 0) std::fprintf(stderr, "%s\n", message.c_str());
    return status;
  }
  QCoreApplication application(argc, argv);
  QDBusConnection bus = QDBusConnection::sessionBus();
  int captures = 0;
  const auto on_capture = [&captures] {
    std::printf("capture %d\n", ++captures);
    std::fflush(stdout);
  };
  CaptureService service(bus, on_capture);
  if (!service.why().empty()) std::printf("why: %s\n", service.why().c_str());

  AltTriggerFacts facts = probe_alt_trigger_facts(bus);
  if (mode == "kwinrc") facts.forced = AltTriggerKind::ModifierOnlyShortcuts;
  if (mode == "portal") facts.forced = AltTriggerKind::GlobalShortcutsPortal;
  const AltTriggerChoice choice = choose_alt_trigger(facts);
  std::printf("kwin %s, version %d; portal %s; chosen %s\n", facts.kwin_running ? "running" : "absent",
              facts.kwin_major_version, facts.global_shortcuts_portal ? "has GlobalShortcuts" : "without GlobalShortcuts",
              alt_trigger_name(choice.kind));
  if (!choice.why.empty()) std::printf("why: %s\n", choice.why.c_str());

  std::unique_ptr<AltTrigger> trigger = make_alt_trigger(choice.kind, bus, on_capture, [](const std::string& why) {
    std::printf("why: %s\n", why.c_str());
    std::fflush(stdout);
  });
  if (trigger) {
    trigger->start();
    std::printf("started\n");
  }
  std::fflush(stdout);

  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    char buffer[256];
    const ssize_t size = ::read(STDIN_FILENO, buffer, sizeof buffer);
    const std::string line = size > 0 ? std::string(buffer, static_cast<std::size_t>(size)) : std::string();
    if (line.find("status") != std::string::npos) {
      std::printf("status: %s\n", trigger ? trigger->status().c_str() : "none");
      std::fflush(stdout);
    }
    if (size <= 0 || line.find("quit") != std::string::npos) {
      input.setEnabled(false);
      QCoreApplication::quit();
    }
  });
  const int status = QCoreApplication::exec();
  trigger.reset();
  std::printf("ended\n");
  return status;
}
