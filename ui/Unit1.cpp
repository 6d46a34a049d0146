#include "ui/Unit1.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QResizeEvent>
#include <QStatusBar>
#include <array>
#include <chrono>
#include <cstdint>
#include <exception>
#include <numeric>
#include <optional>
#include <span>
#include <thread>
#include <utility>

#include "simulation/config/parameter_file.h"
#include "simulation/config/parameter_list.h"
#include "simulation/files/run_file.h"
#include "simulation/numbers/checked_count.h"
#include "simulation/numbers/floating_point.h"
#include "simulation/numbers/simulation_error.h"
#include "simulation/path/photon_step.h"
#include "simulation/path/source.h"
#include "simulation/state/simulation_state.h"
#include "ui/Unit2.h"
#include "ui/distribution_chart.h"
#include "ui/error_box.h"
#include "ui/file_dialog.h"
#include "ui/format_number.h"
#include "ui/histogram_export.h"
#include "ui/image_list.h"
#include "ui/run_output.h"
#include "ui/sweep_chart.h"
#include "ui/sweep_dialog.h"
#include "ui/window_path.h"

namespace {

constexpr QRgb Maroon = qRgb(128, 0, 0);
constexpr std::chrono::milliseconds AutomaticRunInterval{10};
// How often a fast run's counts reach the window.
constexpr std::chrono::milliseconds FastRunRefreshInterval{200};
// Run to end finishes the current path in slices of this many steps, a few
// milliseconds each, so that the window answers through a path of millions.
constexpr int StepsPerSlice = 4096;
// Between a page's edge and the note under the chart.
constexpr int PageMargin = 8;
// What Run L Change and Run Cycle ask for first: L over a factor 32, and
// n·R³ from dilute to dense.
constexpr photonsim::SweepRange LengthSweepDefaults{25, 800, 6, true};
constexpr photonsim::SweepRange DensitySweepDefaults{0.1, 1.6, 8, false};
// Mirror side walls make the box a slab infinite sideways.
constexpr double MirrorWalls = 1.0;
// The form keeps only its size; where the window opens is set here.
constexpr QPoint DesignedPosition{193, 109};
// The designed form's client area under its menu: the toolbar and the pages.
constexpr QSize DesignedClient{507, 350};

// The user's decimal separator, where it is a single character the number
// conversions can take.
char DecimalSeparator() {
  const QString separator = QLocale().decimalPoint();
  if (separator.size() == 1 && separator.front().unicode() < 128) return separator.front().toLatin1();
  return '.';
}

QString NumberText(double value) { return QString::fromStdString(photonsim::FormatNumber(value, DecimalSeparator())); }

// Where a field stands in the set-up page's order.
int FieldText(photonsim::ParameterField field) {
  // The list gives the set-up page's values in the page's order: XD comes first of the direction's.
  for (const photonsim::ParameterInfo& parameter : photonsim::ParameterList()) {
    if (parameter.field == field) return parameter.pageText;
  }
  return -1;
}

// The set-up page's captions in the page's order, as the error box names the fields.
constexpr std::array<const char*, 11> FieldCaptions = {"# of Scatterer",
                                                       "Radiu of Scatterer",
                                                       "Lx",
                                                       "Ly",
                                                       "L",
                                                       "XD",
                                                       "YD",
                                                       "ZD",
                                                       "Number of Monto Carlo Step",
                                                       "Reflect Coefficient of cavity wall",
                                                       "Reflection Coefficient of Output interface"};
constexpr int PathLimitText = 8;
constexpr char NegativePathLimit[] = "a number of Monte Carlo steps must be 0 or more";

// "Ly = '0'": the field at fault under its caption, with the text typed; the
// direction's three fields together.
QString FieldAndText(int text, const std::array<QString, FieldCaptions.size()>& typed) {
  const auto named = [&typed](int field) {
    return QString(FieldCaptions.at(static_cast<std::size_t>(field))) + " = " +
           QuotedText(typed.at(static_cast<std::size_t>(field)));
  };
  if (text != FieldText(photonsim::ParameterField::Direction)) return named(text);
  return "XD, YD, ZD = " + QuotedText(typed[5]) + ", " + QuotedText(typed[6]) + ", " + QuotedText(typed[7]);
}

// Run to end traces on every core.
int TracingThreads() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

QString Paths(std::int64_t count) { return count == 1 ? QObject::tr("path") : QObject::tr("paths"); }

}  // namespace

TForm1::TForm1(QWidget* parent, std::int32_t maxScatterings) : QMainWindow(parent), MaxScatterings(maxScatterings) {
  setupUi(this);
  move(DesignedPosition);
  const QList<QIcon> icons = CreateImageList1();
  const std::pair<QToolButton*, int> buttonImages[] = {
      {ToolButton1, 0},  {ToolButton2, 1},   {ToolButton4, 2},   {ToolButton6, 3},
      {ToolButton7, 4},  {ToolButton8, 8},   {ToolButton9, 5},   {ToolButton11, 7},
      {ToolButton13, 9}, {ToolButton14, 10}, {ToolButton15, 11}, {ToolButton16, 12},
  };
  for (const auto& [button, image] : buttonImages) button->setIcon(icons[image]);
  Shape1->SetShape(DecorationShape::Kind::Ellipse, QBrush(QColor(Maroon), Qt::FDiagPattern));
  Shape2->SetShape(DecorationShape::Kind::Circle, QBrush(QColor(Maroon)));
  // Labels size themselves to their captions, whatever font stands in for the designed one.
  for (QLabel* label : findChildren<QLabel*>()) label->adjustSize();
  CreateStatusLabels();
  Series3 = photonsim::SetUpDistributionChart(*Chart3);
  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(AutomaticRunInterval);
  ToolButton7->setCheckable(true);
  CreateFastRunControls();
  CreateStatisticsControls();
  CreateSweepControls();
  CreateSourcePage();
  KeepPictureSizes();
  KeepPagesWhole();
  AssignShortcuts();
  ConnectHandlers();
  Form2 = new TForm2(this);
  KeepDesignedSize();
}

// The window opens at the designed size, the menu bar above the toolbar and
// the pages and the status bar below them, and is made no smaller.
void TForm1::KeepDesignedSize() {
  const QSize designed(DesignedClient.width(),
                       menuBar()->sizeHint().height() + DesignedClient.height() + statusBar()->sizeHint().height());
  setMinimumSize(designed);
  resize(designed);
}

// One row that takes the status bar's room, whatever its labels' texts: the
// status, and how the run began at its right end.
void TForm1::CreateStatusLabels() {
  auto* row = new QWidget(statusBar());
  row->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  auto* labels = new QHBoxLayout(row);
  labels->setContentsMargins(0, 0, 0, 0);
  RunStatus = new QLabel(row);
  RunStatus->setObjectName("RunStatus");
  RunStart = new QLabel(row);
  RunStart->setObjectName("RunStart");
  labels->addWidget(RunStatus, 1);
  labels->addWidget(RunStart);
  statusBar()->addWidget(row, 1);
  row->installEventFilter(this);
}

