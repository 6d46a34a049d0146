// Saves the README's pictures: the main window after a few paths, and the
// statistics page after an automatic run.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QTimer>
#include <QToolButton>
#include <cstdio>

#include "ui/Unit1.h"

namespace {

constexpr int PathsShown = 6;
constexpr int StepLimit = 100000;
// The run traces this many paths and one more.
constexpr const char* RunLimit = "4999";

void Click(TForm1& form, const char* name) { form.findChild<QToolButton*>(name)->click(); }

void TraceSomePaths(TForm1& form) {
  const QLabel* indicator = form.findChild<QLabel*>("Label26");
  for (int path = 0; path < PathsShown; ++path) {
    Click(form, "ToolButton4");
    for (int step = 0; step < StepLimit && indicator->text() != "Stop"; ++step) Click(form, "ToolButton6");
  }
}

// Ticks are fired one after the other rather than every 10 ms.
void RunAutomatically(TForm1& form) {
  form.findChild<QLineEdit*>("Edit17")->setText(RunLimit);
  Click(form, "ToolButton4");
  Click(form, "ToolButton7");
  QTimer* timer = form.findChild<QTimer*>("Timer1");
  while (timer->isActive()) QMetaObject::invokeMethod(timer, "timeout");
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName("photonsim");
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s MAIN_WINDOW.png STATISTICS_PAGE.png\n", argv[0]);
    return 2;
  }
  TForm1 Form1;
  Form1.show();
  TraceSomePaths(Form1);
  if (!Form1.grab().save(QString::fromLocal8Bit(argv[1]))) return 1;
  RunAutomatically(Form1);
  Click(Form1, "ToolButton8");
  // The chart lays out its new axes in posted events.
  QCoreApplication::processEvents();
  return Form1.grab().save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
}
