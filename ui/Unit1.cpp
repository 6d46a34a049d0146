#include "ui/Unit1.h"

#include <QCloseEvent>
#include <QLocale>
#include <chrono>
#include <cstdint>
#include <exception>
#include <utility>

#include "simulation/checked_count.h"
#include "simulation/floating_point.h"
#include "simulation/photon_step.h"
#include "ui/Unit2.h"
#include "ui/distribution_chart.h"
#include "ui/error_box.h"
#include "ui/format_number.h"
#include "ui/image_list.h"

namespace {

constexpr QRgb Maroon = qRgb(128, 0, 0);
constexpr std::chrono::milliseconds AutomaticRunInterval{10};
// The form keeps only its size; where the window opens is set here.
constexpr QPoint DesignedPosition{193, 109};

// The user's decimal separator, where it is a single character the number
// conversions can take.
char DecimalSeparator() {
  const QString separator = QLocale().decimalPoint();
  if (separator.size() == 1 && separator.front().unicode() < 128) return separator.front().toLatin1();
  return '.';
}

QString NumberText(double value) { return QString::fromStdString(photonsim::FormatNumber(value, DecimalSeparator())); }

}  // namespace

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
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
  Series3 = photonsim::SetUpDistributionChart(*Chart3);
  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(AutomaticRunInterval);
  ConnectHandlers();
  Form2 = new TForm2(this);
}

void TForm1::ConnectHandlers() {
  Connect(ToolButton4, &TForm1::ToolButton4Click);
  Connect(ToolButton6, &TForm1::ToolButton6Click);
  Connect(Run2, &TForm1::Run2Click);
  Connect(ToolButton7, &TForm1::ToolButton7Click);
  // A failing tick stops the run before its error shows, so the box shows once.
  connect(Timer1, &QTimer::timeout, this, [this] { Perform(&TForm1::Timer1Timer, &TForm1::StopAutomaticRun); });
  Connect(Button3, &TForm1::Button3Click);
  Connect(ToolButton8, &TForm1::ToolButton8Click);
  Connect(ToolButton9, &TForm1::ToolButton9Click);
  Connect(ShowImage1, &TForm1::ShowImage1Click);
  Connect(ToolButton11, &TForm1::ToolButton11Click);
  Connect(Abour1, &TForm1::Abour1Click);
  Connect(Button2, &TForm1::Button2Click);
  Connect(Clear1, &TForm1::Clear1Click);
  Connect(ToolButton16, &TForm1::ToolButton16Click);
  Connect(ToolButton13, &TForm1::ToolButton13Click);
  Connect(ToolButton14, &TForm1::ToolButton14Click);
  Connect(About1, &TForm1::About1Click);
  Connect(Content1, &TForm1::Content1Click);
  Connect(Exit1, &TForm1::Exit1Click);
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
  if (onFailure != nullptr) (this->*onFailure)();
  ShowError(this, failure);
}

// Initial: a new medium and photon from the set-up page.
void TForm1::ToolButton4Click() {
  photonsim::ReadParameters(State, ParameterFields(), DecimalSeparator());
  photonsim::PlacePhotonAndScatterers(State);
  Grid.Build(photonsim::MediumOf(State));
  photonsim::SetTraceScales(Scales, *Image1, State);
  State.PathLength = 0.0;
  ToolButton6->setEnabled(true);
  ToolButton7->setEnabled(true);
  Run2->setEnabled(true);
  State.PathDone = false;
  SetPathIndicator("Go");
  photonsim::SetTraceStart(*Image1, Scales, State);
}

// Run one step.
void TForm1::ToolButton6Click() {
  const photonsim::StepResult step = photonsim::PhotonStep(State, &Grid);
  if (step.kind == photonsim::StepKind::Nothing) return;
  if (step.kind == photonsim::StepKind::Scattered) {
    photonsim::DrawStepSegment(*Image1, Scales, State, step.kind);
    return;
  }
  ShowPathOutputs();
  photonsim::DrawStepSegment(*Image1, Scales, State, step.kind);
  SetPathIndicator("Stop");
  photonsim::DrawWallMarks(Patterns(), State, step.marks);
}

// Starts or stops the automatic run. Starting neither sets up a new path nor
// resets the count: an unfinished path is continued.
void TForm1::Run2Click() {
  if (Timer1->isActive()) {
    StopAutomaticRun();
    return;
  }
  photonsim::DrawScatterers(*Image1, Scales, State);
  Timer1->start();
  Run2->setText("Stop");
  State.FlightHistogram.fill(0.0);
}

// Performs the menu item's click, which does nothing while it is disabled.
void TForm1::ToolButton7Click() { Run2->trigger(); }

// One event of the automatic run: a step of the current path, or, once it
// has ended, the next path's Initial and the count of the ended one.
void TForm1::Timer1Timer() {
  if (!State.PathDone) {
    ToolButton6Click();
    return;
  }
  ToolButton4Click();
  State.TracingCount = photonsim::CheckedIncrement(State.TracingCount);
  if (State.TracingCount > State.MonteCarloSteps) {
    StopAutomaticRun();
    State.TracingCount = 0;
  }
}

void TForm1::StopAutomaticRun() {
  Timer1->stop();
  Run2->setText("Run...");
}

void TForm1::Button3Click() { photonsim::PlotHistogram(*Series3, State.FlightHistogram); }

void TForm1::ToolButton8Click() {
  PageControl1->setCurrentWidget(TabSheet5);
  Button3->click();
}

void TForm1::ShowPathOutputs() {
  Edit2->setText(NumberText(State.PathLength));
  Edit3->setText(NumberText(State.TracingCount));
  photonsim::ClearFloatingPointFaults();
  // Segments are one more than scatterings; the sum cannot overflow in 64 bits.
  const double meanFreePath = State.PathLength / static_cast<double>(std::int64_t{State.ScatterCount} + 1);
  photonsim::CheckFloatingPoint(meanFreePath);
  Edit5->setText(NumberText(meanFreePath));
  Edit6->setText(NumberText(State.ScatterCount));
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
  QMainWindow::closeEvent(event);
}

photonsim::ParameterTexts TForm1::ParameterFields() const {
  return {Edit7->text().toStdString(),  Edit8->text().toStdString(),  Edit9->text().toStdString(),
          Edit10->text().toStdString(), Edit11->text().toStdString(), Edit12->text().toStdString(),
          Edit13->text().toStdString(), Edit14->text().toStdString(), Edit17->text().toStdString()};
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