// The exports beside the designed Save items, and the note under the chart.
void TForm1::CreateStatisticsControls() {
  SaveHistogram1 = new QAction(tr("Save &Histogram as CSV..."), this);
  SaveHistogram1->setObjectName("SaveHistogram1");
  SaveChart1 = new QAction(tr("Save &Chart as PNG..."), this);
  SaveChart1->setObjectName("SaveChart1");
  OpenParameter1 = new QAction(tr("Open &Parameter..."), this);
  OpenParameter1->setObjectName("OpenParameter1");
  File1->insertAction(SaveOutput1, OpenParameter1);
  File1->insertActions(N1, {SaveHistogram1, SaveChart1});
  UnbinnedLabel = new QLabel(TabSheet5);
  UnbinnedLabel->setObjectName("UnbinnedLabel");
  UnbinnedLabel->setWordWrap(true);
  DesignedChart = Chart3->geometry();
  DesignedUnbinned = {PageMargin, DesignedChart.bottom() + 1, DesignedChart.right() + 1 - PageMargin,
                      Label24->y() - DesignedChart.bottom() - 1};
  UnbinnedLabel->setGeometry(DesignedUnbinned);
  LengthAxisBox = new QCheckBox(tr("By length"), TabSheet5);
  LengthAxisBox->setObjectName("LengthAxisBox");
  LengthAxisBox->setToolTip(tr("The transmitted and reflected curves beside the total, by path length"));
  LengthAxisBox->adjustSize();
  DesignedLengthAxis = DesignedChart.topRight() + QPoint(1 + PageMargin, 0);
  LengthAxisBox->move(DesignedLengthAxis);
  DesignedTitle = Label24->pos();
  DesignedPlot = Button3->pos();
  TabSheet5->installEventFilter(this);
}

// The source and the absorption on a page of their own after the set-up
// page, reached from the Set Up menu after its separator.
void TForm1::CreateSourcePage() {
  Source = photonsim::SourcePage::Create(*PageControl1, PageControl1->indexOf(TabSheet2) + 1);
  IncidentPhoton1 = new QAction(tr("&Position of incident photon"), this);
  IncidentPhoton1->setObjectName("IncidentPhoton1");
  Help1->addAction(IncidentPhoton1);
}

void TForm1::IncidentPhoton1Click() { PageControl1->setCurrentWidget(Source.page); }

// The chart takes what the page gains over its first size; the title, the
// note and PLOT keep their places below it.
void TForm1::FitStatisticsPage(const QSize& pageSize) {
  if (DesignedPageSize.isEmpty()) return;
  const QSize gain = (pageSize - DesignedPageSize).expandedTo({0, 0});
  Chart3->setGeometry(QRect(DesignedChart.topLeft(), DesignedChart.size() + gain));
  // The note runs the page's width: beside the trapped paths it needs more than the chart's.
  QRect note = DesignedUnbinned.translated(0, gain.height());
  note.setWidth(pageSize.width() - 2 * PageMargin);
  UnbinnedLabel->setGeometry(note);
  Label24->move(DesignedTitle + QPoint(0, gain.height()));
  Button3->move(DesignedPlot + QPoint(gain.width(), gain.height()));
  LengthAxisBox->move(DesignedLengthAxis + QPoint(gain.width(), 0));
  SweepChart->setGeometry(Chart3->geometry());
  SweepNote->setGeometry(note);
  SweepChartBox->move(DesignedSweepBox + QPoint(gain.width(), 0));
}

// The pictures keep their designed size in pixels, so the drawing is the
// same in any window; a larger page shows them stretched over the room it
// gains, and their captions and buttons keep their places relative to them.
void TForm1::KeepPictureSizes() {
  for (PictureView* picture : {Image1, Image2, Image3, Image4}) picture->FixPictureSize(picture->size());
  for (QWidget* page : {TabSheet1, TabSheet4}) {
    auto& controls = PicturePages[page];
    for (QWidget* control : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      controls.emplace_back(control, control->geometry());
      for (PictureView* picture : control->findChildren<PictureView*>(Qt::FindDirectChildrenOnly))
        controls.emplace_back(picture, picture->geometry());
    }
    page->installEventFilter(this);
  }
}

// No page is made smaller than its controls reach, so that the window's
// smallest size hides nothing designed, the status bar added below them.
void TForm1::KeepPagesWhole() {
  for (int page = 0; page < PageControl1->count(); ++page) {
    QWidget& shown = *PageControl1->widget(page);
    const QRect reach = shown.childrenRect();
    shown.setMinimumSize(reach.right() + 1, reach.bottom() + 1);
  }
}

// Positions and the pictures' panels scale with the page; other controls
// keep their sizes.
void TForm1::FitPicturePage(QWidget& page, const QSize& pageSize) {
  if (DesignedPageSize.isEmpty()) return;
  const double sx = std::max(1.0, static_cast<double>(pageSize.width()) / DesignedPageSize.width());
  const double sy = std::max(1.0, static_cast<double>(pageSize.height()) / DesignedPageSize.height());
  for (const auto& [control, rect] : PicturePages[&page]) {
    const bool holdsPicture = qobject_cast<PictureView*>(control) != nullptr ||
                              !control->findChildren<PictureView*>(Qt::FindDirectChildrenOnly).isEmpty();
    const QSize size = holdsPicture ? QSize(qRound(rect.width() * sx), qRound(rect.height() * sy)) : rect.size();
    // A picture's own place in its panel keeps the panel's frame.
    const QPoint at = qobject_cast<PictureView*>(control) != nullptr
                          ? rect.topLeft()
                          : QPoint(qRound(rect.x() * sx), qRound(rect.y() * sy));
    control->setGeometry(QRect(at, size));
  }
}

// The page shown in the window as first shown has the designed size, which
// every page shares; hidden pages keep arbitrary sizes until shown.
void TForm1::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!DesignedPageSize.isEmpty()) return;
  DesignedPageSize = PageControl1->currentWidget()->size();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize) {
    if (watched == RunStatus->parentWidget()) FitStatusBar();
    const QSize size = static_cast<QResizeEvent*>(event)->size();
    if (watched == TabSheet5) FitStatisticsPage(size);
    if (watched == TabSheet1 || watched == TabSheet4) FitPicturePage(*static_cast<QWidget*>(watched), size);
  }
  return QMainWindow::eventFilter(watched, event);
}

void TForm1::SaveHistogram1Click() {
  const QString name = photonsim::AskFileName(this, photonsim::FileDialogKind::Save, tr("Save the histogram"),
                                              "histogram.csv", tr("CSV files (*.csv)"));
  if (name.isEmpty()) return;
  photonsim::SaveHistogramCsv(name, Histograms, State.CavityL);
  ShowStatus(tr("Histogram saved to %1").arg(name));
}

// The chart shown: the sweep's, or the distribution plotted afresh, so that
// the picture holds the histogram the CSV export would write.
void TForm1::SaveChart1Click() {
  const bool sweep = SweepChartBox->isChecked();
  const QString name = photonsim::AskFileName(this, photonsim::FileDialogKind::Save, tr("Save the chart"),
                                              sweep ? "sweep.png" : "distribution.png", tr("PNG images (*.png)"));
  if (name.isEmpty()) return;
  if (!sweep) Button3Click();
  QChartView& shown = sweep ? *SweepChart : *Chart3;
  // The chart lays out its new axes in a posted event, which the picture needs.
  QCoreApplication::sendPostedEvents(shown.chart(), QEvent::LayoutRequest);
  photonsim::SaveChartPng(name, shown);
  ShowStatus(tr("Chart saved to %1").arg(name));
}

// Checked before the dialog, so that a field that does not convert writes nothing.
void TForm1::SaveParameter1Click() {
  const photonsim::Parameters parameters = CheckedPageValues();
  const QString name = photonsim::AskFileName(this, photonsim::FileDialogKind::Save, tr("Save the parameters"),
                                              "parameters.toml", tr("Parameter files (*.toml)"));
  if (name.isEmpty()) return;
  photonsim::SaveTextFile(name, photonsim::SetUpParameterFile(parameters, MaxScatterings));
  ShowStatus(tr("Parameters saved to %1").arg(name));
}

