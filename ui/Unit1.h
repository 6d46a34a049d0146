#pragma once

#include <QChartView>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineSeries>
#include <QMainWindow>
#include <QTimer>
#include <QToolButton>
#include <array>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "simulation/medium/scatterer_grid.h"
#include "simulation/path/path_tracer.h"
#include "simulation/state/set_up.h"
#include "simulation/state/simulation_state.h"
#include "ui/face_histograms.h"
#include "ui/fast_run.h"
#include "ui/source_page.h"
#include "ui/trace_views.h"
#include "ui/window_sweep.h"
#include "ui_Unit1.h"

class TForm2;

// The main window. Its fields are the designed controls under their designed
// names; its handlers are named control then event.
class TForm1 : public QMainWindow, private Ui::TForm1 {
  Q_OBJECT

 public:
  // The automatic run ends a path as trapped once it reaches `maxScatterings`;
  // the program's window takes the engine's limit.
  explicit TForm1(QWidget* parent = nullptr, std::int32_t maxScatterings = photonsim::DefaultMaxScatterings);

  const photonsim::SimulationState& Simulation() const { return State; }

 protected:
  // A closing window takes no more ticks, so no error box can outlive it.
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  using Handler = void (TForm1::*)();

  void ConnectHandlers();
  void Connect(QAbstractButton* control, Handler handler);
  void Connect(QAction* item, Handler handler);
  // Every command runs through here: a failure ends it where it happened and
  // is reported in the error box, never passed on to the event loop.
  // `onFailure`, where given, runs before the box shows.
  void Perform(Handler handler, Handler onFailure = nullptr);

  void ToolButton4Click();
  void ToolButton6Click();
  void Run2Click();
  void ToolButton7Click();
  void Timer1Timer();
  void Button3Click();
  void ToolButton8Click();
  void ToolButton9Click();
  void ShowImage1Click();
  void ToolButton11Click();
  void Abour1Click();
  void IncidentPhoton1Click();
  void Button2Click();
  void Clear1Click();
  void ToolButton16Click();
  void ToolButton13Click();
  void ToolButton14Click();
  void About1Click();
  void Content1Click();
  void Exit1Click();
  void RunToEnd1Click();
  void SaveHistogram1Click();
  void SaveChart1Click();
  void SaveParameter1Click();
  void OpenParameter1Click();
  void SaveOutput1Click();
  void ToolButton1Click();
  void ToolButton2Click();
  void FastRunTimerTimer();
  void RunLChange1Click();
  void RunCycle1Click();
  void SweepTimerTimer();
  void SaveSweep1Click();
  void SweepChartBoxClick();

  // The set-up page's fields in the page's order, as ParameterTexts holds their texts.
  using FieldList = std::array<QLineEdit*, 11>;
  FieldList SetUpFields() const;
  photonsim::ParameterTexts ParameterFields() const;
  void ReadSetUpPage();
  photonsim::PatternViews Patterns();
  void ShowPathOutputs(double lostShare);
  void ShowPathOutputs(double length, std::int32_t scatterings, std::int32_t tracingCount, double lostShare);
  void CreateSourcePage();
  // The source page's values into `parameters`, or the refusal with its field shown.
  void ReadSourcePage(photonsim::Parameters& parameters) const;
  void CreateFastRunControls();
  void CreateStatisticsControls();
  void FitStatisticsPage(const QSize& pageSize);
  void KeepPictureSizes();
  void KeepPagesWhole();
  void KeepDesignedSize();
  void FitPicturePage(QWidget& page, const QSize& pageSize);
  bool eventFilter(QObject* watched, QEvent* event) override;
  void AssignShortcuts();
  void EmptyHistogram();
  void CountPath(photonsim::PathRecord record);
  void InitialIfPageChanged();
  void BeginRun();
  void StopRunClock();
  bool RunGoesOn() const;
  // Refuses `command` while the window's run, or a sweep where `sweeping`, goes on.
  void RefuseWhileRunning(const QString& command, bool sweeping) const;
  void CountExits(std::span<const photonsim::PathExit> exits);
  void ShowHistograms();
  void StepAutomatically();
  void EndTrappedPath();
  void SetUpNextPath();
  void SetRunControlsEnabled(bool enabled);
  void CurrentPathTimerTimer();
  void StartFastPaths();
  void CountFastRunPaths();
  void EndRunToEnd();
  void TakeFastRunResults();
  void ShowRunProgress(std::int64_t done, const QElapsedTimer& clock);
  void ShowStoppedStatus();
  void ShowDoneStatus();
  void ShowRunCount();
  void CreateStatusLabels();
  void ShowStatus(const QString& text);
  void SetRunStart(const QString& text);
  void FitStatusBar();
  enum class SweepKind { Length, Density };
  void CreateSweepControls();
  void RunSweep(QAction& command, SweepKind kind);
  void HoldRunCommands(QAction& sweep);
  void GiveBackRunCommands();
  void EndSweep();
  void ShowSweepProgress();
  void PlotSweep();
  // The set-up page's values, converted and checked as Initial checks them,
  // or the refusal Initial would give; the state is not touched.
  photonsim::Parameters CheckedPageValues() const;
  std::optional<std::pair<int, QString>> FaultOfPage(const photonsim::Parameters& parameters) const;
  [[noreturn]] void RefuseText(const photonsim::ParameterTextError& error) const;
  [[noreturn]] void RefuseField(int text, const QString& message) const;
  void ShowField(int text) const;
  void RecordPath(photonsim::PathRecord record);
  void KeepRecord(photonsim::PathRecord record);
  void SetPathIndicator(const QString& caption);
  void ShowAboutWindow();
  void StopAutomaticRun();
  void StopAutomaticRunPartWay();

