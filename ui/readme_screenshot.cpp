// Saves a picture of the main window after a few paths, for the README.
#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QToolButton>
#include <cstdio>

#include "ui/Unit1.h"

namespace {

constexpr int PathsShown = 6;
constexpr int StepLimit = 100000;

void Click(TForm1& form, const char* name) { form.findChild<QToolButton*>(name)->click(); }

}  // namespace

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName("photonsim");
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
    return 2;
  }
  TForm1 Form1;
  Form1.show();
  const QLabel* indicator = Form1.findChild<QLabel*>("Label26");
  for (int path = 0; path < PathsShown; ++path) {
    Click(Form1, "ToolButton4");
    for (int step = 0; step < StepLimit && indicator->text() != "Stop"; ++step) Click(Form1, "ToolButton6");
  }
  return Form1.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