// Every key is read and checked, alone and with the others, before any field
// changes; the keys the page has no field for are named when they ask for
// other than the page's.
void TForm1::OpenParameter1Click() {
  RefuseWhileRunning(tr("Open Parameter"), Sweep.Running());
  const QString name = photonsim::AskFileName(this, photonsim::FileDialogKind::Open, tr("Open parameters"), QString(),
                                              tr("Parameter files (*.toml);;Run files (*.h5);;All files (*)"));
  if (name.isEmpty()) return;
  const std::string file = name.toStdString();
  std::vector<std::pair<QLineEdit*, QString>> texts;
  std::vector<std::pair<std::string_view, QString>> sourceTexts;
  QStringList unused;
  const FieldList fields = SetUpFields();
  const std::vector<photonsim::ParameterSetting> settings =
      photonsim::ReadParameterFile(photonsim::ParameterFileTextOf(file), file);
  // Values that do not go together are refused here as the runners refuse them.
  photonsim::CheckSettingsTogether(settings, file);
  for (const photonsim::ParameterSetting& setting : settings) {
    const photonsim::ParameterInfo& parameter = *setting.parameter;
    const QString text = QString::fromStdString(setting.text);
    if (parameter.key == "paths") {
      // The limit counts one path less; the checked text is whole and at least 1.
      const qint64 limit = text.toLongLong() - 1;
      if (limit > std::numeric_limits<std::int32_t>::max()) {
        throw photonsim::SimulationError(file + ":" + std::to_string(setting.line) + ": paths: at most 2147483648 " +
                                         "paths, as \"Number of Monto Carlo Step\" holds 2147483647");
      }
      texts.emplace_back(Edit17, QString::number(limit));
    } else if (parameter.pageText >= 0) {
      texts.emplace_back(fields.at(static_cast<std::size_t>(parameter.pageText)), text);
    } else if (photonsim::FindSourceField(parameter.key) >= 0) {
      sourceTexts.emplace_back(parameter.key, text);
    } else if (setting.text != (parameter.key == "max_scatterings" ? std::to_string(MaxScatterings)
                                                                    : std::string(parameter.defaultText))) {
      unused << QString::fromUtf8(parameter.key.data(), static_cast<qsizetype>(parameter.key.size()));
    }
  }
  for (const auto& [field, text] : texts) field->setText(text);
  Source.Reset();
  for (const auto& [key, text] : sourceTexts) Source.SetText(key, text);
  ShowStatus(unused.empty() ? tr("Parameters opened from %1").arg(name)
                            : tr("Parameters opened from %1; the window has no %2, which it left as its own")
                                  .arg(name, unused.join(", ")));
}

// The run file of the paths counted since the histogram was last emptied.
// Refused before any path is counted, and while the run goes on, whose file
// could say neither "complete" nor "stopped" truly.
void TForm1::SaveOutput1Click() {
  RefuseWhileRunning(tr("Save Output"), false);
  if (Records.empty())
    throw photonsim::SimulationError(
        tr("Save Output: no path has been counted yet; run some first (Initial, then AutoRun or Run to end)")
            .toStdString());
  const QString name = photonsim::AskFileName(this, photonsim::FileDialogKind::Save, tr("Save the output"), "run.h5",
                                              tr("HDF5 run files (*.h5)"));
  if (name.isEmpty()) return;
  photonsim::SaveRunFile(name.toStdString(),
                         {RecordedWith, MaxScatterings, TracingThreads(), RunSeconds, RunComplete, RecordsRepeatable},
                         Records);
  ShowStatus(tr("%1 %2 saved to %3").arg(Records.size()).arg(Paths(static_cast<std::int64_t>(Records.size())), name));
}

// Perform the menu items' clicks.
void TForm1::ToolButton1Click() { SaveParameter1->trigger(); }
void TForm1::ToolButton2Click() { SaveOutput1->trigger(); }

// Keys for the commands a run is made of; menus show them beside their
// items, tooltips after their text.
void TForm1::AssignShortcuts() {
  const std::pair<QAbstractButton*, QKeySequence> buttons[] = {
      {ToolButton4, QKeySequence(Qt::Key_F2)},
      {ToolButton6, QKeySequence(Qt::Key_F3)},
  };
  for (const auto& [button, keys] : buttons) {
    button->setShortcut(keys);
    button->setToolTip(button->toolTip() + " (" + keys.toString(QKeySequence::NativeText) + ")");
  }
  Run2->setShortcut(QKeySequence(Qt::Key_F5));
  ToolButton7->setToolTip(ToolButton7->toolTip() + " (" + Run2->shortcut().toString(QKeySequence::NativeText) + ")");
  RunToEnd1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F5));
  RunToEnd1->setToolTip(RunToEnd1->toolTip() + " (" + RunToEnd1->shortcut().toString(QKeySequence::NativeText) + ")");
}

void TForm1::ConnectHandlers() {
  Connect(ToolButton4, &TForm1::ToolButton4Click);
  Connect(ToolButton6, &TForm1::ToolButton6Click);
  Connect(Run2, &TForm1::Run2Click);
  Connect(ToolButton7, &TForm1::ToolButton7Click);
  // A failing tick stops the run before its error shows, so the box shows once.
  connect(Timer1, &QTimer::timeout, this, [this] { Perform(&TForm1::Timer1Timer, &TForm1::StopAutomaticRunPartWay); });
  Connect(Button3, &TForm1::Button3Click);
  Connect(LengthAxisBox, &TForm1::Button3Click);
  Connect(ToolButton8, &TForm1::ToolButton8Click);
  Connect(ToolButton9, &TForm1::ToolButton9Click);
  Connect(ShowImage1, &TForm1::ShowImage1Click);
  Connect(ToolButton11, &TForm1::ToolButton11Click);
  Connect(Abour1, &TForm1::Abour1Click);
  Connect(IncidentPhoton1, &TForm1::IncidentPhoton1Click);
  Connect(Button2, &TForm1::Button2Click);
  Connect(Clear1, &TForm1::Clear1Click);
  Connect(ToolButton16, &TForm1::ToolButton16Click);
  Connect(ToolButton13, &TForm1::ToolButton13Click);
  Connect(ToolButton14, &TForm1::ToolButton14Click);
  Connect(About1, &TForm1::About1Click);
  Connect(Content1, &TForm1::Content1Click);
  Connect(Exit1, &TForm1::Exit1Click);
  Connect(SaveHistogram1, &TForm1::SaveHistogram1Click);
  Connect(SaveChart1, &TForm1::SaveChart1Click);
  Connect(SaveParameter1, &TForm1::SaveParameter1Click);
  Connect(OpenParameter1, &TForm1::OpenParameter1Click);
  Connect(SaveOutput1, &TForm1::SaveOutput1Click);
  Connect(ToolButton1, &TForm1::ToolButton1Click);
  Connect(ToolButton2, &TForm1::ToolButton2Click);
  // Whatever fails in Run to end ends it, with the controls given back.
  connect(RunToEnd1, &QAction::triggered, this, [this] { Perform(&TForm1::RunToEnd1Click, &TForm1::EndRunToEnd); });
  connect(CurrentPathTimer, &QTimer::timeout, this,
          [this] { Perform(&TForm1::CurrentPathTimerTimer, &TForm1::EndRunToEnd); });
  connect(FastRunTimer, &QTimer::timeout, this, [this] { Perform(&TForm1::FastRunTimerTimer, &TForm1::EndRunToEnd); });
  // Whatever fails in a sweep ends it, with the commands given back.
  connect(RunLChange1, &QAction::triggered, this, [this] { Perform(&TForm1::RunLChange1Click, &TForm1::EndSweep); });
  connect(RunCycle1, &QAction::triggered, this, [this] { Perform(&TForm1::RunCycle1Click, &TForm1::EndSweep); });
  connect(SweepTimer, &QTimer::timeout, this, [this] { Perform(&TForm1::SweepTimerTimer, &TForm1::EndSweep); });
  Connect(SaveSweep1, &TForm1::SaveSweep1Click);
  Connect(SweepChartBox, &TForm1::SweepChartBoxClick);
}

