#include "ui/histogram_export.h"

#include <QBuffer>
#include <QByteArray>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSaveFile>
#include <sstream>
#include <string>

#include "simulation/numbers/simulation_error.h"
#include "simulation/run/histogram_csv.h"

namespace photonsim {

namespace {

[[noreturn]] void FailToWrite(const QString& fileName, const QString& reason) {
  throw SimulationError(QStringLiteral("cannot write '%1': %2").arg(fileName, reason).toStdString());
}

// Writes into a temporary file beside `fileName` that takes its place only
// when complete; the temporary file goes when `file` does.
void SaveWhole(const QString& fileName, const QByteArray& contents) {
  QSaveFile file(fileName);
  // Unbuffered: a buffered flush that writes part of the data (a full disk)
  // still lets commit() succeed, and the shortened file would replace the old.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) FailToWrite(fileName, file.errorString());
  for (qint64 written = 0; written < contents.size();) {
    const qint64 part = file.write(contents.constData() + written, contents.size() - written);
    if (part <= 0) FailToWrite(fileName, file.errorString());
    written += part;
  }
  if (!file.commit()) FailToWrite(fileName, file.errorString());
}

// The chart laid out afresh at `size` and drawn, then given back its place
// in the window before anything repaints it.
QImage ChartPicture(QChartView& view, const QSize& size) {
  QChart& chart = *view.chart();
  const QRectF shown = chart.geometry();
  chart.setGeometry(QRectF(shown.topLeft(), size));
  chart.layout()->activate();
  QImage picture(size, QImage::Format_RGB32);
  picture.fill(Qt::white);
  {
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    view.scene()->render(&painter, QRectF(QPointF(0, 0), size), chart.sceneBoundingRect());
  }
  chart.setGeometry(shown);
  chart.layout()->activate();
  return picture;
}

}  // namespace

void SaveTextFile(const QString& fileName, const std::string& text) {
  SaveWhole(fileName, QByteArray(text.data(), static_cast<qsizetype>(text.size())));
}

void SaveHistogramCsv(const QString& fileName, const FaceHistograms& histograms, double cavityL) {
  std::ostringstream text;
  WriteHistogramCsv(text, histograms, cavityL);
  SaveTextFile(fileName, text.str());
}

void SaveChartPng(const QString& fileName, QChartView& chart) {
  QByteArray png;
  QBuffer encoded(&png);
  encoded.open(QIODevice::WriteOnly);
  if (!ChartPicture(chart, SavedChartSize).save(&encoded, "PNG"))
    FailToWrite(fileName, QStringLiteral("the chart could not be drawn as PNG"));
  SaveWhole(fileName, png);
}

}  // namespace photonsim
