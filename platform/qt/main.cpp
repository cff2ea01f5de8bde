// Velmorix on Linux: the X11 desktop on Qt 6, then the program's own entry point.
#include <QApplication>
#include <QDBusConnection>
#include <QMessageBox>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/Project1.h"
#include "forms/Application.h"
#include "platform/qt/QtConnection.h"
#include "platform/qt/QtDesktop.h"
#include "platform/qt/QtProcess.h"
#include "platform/qt/SessionChoice.h"
#include "platform/qt/X11Display.h"
#include "platform/qt/forget/Forget.h"
#include "platform/qt/trigger/CaptureService.h"
#include "platform/qt/trigger/GnomeCaptureShortcut.h"
#include "platform/qt/trigger/GnomeShortcutSettings.h"

namespace {

const char* const kUsage =
    "Usage: velmorix [--from-menu | --capture | --forget | --version | --help]: full-screen screenshots with a big, "
    "clear mouse pointer; hold Alt while the green lamp blinks (files go to the current folder; with --from-menu to "
    "~/Velmorix); --capture asks the running Velmorix to capture now, as if Alt were held; --forget removes what "
    "Velmorix added to the desktop's shortcuts and its settings folder ~/.config/velmorix (never the screenshots).\n";

// What the command line asks for.
struct CommandLine {
  enum class Action { Start, Capture, Forget, Answered } action = Action::Start;
  bool in_menu_folder = false;  // --from-menu: work in ~/Velmorix
  int status = 0;               // for Answered
};

CommandLine read_command_line(int argc, char** argv) {
  if (argc < 2) return {};
  const std::string first = argv[1];
  if (argc == 2 && first == "--version") {
    std::printf("velmorix %s\n", VELMORIX_VERSION);
    return {CommandLine::Action::Answered, false, 0};
  }
  if (argc == 2 && first == "--help") {
    std::printf("%s", kUsage);
    return {CommandLine::Action::Answered, false, 0};
  }
  if (argc == 2 && first == "--from-menu") return {CommandLine::Action::Start, true, 0};
  if (argc == 2 && first == "--capture") return {CommandLine::Action::Capture, false, 0};
  if (argc == 2 && first == "--forget") return {CommandLine::Action::Forget, false, 0};
  const bool known = first == "--version" || first == "--help" || first == "--from-menu" || first == "--capture" ||
                     first == "--forget";
  std::fprintf(stderr,
               "velmorix: unknown argument \"%s\"; velmorix takes one of --from-menu, --capture, "
               "--forget, --version or --help.\n",
               known ? argv[2] : argv[1]);
  return {CommandLine::Action::Answered, false, 2};
}

// Started from the desktop's menu, the program saves its screenshots and settings in
// ~/Velmorix, made on the first start. The menu entry names the program itself, so that the
// desktop knows it (KWin grants the screenshot to the program its entry names).
bool enter_menu_folder() {
  const char* home = std::getenv("HOME");
  if (!home || !*home) {
    std::fprintf(stderr, "velmorix: HOME is not set; cannot find the folder ~/Velmorix.\n");
    return false;
  }
  const std::string folder = std::string(home) + "/Velmorix";
  if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "velmorix: cannot make the folder %s: %s\n", folder.c_str(), std::strerror(errno));
    return false;
  }
  if (chdir(folder.c_str()) != 0) {
    std::fprintf(stderr, "velmorix: cannot work in %s: %s\n", folder.c_str(), std::strerror(errno));
    return false;
  }
  return true;
}

// `velmorix --capture`: the running Velmorix captures at its next tick, as if [Alt] were held
// alone (a key bound to this command in the desktop's settings is a trigger on any desktop).
int request_capture_of_running_program(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  std::string message;
  const int status = request_capture(message);
  if (status != 0) std::fprintf(stderr, "%s\n", message.c_str());
  return status;
}

// `velmorix --forget`: what Velmorix added to the desktop and its settings folder goes, and each
// thing removed is said on its own line; no display is needed.
int forget_what_velmorix_added(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const std::string program = QCoreApplication::applicationFilePath().toStdString();
  return forget::print(forget::forget_everything(forget::user_places(program)));
}

// What the program could not get from the desktop, said once: on standard error, and in a box
// beside the window once it is up (a box that waits for no answer: the program runs on).
void tell_start_up_notice(const std::string& notice) {
  if (notice.empty()) return;
  std::fprintf(stderr, "velmorix: %s\n", notice.c_str());
  QTimer::singleShot(1500, [notice] {
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Velmorix.exe"),
                                QString::fromStdString(notice));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
  });
}