// Created here rather than in the form, beside the designed controls.
void TForm1::CreateFastRunControls() {
  RunToEnd1 = new QAction(tr("Run to &End"), this);
  RunToEnd1->setObjectName("RunToEnd1");
  RunToEnd1->setToolTip(tr("Run to end: the rest of the run on every core"));
  RunToEnd1->setCheckable(true);
  RunToEnd1->setEnabled(false);
  Run1->insertAction(RunLChange1, RunToEnd1);
  ToolButtonRunToEnd = new QToolButton(ToolBar1);
  ToolButtonRunToEnd->setObjectName("ToolButtonRunToEnd");
  ToolButtonRunToEnd->setDefaultAction(RunToEnd1);
  ToolButtonRunToEnd->setAutoRaise(true);
  ToolButtonRunToEnd->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // Beyond the indicator at its widest, "Stop".
  const int indicatorWidth = QFontMetrics(Label26->font()).horizontalAdvance("Stop");
  ToolButtonRunToEnd->move(Label26->x() + indicatorWidth + 12, ToolButton4->y());
  ToolButtonRunToEnd->adjustSize();
  CurrentPathTimer = new QTimer(this);
  CurrentPathTimer->setObjectName("CurrentPathTimer");
  CurrentPathTimer->setInterval(0);
  FastRunTimer = new QTimer(this);
  FastRunTimer->setObjectName("FastRunTimer");
  FastRunTimer->setInterval(FastRunRefreshInterval);
}

// The sweeps' commands, the toolbar's button for Run L Change, the chart
// they draw beside the designed one and the box that shows it.
void TForm1::CreateSweepControls() {
  for (QAction* command : {RunLChange1, RunCycle1}) command->setCheckable(true);
  RunLChange1->setEnabled(true);
  RunLChange1->setToolTip(tr("Run L Change"));
  RunLChange1->setIcon(ToolButton15->icon());
  RunLChange1->setIconVisibleInMenu(false);
  ToolButton15->setDefaultAction(RunLChange1);
  SweepTimer = new QTimer(this);
  SweepTimer->setObjectName("SweepTimer");
  SweepTimer->setInterval(FastRunRefreshInterval);
  SaveSweep1 = new QAction(tr("Save S&weep as CSV..."), this);
  SaveSweep1->setObjectName("SaveSweep1");
  File1->insertAction(N1, SaveSweep1);
  SweepChart = new QChartView(TabSheet5);
  SweepChart->setObjectName("SweepChart");
  SweepChart->setGeometry(DesignedChart);
  photonsim::SetUpSweepChart(*SweepChart);
  SweepChart->hide();
  SweepNote = new QLabel(TabSheet5);
  SweepNote->setObjectName("SweepNote");
  SweepNote->setWordWrap(true);
  SweepNote->setGeometry(DesignedUnbinned);
  SweepNote->setText(tr("Run L Change or Run Cycle draws its points here"));
  SweepNote->hide();
  SweepChartBox = new QCheckBox(tr("Sweep"), TabSheet5);
  SweepChartBox->setObjectName("SweepChartBox");
  SweepChartBox->setToolTip(tr("The last Run L Change or Run Cycle in place of the distribution"));
  SweepChartBox->adjustSize();
  DesignedSweepBox = DesignedLengthAxis + QPoint(0, LengthAxisBox->height() + PageMargin / 2);
  SweepChartBox->move(DesignedSweepBox);
}

void TForm1::Connect(QAbstractButton* control, Handler handler) {
  connect(control, &QAbstractButton::clicked, this, [this, handler] { Perform(handler); });
}

void TForm1::Connect(QAction* item, Handler handler) {
  connect(item, &QAction::triggered, this, [this, handler] { Perform(handler); });
}

void TForm1::Perform(Handler handler, Handler onFailure) {
  QString failure;
  try {
    (this->*handler)();
    return;
  } catch (const std::exception& error) {
    failure = QString::fromStdString(error.what());
  } catch (...) {
    failure = tr("Unknown error");
  }
  if (onFailure != nullptr) {
    try {
      (this->*onFailure)();
    } catch (...) {
      // The first failure is the one the box tells of.
    }
  }
  ShowError(this, failure);
}

// Initial: a new medium and photon from the set-up page.
void TForm1::ToolButton4Click() {
  ReadSetUpPage();
  const photonsim::RandomSource drawnFrom(State.RandomSeed);
  photonsim::PlacePhotonAndScatterers(State);
  EntersInSphere = photonsim::EnterPhoton(State, ParametersRead);
  MediumOfFreshStart =
      drawnFrom == photonsim::RandomSource::AtPath(static_cast<std::uint64_t>(MediaPlaced), State.ScattererCount,
                                                   photonsim::EntryDrawCount(ParametersRead.source.kind));
  ++MediaPlaced;
  PathExits.clear();
  Grid.Build(photonsim::MediumOf(State));
  photonsim::SetTraceScales(Scales, *Image1, State);
  State.PathLength = 0.0;
  ToolButton6->setEnabled(true);
  ToolButton7->setEnabled(true);
  Run2->setEnabled(true);
  RunToEnd1->setEnabled(true);
  State.PathDone = false;
  SetPathIndicator("Go");
  photonsim::SetTraceStart(*Image1, Scales, State);
  if (photonsim::EntersOffCentre(ParametersRead.source))
    photonsim::DrawEntryMark(*Image3, photonsim::PhotonOf(State).position, ParametersRead.cavity);
}

// Run one step.
void TForm1::ToolButton6Click() {
  const photonsim::StepResult step =
      photonsim::StepPath(State, ParametersRead.absorption, std::exchange(EntersInSphere, false), &Grid);
  if (step.kind == photonsim::StepKind::Nothing) return;
  const std::span<const photonsim::PathExit> exits(step.exits.data(), static_cast<std::size_t>(step.exitCount));
  CountExits(exits);
  if (step.kind != photonsim::StepKind::WallReached) {
    photonsim::DrawStepSegment(*Image1, Scales, State, step.kind);
    photonsim::DrawExitMarks(Patterns(), photonsim::ParametersOf(State).cavity, exits);
    return;
  }
  ++EndedPaths;
  if (step.histogramBin == photonsim::NoBin) ++UnbinnedPaths;
  photonsim::PathRecord record;
  photonsim::EndAtWall(record, step, photonsim::PhotonOf(State), ParametersRead.absorption);
  const double lostShare = record.lost + record.absorbed;
  RecordPath(std::move(record));
  ShowPathOutputs(lostShare);
  photonsim::DrawStepSegment(*Image1, Scales, State, step.kind);
  SetPathIndicator("Stop");
  photonsim::DrawExitMarks(Patterns(), photonsim::ParametersOf(State).cavity, exits);
  photonsim::DrawWallMarks(Patterns(), State, step.marks);
}

// Into the face histograms, whose total stands in the state's histogram.
void TForm1::CountExits(std::span<const photonsim::PathExit> exits) {
  if (exits.empty()) return;
  CountsAreWeights = CountsAreWeights || photonsim::CountsInShares(ParametersRead);
  PathExits.insert(PathExits.end(), exits.begin(), exits.end());
  for (const photonsim::PathExit& exit : exits) Faces.Add(exit);
  ShowHistograms();
}

