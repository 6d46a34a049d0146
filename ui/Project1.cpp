/*
 * Shows the main window, then runs Qt's event loop until the application quits.
 */
#include <QApplication>

#include "ui/Unit1.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName("photonsim");
  TForm1 Form1;
  Form1.show();
  return QApplication::exec();
}
