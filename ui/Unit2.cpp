#include "ui/Unit2.h"

TForm2::TForm2(QWidget* owner) : QWidget(owner, Qt::Window) { setupUi(this); }