// The exact sums' values, taken once for many paths' exits.
void TForm1::ShowHistograms() {
  Histograms = Faces.Values();
  State.FlightHistogram = Histograms.total;
}

// Starts or stops the automatic run. Starting neither sets up a new path nor
// resets the count: an unfinished path is continued.
void TForm1::Run2Click() {
  if (Timer1->isActive()) {
    StopAutomaticRunPartWay();
    return;
  }
  InitialIfPageChanged();
  photonsim::DrawScatterers(*Image1, Scales, State);
  Timer1->start();
  Run2->setText("Stop");
  ToolButton7->setChecked(true);
  BeginRun();
  AutomaticRunClock.start();
}

// Performs the menu item's click, which does nothing while it is disabled.
void TForm1::ToolButton7Click() {
  Run2->trigger();
  ToolButton7->setChecked(Timer1->isActive());
}

// One event of the automatic run: a step of the current path, or, once it
// has ended, the next path's Initial and the count of the ended one.
void TForm1::Timer1Timer() {
  const bool pathEnded = State.PathDone;
  if (pathEnded) {
    SetUpNextPath();
  } else {
    StepAutomatically();
  }
  if (pathEnded && State.TracingCount > State.MonteCarloSteps) {
    StopAutomaticRun();
    RunComplete = true;
    ShowDoneStatus();
    State.TracingCount = 0;
    return;
  }
  // On every tick, so that the rate follows the clock through a long path.
  ShowRunProgress(EndedPaths, AutomaticRunClock);
}

// A step of the automatic run: the user's own step, and the path's end as
// trapped once it reaches the limit, which only steps by hand go beyond.
void TForm1::StepAutomatically() {
  ToolButton6Click();
  // Reflections off the walls count towards the limit as the engine counts them.
  if (!State.PathDone && std::int64_t{State.ScatterCount} + State.WallReflectionCount >= MaxScatterings)
    EndTrappedPath();
}

// Counted as the engine counts a trapped path: ended where it stands, in no
// bin and on no wall picture.
void TForm1::EndTrappedPath() {
  State.PathDone = true;
  ++EndedPaths;
  ++TrappedPaths;
  photonsim::PathRecord record;
  photonsim::EndTrapped(record, photonsim::PhotonOf(State), ParametersRead.absorption);
  const double lostShare = record.lost + record.absorbed;
  RecordPath(std::move(record));
  ShowPathOutputs(lostShare);
  SetPathIndicator("Stop");
}

// The current path's record, with its number and the exits it gathered.
void TForm1::RecordPath(photonsim::PathRecord record) {
  record.path = MediaPlaced - 1;
  record.exits = std::move(PathExits);
  PathExits.clear();
  KeepRecord(std::move(record));
}

// A file of the records repeats them only while they are the paths of one
// fresh start: each the one after the last, in a medium of the same
// parameters drawn where such a start draws it.
void TForm1::KeepRecord(photonsim::PathRecord record) {
  photonsim::Parameters medium = ParametersRead;
  medium.pathLimit = RecordedWith.pathLimit;  // the limit changes no path
  const bool follows = Records.empty() || (Records.back().path + 1 == record.path && medium == RecordedWith);
  RecordsRepeatable = RecordsRepeatable && follows && MediumOfFreshStart;
  Records.push_back(std::move(record));
  RecordedWith = ParametersRead;
}

// The automatic run's Initial of its next path, which counts the ended one.
void TForm1::SetUpNextPath() {
  ToolButton4Click();
  RunParameters = ParametersRead;
  State.TracingCount = photonsim::CheckedIncrement(State.TracingCount);
}

// A run started while the parameters are those its last Initial read, and
// part way, carries on with its histograms and count; any other starts anew.
void TForm1::BeginRun() {
  if (State.TracingCount > 0 && RunParameters && *RunParameters == ParametersRead) {
    SetRunStart(tr("Carrying on: %1 %2 so far").arg(EndedPaths).arg(Paths(EndedPaths)));
  } else {
    // A path finished by hand just before is the one the run's first Initial counts: it stays.
    std::optional<photonsim::PathRecord> finished;
    if (State.PathDone && !Records.empty() && Records.back().path == MediaPlaced - 1) finished = Records.back();
    EmptyHistogram();
    if (finished) {
      CountPath(std::move(*finished));
      ShowHistograms();
    }
    State.TracingCount = 0;
    RunSeconds = 0;
    SetRunStart(tr("New run"));
  }
  RunParameters = ParametersRead;
  PathsAtStart = EndedPaths;
  RunComplete = false;
  RunningClock.start();
}

// A start carries on or continues the current path only while the page
// holds the values that path was made with, the path limit aside, which no
// path reads; otherwise the run begins with the page's Initial, so that
// none of its paths is of other values. The page is checked here, so that a
// field that does not convert refuses the start.
void TForm1::InitialIfPageChanged() {
  photonsim::Parameters page = CheckedPageValues();
  page.pathLimit = ParametersRead.pathLimit;
  if (page != ParametersRead) ToolButton4Click();
}

// The run's own time: its clock runs only while it goes on.
void TForm1::StopRunClock() {
  if (!RunningClock.isValid()) return;
  RunSeconds += static_cast<double>(RunningClock.elapsed()) / 1000;
  RunningClock.invalidate();
}

bool TForm1::RunGoesOn() const {
  return Timer1->isActive() || CurrentPathTimer->isActive() || FastRunTimer->isActive();
}

void TForm1::RefuseWhileRunning(const QString& command, bool sweeping) const {
  if (RunGoesOn() || sweeping)
    throw photonsim::SimulationError(
        tr("%1 is refused while a run goes on: stop the run first").arg(command).toStdString());
}

void TForm1::EmptyHistogram() {
  Faces = {};
  Histograms = {};
  State.FlightHistogram.fill(0.0);
  EndedPaths = 0;
  TrappedPaths = 0;
  UnbinnedPaths = 0;
  Records.clear();
  RecordsRepeatable = true;
  CountsAreWeights = false;
}

// Counted as a path the window traced itself would be, without drawing.
void TForm1::CountPath(photonsim::PathRecord record) {
  CountsAreWeights = CountsAreWeights || photonsim::CountsInShares(ParametersRead);
  for (const photonsim::PathExit& exit : record.exits) Faces.Add(exit);
  ++EndedPaths;
  if (record.outcome == photonsim::PathOutcome::Trapped) {
    ++TrappedPaths;
  } else if (record.histogramBin == photonsim::NoBin) {
    ++UnbinnedPaths;
  }
  KeepRecord(std::move(record));
}

void TForm1::StopAutomaticRun() {
  if (Timer1->isActive()) StopRunClock();
  Timer1->stop();
  Run2->setText("Run...");
  ToolButton7->setChecked(false);
}

void TForm1::StopAutomaticRunPartWay() {
  StopAutomaticRun();
  ShowStoppedStatus();
}

// Run to end, or stop it. The current path is finished here, in slices of
// steps that leave the window answering, as the automatic run's ticks would
// finish it; the paths after it go to every core, each set up as the
// automatic run's next Initial would set it up. It takes over a running
// automatic run, and carries on a stopped run as the automatic run does.
void TForm1::RunToEnd1Click() {
  if (CurrentPathTimer->isActive() || FastRunTimer->isActive()) {
    EndRunToEnd();
    return;
  }
  if (Timer1->isActive()) StopAutomaticRun();
  InitialIfPageChanged();
  BeginRun();
  FastProgress = {};
  FastProgress.clock.start();
  SetRunControlsEnabled(false);
  RunToEnd1->setChecked(true);
  CurrentPathTimer->start();
  CurrentPathTimerTimer();  // a path of a few steps ends at once
}

