/*
 * Paints the control on each repaint: SetShape stores the kind and brush and asks for a repaint,
 * and paintEvent draws an ellipse filling the control or a centred circle.
 */
#include "ui/decoration_shape.h"

#include <QPainter>
#include <algorithm>

DecorationShape::DecorationShape(QWidget* parent) : QWidget(parent) {}

void DecorationShape::SetShape(Kind kind, const QBrush& brush) {
  kind_ = kind;
  brush_ = brush;
  update();
}

void DecorationShape::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(Qt::black);
  painter.setBrush(brush_);
  // One pixel off the right and bottom keeps the outline's far edges inside the control.
  QRect bounds = rect().adjusted(0, 0, -1, -1);
  if (kind_ == Kind::Circle) {
    // The shorter side wins: a 100×40 control gets a 40×40 circle in its middle.
    const int side = std::min(bounds.width(), bounds.height());
    bounds = QRect(0, 0, side, side);
    bounds.moveCenter(rect().adjusted(0, 0, -1, -1).center());
  }
  painter.drawEllipse(bounds);
}
