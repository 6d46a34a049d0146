#include "ui/Unit2.h"

#include <QKeyEvent>
#include <QScreen>
#include <QShowEvent>
#include <algorithm>

namespace {

// The form keeps only its size; this is where the window stands until it
// opens, and each opening centres it over the main window.
constexpr QPoint DesignedPosition{192, 107};

}  // namespace

TForm2::TForm2(QWidget* owner) : QWidget(owner, Qt::Window) {
  setupUi(this);
  move(DesignedPosition);
  connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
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