void TForm1::SetRunControlsEnabled(bool enabled) {
  for (QWidget* control :
       {static_cast<QWidget*>(ToolButton4), static_cast<QWidget*>(ToolButton6), static_cast<QWidget*>(ToolButton7)})
    control->setEnabled(enabled);
  for (QAction* item : {Run2, RunLChange1, RunCycle1}) item->setEnabled(enabled);
}

void TForm1::CurrentPathTimerTimer() {
  for (int step = 0; step < StepsPerSlice && !State.PathDone; ++step) StepAutomatically();
  if (!State.PathDone) {
    ShowStatus(tr("Finishing the current path: %1 scatterings").arg(State.ScatterCount));
    return;
  }
  CurrentPathTimer->stop();
  StartFastPaths();
}

void TForm1::StartFastPaths() {
  const photonsim::RandomSource origin(State.RandomSeed);
  SetUpNextPath();
  SetRunControlsEnabled(false);  // Initial gives them back
  if (State.TracingCount > State.MonteCarloSteps) {
    State.TracingCount = 0;
    FastProgress.total = 0;
    FastProgress.ended = true;
    EndRunToEnd();
    return;
  }
  // As read, not as the photon stands: a lambertian photon's direction is its own.
  const photonsim::Parameters& parameters = ParametersRead;
  FastProgress.origin = origin;
  FastProgress.scatterers = parameters.scatterers;
  FastProgress.entryDraws = static_cast<std::uint64_t>(photonsim::EntryDrawCount(parameters.source.kind));
  FastProgress.parameters = parameters;
  FastProgress.firstCount = State.TracingCount;
  FastProgress.firstPath = MediaPlaced - 1;
  FastProgress.total = std::int64_t{State.MonteCarloSteps} - State.TracingCount + 1;
  Fast.Start(parameters, origin, FastProgress.total, TracingThreads(), MaxScatterings);
  FastRunTimer->start();
  ShowRunProgress(EndedPaths, FastProgress.clock);
}

void TForm1::FastRunTimerTimer() {
  const bool done = Fast.Done();  // before taking: every record of a done run is there
  CountFastRunPaths();
  if (done) {
    EndRunToEnd();
    return;
  }
  // Paths finished after one still traced count here before they reach the histograms.
  ShowRunProgress(EndedPaths + Fast.Finished() - FastProgress.counted, FastProgress.clock);
}

// The records as the automatic run counts its paths: each in its bin, its
// end on the wall pictures, the last one in the outputs.
void TForm1::CountFastRunPaths() {
  const std::vector<photonsim::PathRecord> records = Fast.TakeRecords();
  if (records.empty()) return;
  const photonsim::Cavity cavity = photonsim::ParametersOf(State).cavity;
  for (const photonsim::PathRecord& record : records) {
    if (photonsim::EntersOffCentre(FastProgress.parameters.source))
      photonsim::DrawEntryMark(*Image3, photonsim::EntryOfPath(FastProgress.parameters, FastProgress.origin, record.path),
                               cavity);
    photonsim::DrawExitMarks(Patterns(), cavity, record.exits);
    if (record.outcome != photonsim::PathOutcome::Trapped)
      photonsim::DrawWallMarks(Patterns(), record.end, cavity, record.marks);
    photonsim::PathRecord kept = record;
    kept.path += FastProgress.firstPath;
    CountPath(std::move(kept));
  }
  ShowHistograms();
  FastProgress.counted += static_cast<std::int64_t>(records.size());
  FastProgress.last = records.back();
  const photonsim::PathRecord& last = FastProgress.last;
  ShowPathOutputs(last.length, last.scatterings, EndedPaths, last.lost + last.absorbed);
  Button3Click();
}

// Ends Run to end wherever it stands: stopped, failed or at the run's last
// path. A failure while ending calls it again, which then only gives the
// controls back.
void TForm1::EndRunToEnd() {
  StopRunClock();
  CurrentPathTimer->stop();
  const bool tracing = FastRunTimer->isActive();
  FastRunTimer->stop();
  RunToEnd1->setChecked(false);
  SetRunControlsEnabled(true);
  if (tracing) TakeFastRunResults();
  if (FastProgress.ended) {
    RunComplete = true;
    ShowDoneStatus();
  } else {
    ShowStoppedStatus();
  }
}

// Stops the cores within a few thousand steps, then leaves the state as the
// automatic run leaves it after the last counted path: that path ended, and
// the next one's Initial.
void TForm1::TakeFastRunResults() {
  Fast.Finish();
  CountFastRunPaths();
  const std::optional<std::string> failure = Fast.Failure();
  if (FastProgress.counted > 0) {
    State.RandomSeed = FastProgress.origin
                           .AfterPaths(static_cast<std::uint64_t>(FastProgress.counted), FastProgress.scatterers,
                                       FastProgress.entryDraws)
                           .Seed();
    const photonsim::PathRecord& last = FastProgress.last;
    photonsim::StorePhoton({last.end, last.direction, last.length, last.scatterings, true, last.cutOff, 0,
                            last.transmitted, last.reflected, last.lost},
                           State);
    State.TracingCount = static_cast<std::int32_t>(FastProgress.firstCount + FastProgress.counted - 1);
    MediaPlaced = FastProgress.firstPath + FastProgress.counted;  // the Initial below places the next
    SetUpNextPath();
    if (State.TracingCount > State.MonteCarloSteps) {
      State.TracingCount = 0;
      FastProgress.ended = true;
    }
  }
  if (failure) throw photonsim::SimulationError(*failure);
}

void TForm1::RunLChange1Click() { RunSweep(*RunLChange1, SweepKind::Length); }
void TForm1::RunCycle1Click() { RunSweep(*RunCycle1, SweepKind::Density); }

// Asks for the range and runs its points from the set-up page's values,
// checked first; the command again stops the sweep. It takes over a running
// automatic run, as Run to end does, and leaves the window's run as it was.
void TForm1::RunSweep(QAction& command, SweepKind kind) {
  if (Sweep.Running()) {
    EndSweep();
    return;
  }
  command.setChecked(false);  // until the sweep starts
  const photonsim::Parameters page = CheckedPageValues();
  const bool lengths = kind == SweepKind::Length;
  const std::optional<photonsim::SweepRange> range =
      photonsim::AskSweepRange(this, command.text().remove('&'), lengths ? QString("L") : QStringLiteral(u"n\u00B7R\u00B3"),
                               lengths ? LengthSweepDefaults : DensitySweepDefaults, DecimalSeparator());
  if (!range) return;
  std::vector<photonsim::WindowSweepPoint> points =
      lengths ? photonsim::LengthSweepPoints(ParameterFields(), DecimalSeparator(), *range)
              : photonsim::DensitySweepPoints(ParameterFields(), DecimalSeparator(), *range);
  // As photonsim-batch --config of the saved page: every point with the page's source and absorption.
  for (photonsim::WindowSweepPoint& point : points) {
    point.parameters.source = page.source;
    point.parameters.absorption = page.absorption;
  }
  if (Timer1->isActive()) StopAutomaticRun();
  SweepRun = {kind,     range->geometric,          photonsim::DiluteMeanFreePath(page), page.cavity.wallReflection,
              &command, ToolButton6->isEnabled(), RunToEnd1->isEnabled(),             {}};
  SweepRun.clock.start();
  HoldRunCommands(command);
  Sweep.Start(std::move(points), TracingThreads(), MaxScatterings);
  command.setChecked(true);
  SweepChartBox->setChecked(true);
  SweepChartBoxClick();
  PlotSweep();
  SweepTimer->start();
  ShowSweepProgress();
}

