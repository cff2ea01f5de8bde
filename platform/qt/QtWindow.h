// QtWindow: the native window of the one form, a top-level QWidget.
//
// Checklist of what it implements:
//  - place (440, 163), client size, black background, always on top, a sizeable frame with a
//    close box and no minimise or maximise box, the title exactly as the program sets it;
//  - labels, pictures and bevels painted in creation order (transparent pictures leave out
//    their key colour; stretched pictures fill their control, larger ones are cut);
//  - buttons, bitmap buttons and radio buttons as Qt widgets at their exact bounds, with
//    their fonts, colours, hint and tab order; radio buttons leave exclusivity to the form;
//  - clicks dispatched to the controls, presses on the background to OnMouseDown, the
//    window manager's close request to the form as the close system command;
//  - show and hide (a hide really unmaps), outer size with the frame, frame extent.
#pragma once

#include <QImage>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "platform/Desktop.h"

class QAbstractButton;
class QCloseEvent;
class QFont;
class QMouseEvent;
class QPainter;
class QRect;
class QStyle;
class QWidget;
class QtDesktop;
class TBevel;
class TImage;
class TLabel;
struct TFont;

class QtWindow : public WindowPeer {
 public:
  QtWindow(QtDesktop& desktop, TForm& form);
  ~QtWindow() override;

  QWidget* widget() const;
  // Repaints the window and brings every widget in line with its control.
  void refresh();

  void set_title(const std::string& title) override;
  void set_topmost() override;
  void set_visible(bool visible) override;
  void set_outer_size(int width, int height) override;
  void set_border_style(BorderStyle style) override;
  TPoint frame_extent() const override;
  void controls_created() override;
  void control_changed(TControl& control) override;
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

  void paint_label(QPainter& painter, const TLabel& label);
  void paint_image(QPainter& painter, TImage& image);
  void paint_bevel(QPainter& painter, const TBevel& bevel);
  QRect label_rect(const TLabel& label) const;
  // The topmost visible, enabled label, picture or bevel under a point of the client area.
  TControl* graphic_control_at(const QPoint& point) const;

  // The area a painted control covers now.
  QRect painted_rect(const TControl& control) const;

  // A picture prepared for painting, kept while the picture behind it stays the same.
  struct PreparedPicture {
    unsigned version = 0;
    bool transparent = false;
    QSize size;
    QImage image;
  };
  const QImage& prepared(TImage& image, const QSize& size);

  QtDesktop& desktop_;
  TForm& form_;
  std::unique_ptr<QStyle> radio_style_;  // outlives the widgets that use it
  std::unique_ptr<Widget> widget_;
  std::map<TControl*, QPointer<QWidget>> widgets_;
  std::map<TControl*, PreparedPicture> pictures_;
  std::map<const TControl*, QRect> covered_;  // where each painted control was last shown
  TControl* pressed_ = nullptr;
  bool closing_ = false;
  bool frameless_ = false;
  std::optional<TPoint> measured_frame_;
};