  photonsim::SimulationState State;
  // Searches the current medium as the batch runner does, with the same
  // results as testing every sphere; a medium of a million spheres still
  // steps without a pause.
  photonsim::ScattererGrid Grid;
  // The current path's photon entered inside a sphere: its first step meets it cut flat by the face.
  bool EntersInSphere = false;
  photonsim::SourcePage Source;
  QAction* IncidentPhoton1 = nullptr;
  photonsim::TraceScales Scales;
  QTimer* Timer1 = nullptr;
  const std::int32_t MaxScatterings;
  // Paths counted since the histogram was last emptied, in a bin or not, and
  // how many of them were trapped.
  std::int64_t EndedPaths = 0;
  std::int64_t TrappedPaths = 0;
  std::int64_t UnbinnedPaths = 0;  // ended with the last exit in no bin
  // The exits' shares since the histogram was last emptied, by face, and
  // their values as the chart and the export show them.
  photonsim::FaceHistogramSums Faces;
  photonsim::FaceHistograms Histograms;
  QAction* SaveHistogram1 = nullptr;
  QAction* SaveChart1 = nullptr;
  QAction* OpenParameter1 = nullptr;
  // The paths counted since the histogram was last emptied, for Save Output:
  // their records in path order, the parameters of the last one's Initial,
  // and whether the run they make ended at its limit. The current path's
  // exits gather as it goes.
  std::vector<photonsim::PathRecord> Records;
  photonsim::Parameters RecordedWith;
  bool RunComplete = false;
  bool RecordsRepeatable = true;  // by photonsim-batch, from the file's parameters
  bool MediumOfFreshStart = false;  // the current medium is a fresh start's of its path number
  std::vector<photonsim::PathExit> PathExits;
  // Media placed since the start: the current path's number is one less, as
  // the runners number the (k+1)-th Initial's path k.
  std::int64_t MediaPlaced = 0;
  // The run's own time, the status's and Save Output's: the seconds it went
  // on before its last stop, and the clock of its going on now.
  double RunSeconds = 0;
  QElapsedTimer RunningClock;
  // A path counted since the histogram was last emptied left in shares, so
  // that the bins hold weights rather than paths.
  bool CountsAreWeights = false;
  QLabel* UnbinnedLabel = nullptr;
  QCheckBox* LengthAxisBox = nullptr;
  // A page's size in the window as designed, which its controls grow from.
  QSize DesignedPageSize;
  QRect DesignedChart, DesignedUnbinned;
  QPoint DesignedTitle, DesignedPlot, DesignedLengthAxis;
  // The pages with pictures and their controls' designed places.
  std::map<QWidget*, std::vector<std::pair<QWidget*, QRect>>> PicturePages;
  QElapsedTimer AutomaticRunClock;
  // The parameters the last Initial read, and those the run's last Initial
  // read: a run carries on after a stop only while they are the same. The
  // state's direction is the photon's, which each reflection turns.
  photonsim::Parameters ParametersRead;
  std::optional<photonsim::Parameters> RunParameters;
  std::int64_t PathsAtStart = 0;  // EndedPaths when the run last started or carried on
  // The status bar's own labels, which no menu's status tip wipes: what the
  // run is doing, and whether it began anew or carried on.
  QLabel* RunStatus = nullptr;
  QLabel* RunStart = nullptr;
  // "Run to end": the current path finished here in slices of steps, then
  // the rest of the run traced on every core, counted into the state as the
  // automatic run would count it.
  QAction* RunToEnd1 = nullptr;
  QToolButton* ToolButtonRunToEnd = nullptr;
  QTimer* CurrentPathTimer = nullptr;
  QTimer* FastRunTimer = nullptr;
  photonsim::FastRun Fast;
  struct FastRunProgress {
    photonsim::RandomSource origin;  // where the first traced path's medium starts
    std::int32_t scatterers = 0;
    std::uint64_t entryDraws = 0;  // each path's after its medium
    photonsim::Parameters parameters;
    std::int32_t firstCount = 0;  // TracingCount while the first traced path runs
    std::int64_t firstPath = 0;   // the first traced path's number
    std::int64_t total = 0;       // paths after the current one
    std::int64_t counted = 0;     // records taken into the window
    photonsim::PathRecord last;  // the last one counted
    bool ended = false;          // the run's last path is counted
    QElapsedTimer clock;
  } FastProgress;
  QLineSeries* Series3 = nullptr;
  // Run L Change and Run Cycle: the points of a sweep of L, the density
  // held, or of the number of spheres, each run as Run to end runs its paths
  // and drawn on a chart of their own beside the designed one.
  QTimer* SweepTimer = nullptr;
  photonsim::WindowSweep Sweep;
  struct SweepSetUp {
    SweepKind kind = SweepKind::Length;
    bool geometric = false;
    double meanFreePath = 0.0;   // the dilute limit's, of the set-up page's density
    double wallReflection = 0.0;
    QAction* command = nullptr;  // the sweep's, while it runs
    // Whether the commands a sweep holds back were enabled before it.
    bool stepping = false;
    bool runToEnd = false;
    QElapsedTimer clock;
  } SweepRun;
  QAction* SaveSweep1 = nullptr;
  QCheckBox* SweepChartBox = nullptr;
  QChartView* SweepChart = nullptr;
  QLabel* SweepNote = nullptr;
  QPoint DesignedSweepBox;
  TForm2* Form2 = nullptr;
};
