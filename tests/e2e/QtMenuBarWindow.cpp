// A Qt window of another application with a menu bar, for the end-to-end tests. It runs in the
// Windows style, in which a lone [Alt] activates the menu bar (the first menu highlighted,
// the keys going to the menu bar), as Firefox's and LibreOffice's menu bars do, and writes
// down on standard output, one line each:
//
//   focus in             the window became the active one
//   menu bar active      a lone [Alt] (or F10) gave the keys to the menu bar
//   menu bar inactive    the menu bar gave them back (Escape)
//   menu open            a menu of the bar opened
//
// Its title is "velmorix-qt-menu-bar"; it comes up at (420, 560), below the program's window,
// and runs until it is ended by a signal.
#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QStyleFactory>

#include <cstdio>

namespace {

void say(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

class MenuBarWindow : public QMainWindow {
 protected:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::WindowActivate) say("focus in");
    return QMainWindow::event(event);
  }
};

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication application(argc, argv);
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Windows")));
  if (!QApplication::style()->styleHint(QStyle::SH_MenuBar_AltKeyNavigation)) {
    say("the style does not activate the menu bar on a lone [Alt]");
    return 2;
  }

  MenuBarWindow window;
  window.setWindowTitle(QStringLiteral("velmorix-qt-menu-bar"));
  for (const char* title : {"&File", "&Edit"}) {
    QMenu* menu = window.menuBar()->addMenu(QString::fromLatin1(title));
    menu->addAction(QStringLiteral("&Nothing"));
    QObject::connect(menu, &QMenu::aboutToShow, [] { say("menu open"); });
  }
  auto* text = new QLineEdit;
  window.setCentralWidget(text);
  QMenuBar* bar = window.menuBar();
  QObject::connect(&application, &QApplication::focusChanged, [bar](QWidget* old, QWidget* now) {
    if (now == bar) say("menu bar active");
    if (old == bar) say("menu bar inactive");
  });
  window.setGeometry(420, 560, 320, 160);
  window.show();
  text->setFocus();
  return application.exec();
}
