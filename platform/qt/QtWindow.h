// QtWindow: the native window of the one form, a top-level QWidget.
//
// Checklist of what it implements:
//  - place (440, 163), client size, black background, always on top, a sizeable frame with a
//    close box and no minimise or maximise box, the title exactly as the program sets it;
//  - labels, pictures and bevels: the form's paint list replayed with QPainter (fills, ready
//    pictures, lines, text in the stand-in fonts), only where the form says the look changed;
//  - buttons, bitmap buttons and radio buttons as Qt widgets at their exact bounds, with
//    their fonts, colours, hint and tab order; radio buttons leave exclusivity to the form;
//  - clicks on native controls dispatched to them, presses and releases elsewhere handed to
//    the form; the window manager's close request to the form as the close system command;
//  - show and hide (a hide really unmaps; shown again, the frame comes back where it was),
//    shown without activation (the window manager leaves the focus where it is), outer size
//    with the frame, frame extent;
//  - or, where the window manager makes a window shown again ask for attention (mutter: GNOME
//    Shell then says the program "is ready" at every capture), a hide that keeps the window
//    mapped but fully transparent and deaf to clicks.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "forms/Painting.h"
#include "system/Desktop.h"

class QAbstractButton;
class QCloseEvent;
class QMouseEvent;
class QPainter;
class QRect;
class QStyle;
class QWidget;
struct TFont;
class TRadioButton;

// How a shown window leaves the screen while the program captures it.
enum class WindowHiding { Unmap, Transparent };

class QtWindow : public WindowPeer {
 public:
  // window_manager_running tells whether a window manager frames the windows, for the frame
  // extent before the first frame is measured. on_destroyed runs when the window goes, so that
  // whoever keeps a pointer to it forgets it.
  QtWindow(std::function<bool()> window_manager_running, TForm& form, std::function<void()> on_destroyed);
  ~QtWindow() override;

  QWidget* widget() const;
  void set_hiding(WindowHiding hiding) { hiding_ = hiding; }
  // Repaints the window and brings every widget in line with its control.
  void refresh();

  void set_title(const std::string& title) override;
  void set_topmost() override;
  void set_visible(bool visible) override;
  void show_without_activation() override;
  void set_outer_size(int width, int height) override;
  void set_border_style(BorderStyle style) override;
  TPoint frame_extent() const override;
  void controls_created() override;
  void control_changed(TControl& control) override;
  void invalidate(const TRect& area) override;
  TPoint text_extent(const TFont& font, const std::string& line) override;
  void default_system_command(unsigned command) override;
  void close() override;

  // Called by the widget.
  void paint(QPainter& painter, const QRegion& region);
  void close_requested(QCloseEvent& event);
  void mouse_pressed(QMouseEvent& event);
  void mouse_released(QMouseEvent& event);
  void frame_changed();

  // Maps the program's font names to fonts installed on Linux, at the same pixel height.
  static QFont font_of(const TFont& font);

 private:
  class Widget;

  void create_widget_for(TControl& control);
  void update_widget(TControl& control, QWidget& widget);
  void dispatch(const std::function<void()>& handler);
  void set_flag(Qt::WindowType flag, bool on);
  // Fully transparent and letting clicks through, or back to normal.
  void set_transparent(bool transparent);

  // One step of the paint list, inside `area` of the region being repainted.
  void replay(QPainter& painter, const QRect& area, const PaintFill& step);
  void replay(QPainter& painter, const QRect& area, const PaintPicture& step);
  void replay(QPainter& painter, const QRect& area, const PaintLine& step);
  void replay(QPainter& painter, const QRect& area, const PaintText& step);

  // The font that stands in for one of the program's fonts, with its measures, made once.
  struct StandIn {
    QFont font;
    QFontMetrics metrics;
  };
  const StandIn& stand_in(const TFont& font);

  std::function<bool()> window_manager_running_;
  TForm& form_;
  std::function<void()> on_destroyed_;
  std::unique_ptr<QStyle> radio_style_;  // outlives the widgets that use it
  std::unique_ptr<Widget> widget_;
  std::map<TControl*, QPointer<QWidget>> widgets_;
  // The radio buttons again, for the check after every event without a look at each control.
  std::vector<std::pair<TRadioButton*, QPointer<QAbstractButton>>> radios_;
  bool closing_ = false;
  bool frameless_ = false;
  WindowHiding hiding_ = WindowHiding::Unmap;
  bool transparent_ = false;  // hidden the transparent way
  std::optional<TPoint> measured_frame_;
  std::optional<QPoint> client_position_;  // where the client area was when the window was hidden
  std::map<std::tuple<std::string, int, bool>, StandIn> stand_ins_;
};
