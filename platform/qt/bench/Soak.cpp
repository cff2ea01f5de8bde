// velmorix_soak: the real program makes capture after capture in the session it runs in (an X
// server, KDE Plasma's or GNOME's Wayland session, the source chosen as the program chooses it),
// without the capture's fixed waits and with [Alt] pressed by the soak itself (BenchDesktop),
// the event loop running between captures as it does for a user. Captures alternate between the
// real cursor and the alternate cursor color_32, so that both ways of drawing the pointer run.
//
// After WARM_UP captures and after CAPTURES captures it prints what the program holds, one line
// each: "after N captures: NAME VALUE ...", with
//   open-files       the process's open file descriptors;
//   x-resources      the X resources of all its X connections (X-Resource extension): windows,
//                    pixmaps, graphics contexts, cursors, ...;
//   x-pixmap-bytes   the X server's memory in those connections' pixmaps;
//   kwin-scripts     on KDE Plasma: the scripts loaded in KWin (by anyone);
//   pipewire-nodes, pipewire-clients
//                    on GNOME: the session's PipeWire nodes and client connections (pw-dump);
//   resident-kib     the process's resident memory.
// bench/soak.sh runs it and compares the two lines. A capture that does not start, or a box that
// appears (a capture that failed), ends the soak with exit status 1.
//
// Usage: velmorix_soak WARM_UP CAPTURES      (run it in an empty directory; it writes files there)
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/Project1.h"
#include "platform/qt/QtConnection.h"
#include "platform/qt/SessionChoice.h"
#include "platform/qt/bench/BenchDesktop.h"
#include "platform/qt/bench/XResources.h"
#include "window/Unit1.h"

namespace {

// A capture that fails shows a box, which would wait for a click: the soak ends there.
class SoakDesktop : public BenchDesktop {
 public:
  using BenchDesktop::BenchDesktop;
  int show_message_box(const MessageBoxRequest& request) override {
    std::fprintf(stderr, "velmorix_soak: a box appeared: %s\n", request.text.c_str());
    std::_Exit(1);
  }
};

struct Count {
  std::string name;
  long long value;
};

int open_files() {
  DIR* folder = opendir("/proc/self/fd");
  if (!folder) return -1;
  int count = 0;
  while (const dirent* entry = readdir(folder))
    if (entry->d_name[0] != '.') ++count;
  closedir(folder);
  return count - 1;  // the listing's own
}

long long resident_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atoll(line.c_str() + 6);
  return -1;
}

// Scripts loaded in KWin: KWin 5.27 makes each an object /N of its service, KWin 6
// /Scripting/ScriptN.
long long kwin_scripts() {
  long long count = 0;
  const std::pair<QString, QString> places[] = {{"/", "^\\d+$"}, {"/Scripting", "^Script\\d+$"}};
  for (const auto& [path, pattern] : places) {
    const QDBusMessage reply = QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
        "org.kde.KWin", path, "org.freedesktop.DBus.Introspectable", "Introspect"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) continue;
    const QRegularExpression name(pattern);
    static const QRegularExpression node(R"re(<node name="([^"]+)")re");
    QRegularExpressionMatchIterator nodes = node.globalMatch(reply.arguments().first().toString());
    while (nodes.hasNext())
      if (name.match(nodes.next().captured(1)).hasMatch()) ++count;
  }
  return count;
}

// The session's PipeWire nodes and clients, as pw-dump lists them (pw-dump itself is one
// client while it runs, every time).
void add_pipewire(std::vector<Count>& counts) {
  QProcess dump;
  dump.start("pw-dump", {});
  if (!dump.waitForFinished(10000) || dump.exitCode() != 0) {
    std::fprintf(stderr, "velmorix_soak: pw-dump failed (pipewire-bin)\n");
    std::exit(1);
  }
  long long nodes = 0, clients = 0;
  for (const QJsonValue object : QJsonDocument::fromJson(dump.readAllStandardOutput()).array()) {
    const QString type = object.toObject().value("type").toString();
    if (type == "PipeWire:Interface:Node") ++nodes;
    if (type == "PipeWire:Interface:Client") ++clients;
  }
  counts.push_back({"pipewire-nodes", nodes});
  counts.push_back({"pipewire-clients", clients});
}

void print_counts(int captures, SessionKind kind) {
  const XResourceCounts x = own_x_resources();
  std::vector<Count> counts{{"open-files", open_files()}, {"x-resources", x.resources}, {"x-pixmap-bytes", x.pixmap_bytes}};
  if (kind == SessionKind::KWin) counts.push_back({"kwin-scripts", kwin_scripts()});
  if (kind == SessionKind::Mutter) add_pipewire(counts);
  counts.push_back({"resident-kib", resident_kib()});
  std::printf("after %d captures:", captures);
  for (const Count& count : counts) std::printf(" %s %lld", count.name.c_str(), count.value);
  std::printf("\n");
  std::fflush(stdout);
}

// One capture as [Alt] at a tick starts it, of the kind chosen before it as a user chooses it.
void capture(SoakDesktop& desktop, int number) {
  if (number % 2)
    Form1->Button6Click(Form1->Button6);  // the real cursor
  else
    Form1->Button1Click(Form1->Button1);  // the alternate cursor
  const long waits_before = desktop.skipped_ms;
  desktop.press_alt = true;
  Application->Dispatch([] { Form1->Timer1Timer(Form1->Timer1); });
  if (desktop.skipped_ms == waits_before) {
    std::fprintf(stderr, "velmorix_soak: capture %d did not start\n", number);
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  configure_qt_for_x11();  // as the program does
  const int warm_up = argc == 3 ? std::atoi(argv[1]) : 0;
  const int captures = argc == 3 ? std::atoi(argv[2]) : 0;
  if (warm_up < 1 || captures <= warm_up) {
    std::fprintf(stderr, "usage: velmorix_soak WARM_UP CAPTURES (0 < WARM_UP < CAPTURES)\n");
    return 2;
  }
  if (!X11Display::available()) {
    std::fprintf(stderr, "velmorix_soak: no X display\n");
    return 1;
  }
  QApplication application(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  X11Display x11;
  std::string notice;
  const SessionFacts facts = session_facts();
  std::unique_ptr<SessionSource> source = choose_session_source(x11, facts, false, notice);
  const SessionKind kind = session_kind(facts);
  std::printf("session: %s\n", kind == SessionKind::KWin     ? "KWin (Wayland)"
                                : kind == SessionKind::Mutter ? "mutter (GNOME Wayland)"
                                                              : "X11");
  SoakDesktop desktop(x11, std::move(source));

  // Once the window is up and has ticked a few times: color_32 chosen, then one capture per
  // turn of the event loop.
  int made = 0;
  std::function<void()> next = [&] {
    capture(desktop, ++made);
    if (made == warm_up || made == captures) print_counts(made, kind);
    if (made < captures)
      QTimer::singleShot(0, next);
    else
      Application->Terminate();
  };
  QTimer::singleShot(1500, [&] {
    Form1->RadioButton13->SetChecked(true);
    next();
  });
  return Project1(desktop);
}
