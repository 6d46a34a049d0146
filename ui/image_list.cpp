/*
 * Draws the toolbar's icons at run time instead of loading image files. Each drawing is a function
 * that paints on a 16-pixel square. CreateImageList1 runs them in list order on transparent
 * pixmaps, so an icon's index is its place in Drawings.
 */
#include "ui/image_list.h"

#include <QPainter>
#include <QPixmap>
#include <QPolygon>
#include <functional>

namespace {

using IconDrawing = std::function<void(QPainter&)>;

// A disk: a dark blue body, a white label at the top and a grey shutter at the bottom. With a
// one-pixel pen, drawRect covers one pixel more than its size, so the 13 x 13 body spans 1 to 14.
void Floppy(QPainter& p) {
  p.setPen(Qt::black);
  p.setBrush(QColor(0, 0, 128));
  p.drawRect(1, 1, 13, 13);
  p.setBrush(Qt::white);
  p.drawRect(4, 1, 7, 5);
  p.setBrush(QColor(192, 192, 192));
  p.drawRect(4, 9, 7, 5);
}

// A right-pointing triangle 7 pixels wide and 12 high, with its flat side at column `left`.
void Triangle(QPainter& p, int left, QColor colour) {
  p.setPen(Qt::black);
  p.setBrush(colour);
  p.drawPolygon(QPolygon({QPoint(left, 2), QPoint(left + 7, 8), QPoint(left, 14)}));
}

// The list's order gives the indices the toolbar uses, and its 14 entries match ImageListSize, so
// a new icon belongs at the end, where the others keep their indices.
QList<IconDrawing> Drawings() {
  return {
      Floppy,            // 0 save parameters
      [](QPainter& p) {  // 1 save output: a disk with a written page
        Floppy(p);
        p.setPen(Qt::red);
        p.drawLine(5, 3, 9, 3);
      },
      [](QPainter& p) {  // 2 initial: a fresh medium
        p.setPen(Qt::red);
        p.setBrush(Qt::red);
        for (const QPoint& centre : {QPoint(4, 4), QPoint(11, 5), QPoint(6, 11), QPoint(12, 12)})
          p.drawEllipse(centre, 2, 2);
      },
      [](QPainter& p) {  // 3 one step
        Triangle(p, 3, Qt::blue);
        // A bar after the triangle, as on a step-forward button.
        p.fillRect(11, 2, 2, 13, Qt::blue);
      },
      [](QPainter& p) {  // 4 automatic run
        Triangle(p, 1, QColor(0, 128, 0));
        // The two triangles meet at column 8.
        Triangle(p, 8, QColor(0, 128, 0));
      },
      [](QPainter& p) {  // 5 image: a framed picture
        p.setPen(Qt::black);
        p.setBrush(QColor(255, 255, 224));
        p.drawRect(1, 2, 13, 11);
        p.setBrush(QColor(0, 128, 0));
        p.drawPolygon(QPolygon({QPoint(2, 12), QPoint(6, 6), QPoint(9, 10), QPoint(11, 8), QPoint(13, 12)}));
      },
      [](QPainter& p) {  // 6 a grid
        p.setPen(Qt::darkGray);
        // Lines at 2, 6, 10 and 14 in both directions make a 3 x 3 grid of cells.
        for (int line = 2; line <= 14; line += 4) {
          p.drawLine(line, 2, line, 14);
          p.drawLine(2, line, 14, line);
        }
      },
      [](QPainter& p) {  // 7 set-up: sliders
        p.setPen(Qt::black);
        p.setBrush(QColor(128, 0, 128));
        for (const QPoint& knob : {QPoint(5, 3), QPoint(10, 8), QPoint(7, 13)}) {
          p.drawLine(1, knob.y(), 14, knob.y());
          p.drawRect(knob.x() - 1, knob.y() - 2, 3, 4);
        }
      },
      [](QPainter& p) {  // 8 statistics: a line chart
        p.setPen(Qt::black);
        p.drawLine(1, 1, 1, 14);
        p.drawLine(1, 14, 14, 14);
        p.setPen(Qt::red);
        p.drawPolyline(QPolygon({QPoint(2, 12), QPoint(5, 5), QPoint(8, 3), QPoint(11, 8), QPoint(14, 12)}));
      },
      [](QPainter& p) {  // 9 about: information
        p.setPen(Qt::blue);
        p.setBrush(Qt::blue);
        p.drawEllipse(1, 1, 13, 13);
        // The white dot and stem of an 'i' on the blue disc.
        p.fillRect(7, 3, 2, 2, Qt::white);
        p.fillRect(7, 6, 2, 6, Qt::white);
      },
      [](QPainter& p) {  // 10 content: a page of text
        p.setPen(Qt::black);
        p.setBrush(Qt::white);
        p.drawRect(3, 1, 10, 13);
        for (int line = 4; line <= 11; line += 2) p.drawLine(5, line, 11, line);
      },
      [](QPainter& p) {  // 11 a cycle
        p.setPen(QPen(QColor(0, 0, 128), 2));
        // QPainter measures angles in sixteenths of a degree: the arc starts at 30 degrees and
        // sweeps 300, leaving a gap on the right.
        p.drawArc(2, 2, 12, 12, 30 * 16, 300 * 16);
      },
      [](QPainter& p) {  // 12 clear: an eraser
        p.setPen(Qt::black);
        p.setBrush(QColor(255, 160, 160));
        p.drawPolygon(QPolygon({QPoint(1, 10), QPoint(8, 3), QPoint(14, 8), QPoint(8, 14), QPoint(5, 14)}));
        p.drawLine(4, 7, 10, 12);
      },
      [](QPainter& p) {  // 13 help: a question mark
        QFont font = p.font();
        font.setPixelSize(14);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::blue);
        p.drawText(QRect(0, 0, ImageListIconSide, ImageListIconSide), Qt::AlignCenter, "?");
      },
  };
}

}  // namespace

QList<QIcon> CreateImageList1() {
  QList<QIcon> icons;
  for (const IconDrawing& draw : Drawings()) {
    QPixmap pixmap(ImageListIconSide, ImageListIconSide);
    // Filled transparent first, so only the painted pixels show on the toolbar.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    draw(painter);
    painter.end();
    icons.append(QIcon(pixmap));
  }
  return icons;
}
