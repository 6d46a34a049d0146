#include "ui/Unit2.h"

namespace {

// The form keeps only its size; where the window opens is set here.
constexpr QPoint DesignedPosition{192, 107};

}  // namespace

TForm2::TForm2(QWidget* owner) : QWidget(owner, Qt::Window) {
  setupUi(this);
  move(DesignedPosition);
  connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
}

// Not the main window, so closing only hides it.
void TForm2::Button1Click() { close(); }
