// Saves the README's pictures: the main window after a few paths in a box
// whose walls reflect, the statistics page after an automatic run, by
// path length with the transmitted and reflected curves, and the chart of
// Run L Change between mirror side walls, at the designed size.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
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
constexpr const char* WallReflection = "0.5";
constexpr const char* OutputReflection = "0.5";
constexpr QSize StatisticsWindowSize{760, 560};
// Each point of the sweep traces this many paths and one more.
constexpr const char* SweepRunLimit = "19999";
constexpr const char* MirrorWalls = "1";

void Click(TForm1& form, const char* name) { form.findChild<QToolButton*>(name)->click(); }

void SetReflections(TForm1& form) {
  form.findChild<QLineEdit*>("Edit15")->setText(WallReflection);
  form.findChild<QLineEdit*>("Edit16")->setText(OutputReflection);
}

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

// Run L Change over its dialog's default range; the dialog is modal, so it
// is accepted from within its own event loop.
void SweepLengths(TForm1& form) {
  form.findChild<QLineEdit*>("Edit15")->setText(MirrorWalls);
  form.findChild<QLineEdit*>("Edit17")->setText(SweepRunLimit);
  QTimer accepter;
  accepter.setInterval(0);
  QObject::connect(&accepter, &QTimer::timeout, [&accepter] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr || dialog->objectName() != "SweepDialog") return;
    accepter.stop();
    dialog->accept();
  });
  accepter.start();
  QAction* command = form.findChild<QAction*>("RunLChange1");
  command->trigger();
  // The sweep's timer takes in the points until the last.
  while (command->isChecked()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  Click(form, "ToolButton8");
  QCoreApplication::processEvents();
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName("photonsim");
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s MAIN_WINDOW.png STATISTICS_PAGE.png SWEEP_CHART.png\n", argv[0]);
    return 2;
  }
  TForm1 Form1;
  Form1.show();
  SetReflections(Form1);
  TraceSomePaths(Form1);
  if (!Form1.grab().save(QString::fromLocal8Bit(argv[1]))) return 1;
  RunAutomatically(Form1);
  // The length axis's labels need more room than the designed chart has.
  Form1.resize(StatisticsWindowSize);
  Click(Form1, "ToolButton8");
  Form1.findChild<QCheckBox*>("LengthAxisBox")->click();
  // The chart lays out its new axes in posted events.
  QCoreApplication::processEvents();
  if (!Form1.grab().save(QString::fromLocal8Bit(argv[2]))) return 1;
  TForm1 sweepForm;
  sweepForm.show();
  SweepLengths(sweepForm);
  return sweepForm.grab().save(QString::fromLocal8Bit(argv[3])) ? 0 : 1;
}
