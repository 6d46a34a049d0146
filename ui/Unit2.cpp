#include "ui/Unit2.h"

namespace {

// The form keeps only its size; where the window opens is set here.
constexpr QPoint DesignedPosition{192, 107};

}  // namespace

TForm2::TForm2(QWidget* owner) : QWidget(owner, Qt::Window) {
  setupUi(this);
  move(DesignedPosition);
}