// GNOME's Wayland session reports no lone [Alt]: the program offers once to bind `velmorix
// --capture` to a free key in GNOME's own settings. Only the Velmorix that owns the D-Bus name
// asks (the command reaches that one), and a "No" is remembered. On Xorg the program reads
// the lone [Alt] itself and asks nothing.
void offer_gnome_capture_shortcut(bool owns_bus_name, bool wayland) {
  namespace gs = gnome_shortcut;
  if (!gs::offer_wanted(owns_bus_name, qEnvironmentVariable("XDG_CURRENT_DESKTOP").toStdString(), wayland,
                        gs::offer_declined()))
    return;
  const gs::Offer offer =
      gs::plan_offer(gs::read_settings(), QCoreApplication::applicationFilePath().toStdString());
  if (offer.kind == gs::Offer::Kind::NoFreeKey) std::fprintf(stderr, "velmorix: %s\n", gs::kShortcutNoFreeKeyMessage);
  if (offer.kind != gs::Offer::Kind::Offer) return;
  QTimer::singleShot(2000, [offer] {
    auto* box = new QMessageBox(QMessageBox::Question, QString::fromUtf8(gs::kShortcutOfferTitle),
                                QString::fromStdString(gs::offer_text(offer.key_label)),
                                QMessageBox::Yes | QMessageBox::No);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->setDefaultButton(QMessageBox::Yes);
    box->setEscapeButton(QMessageBox::No);
    // The button itself tells the answer (what `finished` carries differs between Qt versions);
    // closing the box counts as "No".
    QObject::connect(box, &QMessageBox::finished, [offer, box] {
      if (box->standardButton(box->clickedButton()) != QMessageBox::Yes) {
        gs::remember_offer_declined();
        return;
      }
      if (gs::add_custom_shortcut(offer.shortcut)) return;
      std::fprintf(stderr, "velmorix: %s\n", gs::kShortcutAddFailedMessage);
      auto* failed = new QMessageBox(QMessageBox::Warning, QString::fromUtf8(gs::kShortcutOfferTitle),
                                     QString::fromUtf8(gs::kShortcutAddFailedMessage));
      failed->setAttribute(Qt::WA_DeleteOnClose);
      failed->setModal(false);
      failed->show();
    });
    box->show();
    // A question waits for the user: it takes the focus (mutter would otherwise only mark it as
    // demanding attention).
    box->activateWindow();
  });
}

}  // namespace

int main(int argc, char** argv) {
  const CommandLine command = read_command_line(argc, argv);
  if (command.action == CommandLine::Action::Answered) return command.status;
  if (command.action == CommandLine::Action::Capture) return request_capture_of_running_program(argc, argv);
  if (command.action == CommandLine::Action::Forget) return forget_what_velmorix_added(argc, argv);
  if (command.in_menu_folder && !enter_menu_folder()) return 1;
  configure_qt_for_x11();
  if (!X11Display::available()) {
    std::fprintf(stderr,
                 "velmorix: no X display (DISPLAY is not set or cannot be opened); "
                 "Velmorix needs an X11 desktop.\n");
    return 1;
  }
  QApplication application(argc, argv);
  // The program decides when it ends, not the last window: its window is hidden during
  // every capture.
  QApplication::setQuitOnLastWindowClosed(false);
  // `velmorix --capture` and KWin 5.27's lone [Alt] reach the program through its D-Bus name.
  QtDesktop* running = nullptr;
  CaptureService capture_service(QDBusConnection::sessionBus(), [&running] {
    if (running) running->push_trigger();
  });
  X11Display x11;
  std::string notice;
  const SessionFacts facts = session_facts();
  std::unique_ptr<SessionSource> source = choose_session_source(x11, facts, capture_service.owns_name(), notice);
  SessionSource& chosen = *source;
  QtDesktop desktop(x11, std::move(source));
  running = &desktop;
  const auto add = [&notice](const std::string& part) {
    if (!part.empty()) notice += (notice.empty() ? "" : "\n") + part;
  };
  add(chosen.start_up_notice());
  // Where [Alt] is polled, the D-Bus name serves only `velmorix --capture`: a missing one is
  // said on standard error, not in a box.
  if (chosen.capabilities().polled_keys) {
    if (!capture_service.why().empty()) std::fprintf(stderr, "velmorix: %s\n", capture_service.why().c_str());
  } else {
    add(capture_service.why());
  }
  tell_start_up_notice(notice);
  offer_gnome_capture_shortcut(capture_service.owns_name(), wayland_session(facts));
  // A logout (SIGTERM, SIGHUP) or [Ctrl]+[C] ends the program through its normal end, so that
  // a capture in progress is finished and no half-written file is left behind.
  EndSignals end_signals([] {
    if (Application) Application->EndSession();
  });
  return Project1(desktop);
}
