// Runs the window's automatic run for many ticks without a display, the
// ticks fired one after another, replotting the chart now and then, and
// prints the process's memory after the first tenth of the ticks and at the
// end. Usage: photonsim-window-soak [TICKS]
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "ui/Unit1.h"

namespace {

constexpr long DefaultTicks = 200000;
constexpr long TicksPerPlot = 1000;

// VmRSS and VmHWM of this process, in kB, as /proc reports them.
std::string MemoryNow() {
  std::ifstream status("/proc/self/status");
  std::string line, report;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0 || line.rfind("VmHWM:", 0) == 0) report += line + "  ";
  return report;
}

void Click(TForm1& form, const char* name) { form.findChild<QAbstractButton*>(name)->click(); }

}  // namespace

int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const long ticks = argc > 1 ? std::stol(argv[1]) : DefaultTicks;
  TForm1 form;
  form.show();
  // A limit no soak reaches, so the run never stops by itself.
  form.findChild<QLineEdit*>("Edit17")->setText("2000000000");
  Click(form, "ToolButton4");
  Click(form, "ToolButton7");
  QTimer* timer = form.findChild<QTimer*>("Timer1");
  // The run's own ticks would come on top of the fired ones; keep them away
  // so that the count is exact.
  timer->setInterval(std::chrono::hours(24));
  // A failing tick opens the modal error box, which nobody here closes.
  QTimer watcher;
  QObject::connect(&watcher, &QTimer::timeout, [] {
    if (QApplication::activeModalWidget() == nullptr) return;
    std::fprintf(stderr, "a tick failed and opened the error box\n");
    std::_Exit(1);
  });
  watcher.start(0);
  for (long tick = 1; tick <= ticks; ++tick) {
    QMetaObject::invokeMethod(timer, "timeout");
    QCoreApplication::processEvents();
    if (!timer->isActive()) {
      std::fprintf(stderr, "the run stopped at tick %ld\n", tick);
      return 1;
    }
    if (tick % TicksPerPlot == 0) Click(form, "Button3");
    if (tick == ticks / 10) std::printf("window after %ld ticks: %s\n", tick, MemoryNow().c_str());
  }
  std::printf("window after %ld ticks: %s(%d paths)\n", ticks, MemoryNow().c_str(),
              form.Simulation().TracingCount);
  return 0;
}
