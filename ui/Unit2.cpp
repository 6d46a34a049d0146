#include "ui/Unit2.h"

#include <QKeyEvent>
#include <QFontMetrics>
#include <QScreen>
#include <QStyle>
#include <QtMath>
#include <QShowEvent>
#include <algorithm>

namespace {

// The form keeps only its size; this is where the window stands until it
// opens, and each opening centres it over the main window.
constexpr QPoint DesignedPosition{192, 107};
// Beyond the text's own width, in characters: the cursor, and rounding in the layout.
constexpr int LineSlack = 2;

}  // namespace

TForm2::TForm2(QWidget* owner) : QWidget(owner, Qt::Window) {
  setupUi(this);
  FitLines();
  move(DesignedPosition);
  connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
}

// The window widens until the text's longest line, a row of asterisks of
// the title block, fits on one row in whatever font stands in for the
// designed one; the OK button keeps its place from the right.
void TForm2::FitLines() {
  const QFontMetrics metrics(Memo1->font());
  int widest = 0;
  for (const QString& line : Memo1->toPlainText().split('\n')) widest = std::max(widest, metrics.horizontalAdvance(line));
  const int margins = 2 * (Memo1->frameWidth() + qCeil(Memo1->document()->documentMargin()));
  const int needed = widest + margins + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, Memo1) +
                     LineSlack * metrics.averageCharWidth();
  const int gain = needed - Memo1->width();
  if (gain <= 0) return;
  Memo1->resize(Memo1->width() + gain, Memo1->height());
  Panel1->resize(Panel1->width() + gain, Panel1->height());
  Button1->move(Button1->x() + gain, Button1->y());
  resize(width() + gain, height());
}

void TForm2::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A spontaneous show is the window system restoring it: it stays where it was.
  if (event->spontaneous() || parentWidget() == nullptr) return;
  QRect frame = frameGeometry();
  frame.moveCenter(parentWidget()->window()->frameGeometry().center());
  // Over an owner near the screen's edge it still opens whole on the screen.
  if (const QScreen* where = parentWidget()->screen()) {
    const QRect room = where->availableGeometry();
    frame.moveLeft(std::max(room.left(), std::min(frame.left(), room.right() - frame.width() + 1)));
    frame.moveTop(std::max(room.top(), std::min(frame.top(), room.bottom() - frame.height() + 1)));
  }
  move(frame.topLeft());
}

void TForm2::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Cancel)) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

// Not the main window, so closing only hides it.
void TForm2::Button1Click() { close(); }
