// Cost of one tick of the window's automatic run, at the default parameters
// and with a million spheres, against its 10 ms interval: a tick that steps
// the path, and one that starts the next path with an Initial. Each includes
// the repaint it causes.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

#include "ui/Unit1.h"

namespace {

// A tick as the run's timer delivers it, and the events it leaves behind.
void Tick(TForm1& form) {
  QMetaObject::invokeMethod(form.findChild<QTimer*>("Timer1"), "timeout");
  QCoreApplication::processEvents();
}

void StartPath(TForm1& form) { form.findChild<QToolButton*>("ToolButton4")->click(); }

// A shown window whose set-up page holds `scatterers` spheres.
void SetScatterers(TForm1& form, std::int64_t scatterers) {
  form.findChild<QLineEdit*>("Edit7")->setText(QString::number(scatterers));
}

void BM_StepTick(benchmark::State& bench) {
  TForm1 form;
  form.show();
  SetScatterers(form, bench.range(0));
  StartPath(form);
  for (auto _ : bench) {
    if (form.Simulation().PathDone) {
      bench.PauseTiming();
      StartPath(form);
      bench.ResumeTiming();
    }
    Tick(form);
  }
}
// The default medium, and a million spheres.
BENCHMARK(BM_StepTick)->Arg(4000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void BM_InitialTick(benchmark::State& bench) {
  TForm1 form;
  form.show();
  SetScatterers(form, bench.range(0));
  StartPath(form);
  for (auto _ : bench) {
    bench.PauseTiming();
    while (!form.Simulation().PathDone) Tick(form);
    bench.ResumeTiming();
    Tick(form);
  }
}
BENCHMARK(BM_InitialTick)->Arg(4000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // Runs without a display unless told otherwise.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