// Every other run command waits for the sweep.
void TForm1::HoldRunCommands(QAction& sweep) {
  SetRunControlsEnabled(false);
  RunToEnd1->setEnabled(false);
  sweep.setEnabled(true);
}

void TForm1::GiveBackRunCommands() {
  SetRunControlsEnabled(true);
  for (QWidget* control : {static_cast<QWidget*>(ToolButton6), static_cast<QWidget*>(ToolButton7)})
    control->setEnabled(SweepRun.stepping);
  Run2->setEnabled(SweepRun.stepping);
  RunToEnd1->setEnabled(SweepRun.runToEnd);
}

void TForm1::SweepTimerTimer() {
  const std::size_t done = Sweep.Current();
  Sweep.Advance();
  if (Sweep.Current() != done) PlotSweep();
  if (!Sweep.Running()) {
    EndSweep();
    return;
  }
  ShowSweepProgress();
}

// Ends the sweep wherever it stands: stopped, failed or after its last
// point. The points done stay on the chart and for Save Sweep as CSV.
void TForm1::EndSweep() {
  SweepTimer->stop();
  const bool complete = !Sweep.Running() && Sweep.Current() == Sweep.Points();
  Sweep.Stop();
  if (SweepRun.command == nullptr) return;  // none started
  SweepRun.command->setChecked(false);
  SweepRun.command = nullptr;
  GiveBackRunCommands();
  PlotSweep();
  const double seconds = static_cast<double>(SweepRun.clock.elapsed()) / 1000;
  ShowStatus(complete ? tr("Sweep done: %1 points in %2 s").arg(Sweep.Points()).arg(seconds, 0, 'f', 1)
                      : tr("Sweep stopped: %1 of %2 points done").arg(Sweep.Current()).arg(Sweep.Points()));
}

// "point 3 of 6, L = 200: 41234 of 100001 paths"
void TForm1::ShowSweepProgress() {
  const std::size_t point = Sweep.Current();
  ShowStatus(tr("point %1 of %2, %3: %4 of %5 paths")
                 .arg(point + 1)
                 .arg(Sweep.Points())
                 .arg(QString::fromStdString(Sweep.Point(point).name))
                 .arg(Sweep.PathsFinished())
                 .arg(Sweep.PathsOfPoint()));
}

void TForm1::PlotSweep() {
  QChart& chart = *SweepChart->chart();
  if (SweepRun.kind == SweepKind::Density) {
    photonsim::PlotDensitySweep(chart, Sweep.Rows(), SweepRun.geometric);
    chart.setTitle(tr("Run Cycle: %1 of %2 points").arg(Sweep.Rows().size()).arg(Sweep.Points()));
    SweepNote->setText(tr("Error bars: one standard error; \u2113 = 1/(n\u03C0R\u00B2), the dilute limit's"));
    return;
  }
  const bool theoryApplies = SweepRun.wallReflection == MirrorWalls;
  photonsim::PlotLengthSweep(chart, Sweep.Rows(), SweepRun.geometric, SweepRun.meanFreePath, theoryApplies);
  chart.setTitle(tr("Run L Change: %1 of %2 points, the density held").arg(Sweep.Rows().size()).arg(Sweep.Points()));
  SweepNote->setText(
      theoryApplies
          ? tr("T theory: diffusion in the dilute limit (Durian, Phys. Rev. E 50, 857, 1994), "
               "T = (\u2113 + z\u2091)/(L + 2z\u2091), z\u2091 = 0.7104\u2113, \u2113 = 1/(n\u03C0R\u00B2) = %1")
                .arg(SweepRun.meanFreePath, 0, 'g', 6)
          : tr("The diffusion theory of a slab infinite sideways does not apply: the side walls reflect %1, not 1")
                .arg(NumberText(SweepRun.wallReflection)));
}

// The sweep's chart in place of the designed one, or back.
void TForm1::SweepChartBoxClick() {
  const bool sweep = SweepChartBox->isChecked();
  Chart3->setVisible(!sweep);
  UnbinnedLabel->setVisible(!sweep);
  LengthAxisBox->setEnabled(!sweep);
  SweepChart->setVisible(sweep);
  SweepNote->setVisible(sweep);
}

// The table of the points done, as photonsim-batch --sweep-table writes it.
void TForm1::SaveSweep1Click() {
  const QString name = photonsim::AskFileName(this, photonsim::FileDialogKind::Save, tr("Save the sweep"), "sweep.csv",
                                              tr("CSV files (*.csv)"));
  if (name.isEmpty()) return;
  photonsim::SaveTextFile(name, photonsim::SweepTableText(Sweep.Rows()));
  ShowStatus(tr("%1 points saved to %2").arg(Sweep.Rows().size()).arg(name));
}

// `done` of the run's paths, the rate over the paths since this start.
void TForm1::ShowRunProgress(std::int64_t done, const QElapsedTimer& clock) {
  const std::int64_t total = std::int64_t{State.MonteCarloSteps} + 1;
  const double seconds = static_cast<double>(clock.elapsed()) / 1000;
  QString text = tr("%1 of %2 paths").arg(done).arg(total);
  if (seconds > 0 && done > PathsAtStart) {
    const double rate = static_cast<double>(done - PathsAtStart) / seconds;
    text += tr(", %1 paths/s, %2 s left")
                .arg(static_cast<std::int64_t>(rate))
                .arg(static_cast<std::int64_t>(static_cast<double>(std::max(total - done, std::int64_t{0})) / rate));
  }
  ShowStatus(text);
  ShowRunCount();
}

void TForm1::ShowStoppedStatus() {
  ShowStatus(tr("Stopped: %1 %2 counted (%3 trapped)").arg(EndedPaths).arg(Paths(EndedPaths)).arg(TrappedPaths));
  ShowRunCount();
}

// In the run's own time, as Save Output records it.
void TForm1::ShowDoneStatus() {
  ShowStatus(tr("Done: %1 %2 in %3 s").arg(EndedPaths).arg(Paths(EndedPaths)).arg(RunSeconds, 0, 'f', 1));
  ShowRunCount();
}

// Number of Tracing follows the run with the status bar and the chart's note.
void TForm1::ShowRunCount() { Edit3->setText(NumberText(static_cast<double>(EndedPaths))); }

void TForm1::ShowStatus(const QString& text) {
  RunStatus->setText(text);
  FitStatusBar();
}

void TForm1::SetRunStart(const QString& text) {
  RunStart->setText(text);
  FitStatusBar();
}

// The run's status comes first: how the run began shows beside it only
// where both fit whole; the status's tooltip holds both.
void TForm1::FitStatusBar() {
  RunStatus->setToolTip(RunStart->text().isEmpty() ? RunStatus->text() : RunStatus->text() + "\n" + RunStart->text());
  const auto textWidth = [](const QLabel& label) { return QFontMetrics(label.font()).horizontalAdvance(label.text()); };
  const QWidget& row = *RunStatus->parentWidget();
  RunStart->setVisible(textWidth(*RunStatus) + row.layout()->spacing() + textWidth(*RunStart) <= row.width());
}

void TForm1::Button3Click() {
  if (LengthAxisBox->isChecked()) {
    photonsim::PlotByLength(*Series3, Histograms, State.CavityL);
  } else {
    photonsim::PlotHistogram(*Series3, State.FlightHistogram);
  }
  // Of the paths counted, not of the fields as they now stand.
  const bool weights = CountsAreWeights;
  photonsim::NameCounts(*Series3, weights);
  QString note;
  if (weights) {
    const double binned = std::accumulate(Histograms.total.begin(), Histograms.total.end(), 0.0);
    note = photonsim::UnbinnedWeightNote(static_cast<double>(EndedPaths) - binned, EndedPaths);
    if (TrappedPaths > 0) note += "; " + photonsim::TrappedOfThemNote(TrappedPaths, MaxScatterings);
  } else {
    note = photonsim::UnbinnedNote(UnbinnedPaths, EndedPaths);
    if (TrappedPaths > 0) note += "; " + photonsim::TrappedNote(TrappedPaths, MaxScatterings);
  }
  UnbinnedLabel->setText(note);
}

void TForm1::ToolButton8Click() {
  PageControl1->setCurrentWidget(TabSheet5);
  Button3->click();
}

// Lose Coefficient: the share the path lost through the side walls and to absorption.
void TForm1::ShowPathOutputs(double lostShare) {
  ShowPathOutputs(State.PathLength, State.ScatterCount, State.TracingCount, lostShare);
}

void TForm1::ShowPathOutputs(double length, std::int32_t scatterings, std::int32_t tracingCount, double lostShare) {
  Edit2->setText(NumberText(length));
  Edit3->setText(NumberText(tracingCount));
  Edit4->setText(NumberText(lostShare));
  photonsim::ClearFloatingPointFaults();
  // Segments are one more than scatterings; the sum cannot overflow in 64 bits.
  const double meanFreePath = length / static_cast<double>(std::int64_t{scatterings} + 1);
  photonsim::CheckFloatingPoint(meanFreePath);
  Edit5->setText(NumberText(meanFreePath));
  Edit6->setText(NumberText(scatterings));
}

void TForm1::ToolButton9Click() { PageControl1->setCurrentWidget(TabSheet4); }
void TForm1::ShowImage1Click() { PageControl1->setCurrentWidget(TabSheet4); }
void TForm1::ToolButton11Click() { PageControl1->setCurrentWidget(TabSheet2); }
void TForm1::Abour1Click() { PageControl1->setCurrentWidget(TabSheet2); }
void TForm1::Button2Click() { PageControl1->setCurrentWidget(TabSheet1); }

void TForm1::Clear1Click() { photonsim::ClearViews(*Image1, Patterns()); }
// Performs the menu item's click, which does nothing while it is disabled.
void TForm1::ToolButton16Click() { Clear1->trigger(); }

void TForm1::ToolButton13Click() { ShowAboutWindow(); }
void TForm1::ToolButton14Click() { ShowAboutWindow(); }
void TForm1::About1Click() { ShowAboutWindow(); }
void TForm1::Content1Click() { ShowAboutWindow(); }

void TForm1::Exit1Click() { close(); }

void TForm1::closeEvent(QCloseEvent* event) {
  StopAutomaticRun();
  CurrentPathTimer->stop();
  FastRunTimer->stop();
  Fast.Finish();
  SweepTimer->stop();
  Sweep.Stop();
  QMainWindow::closeEvent(event);
}

TForm1::FieldList TForm1::SetUpFields() const {
  return {Edit7, Edit8, Edit9, Edit10, Edit11, Edit12, Edit13, Edit14, Edit17, Edit15, Edit16};
}

photonsim::ParameterTexts TForm1::ParameterFields() const {
  return {Edit7->text().toStdString(),  Edit8->text().toStdString(),  Edit9->text().toStdString(),
          Edit10->text().toStdString(), Edit11->text().toStdString(), Edit12->text().toStdString(),
          Edit13->text().toStdString(), Edit14->text().toStdString(), Edit17->text().toStdString(),
          Edit15->text().toStdString(), Edit16->text().toStdString()};
}

// Initial's reading of the set-up page, which shows and selects the field at
// fault. A text that does not convert leaves the texts before it stored, as
// designed; values that describe no medium are refused as the batch runner
// refuses them, and the path and its medium keep the values they were made with.
void TForm1::ReadSetUpPage() {
  const photonsim::Parameters before = photonsim::ParametersOf(State);
  try {
    photonsim::ReadParameters(State, ParameterFields(), DecimalSeparator());
  } catch (const photonsim::ParameterTextError& error) {
    RefuseText(error);
  }
  photonsim::Parameters read = photonsim::ParametersOf(State);
  if (const auto fault = FaultOfPage(read)) {
    photonsim::StoreParameters(before, State);
    RefuseField(fault->first, fault->second);
  }
  try {
    ReadSourcePage(read);
  } catch (...) {
    photonsim::StoreParameters(before, State);
    throw;
  }
  ParametersRead = read;
}

photonsim::Parameters TForm1::CheckedPageValues() const {
  photonsim::Parameters parameters;
  try {
    parameters = photonsim::ConvertParameters(ParameterFields(), DecimalSeparator());
  } catch (const photonsim::ParameterTextError& error) {
    RefuseText(error);
  }
  if (const auto fault = FaultOfPage(parameters)) RefuseField(fault->first, fault->second);
  ReadSourcePage(parameters);
  return parameters;
}

void TForm1::ReadSourcePage(photonsim::Parameters& parameters) const {
  if (const auto fault = photonsim::ConvertSourceTexts(Source.Texts(), DecimalSeparator(), parameters)) {
    Source.Select(fault->field);
    throw photonsim::SimulationError(fault->message.toStdString());
  }
}

// The field at fault, in the page's order, and why.
std::optional<std::pair<int, QString>> TForm1::FaultOfPage(const photonsim::Parameters& parameters) const {
  if (const std::optional<photonsim::ParameterFault> fault = photonsim::FindMeaninglessValue(parameters))
    return std::pair{FieldText(fault->field), QString::fromStdString(fault->reason)};
  if (parameters.pathLimit < 0) return std::pair{PathLimitText, QString(NegativePathLimit)};
  return std::nullopt;
}

// The conversion's message after the field's caption, the text shortened as the box shows it.
void TForm1::RefuseText(const photonsim::ParameterTextError& error) const {
  ShowField(error.text());
  const QString text = SetUpFields().at(static_cast<std::size_t>(error.text()))->text();
  const QString message = QString::fromStdString(error.what()).replace('\'' + text + '\'', QuotedText(text));
  throw photonsim::SimulationError(
      (QString(FieldCaptions.at(static_cast<std::size_t>(error.text()))) + ": " + message).toStdString());
}

// The field is shown for retyping.
void TForm1::RefuseField(int text, const QString& reason) const {
  ShowField(text);
  std::array<QString, FieldCaptions.size()> typed;
  const FieldList fields = SetUpFields();
  for (std::size_t field = 0; field < typed.size(); ++field) typed[field] = fields[field]->text();
  throw photonsim::SimulationError((FieldAndText(text, typed) + ": " + reason).toStdString());
}

// The set-up page with field number `text` of the page's order focused and
// selected, so that the user can retype it.
void TForm1::ShowField(int text) const {
  const FieldList fields = SetUpFields();
  if (text < 0 || text >= static_cast<int>(fields.size())) return;
  QLineEdit* const field = fields[static_cast<std::size_t>(text)];
  PageControl1->setCurrentWidget(TabSheet2);
  field->setFocus();
  field->selectAll();
}

photonsim::PatternViews TForm1::Patterns() { return {*Image2, *Image3, *Image4}; }

void TForm1::SetPathIndicator(const QString& caption) {
  Label26->setText(caption);
  Label26->adjustSize();
}

void TForm1::ShowAboutWindow() {
  Form2->show();
  Form2->raise();
  Form2->activateWindow();
}
