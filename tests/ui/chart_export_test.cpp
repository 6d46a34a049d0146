/*
 * Tests the histogram chart and its export: the count axis chosen for a largest count, the notes
 * on unbinned and trapped paths, the CSV rows, and the PNG picture. Helpers build histograms from
 * numbered bins, read the chart's vertical axis, and snapshot every file in a folder, so a failed
 * export can be shown to change nothing. The batch test runs the batch program, reads its
 * histogram file back into four face histograms, and requires both the file export and the
 * engine's stream writer to reproduce that file byte for byte. The failure test makes writes fail
 * part way by lowering the process's file size limit around the export call alone.
 */
#include <sys/resource.h>

#include <QChart>
#include <QChartView>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLineSeries>
#include <QProcess>
#include <QTemporaryDir>
#include <QValueAxis>
#include <QtTest>
#include <array>
#include <csignal>
#include <optional>
#include <sstream>

#include "simulation/numbers/simulation_error.h"
#include "simulation/path/flight_histogram.h"
#include "simulation/run/histogram_csv.h"
#include "ui/distribution_chart.h"
#include "ui/histogram_export.h"

namespace {

using photonsim::FaceHistograms;
using photonsim::FlightHistogram;
using photonsim::HistogramBins;

// A histogram of zeros but for the given bins (numbered from 1) and counts.
FlightHistogram HistogramWith(std::initializer_list<std::pair<int, double>> counts) {
  FlightHistogram histogram{};
  // Bins are numbered from 1, so bin 1 lands at index 0 and bin 57 at index 56.
  for (const auto& [bin, count] : counts) histogram[bin - 1] = count;
  return histogram;
}

// The vertical axis as the chart shows it; the defaulted equality lets QCOMPARE check all three
// fields at once.
struct AxisSeen {
  double min = 0;
  double max = 0;
  int tickCount = 0;
  bool operator==(const AxisSeen&) const = default;
};

// QTest finds this overload by argument-dependent lookup and uses it to print an AxisSeen when a
// comparison fails; the test framework frees the buffer it returns.
char* toString(const AxisSeen& axis) {
  return QTest::toString(QStringLiteral("%1 to %2, %3 ticks").arg(axis.min).arg(axis.max).arg(axis.tickCount));
}

// Takes the first vertical axis attached to the series; a vertical axis of another kind, or none
// at all, aborts the whole test run through qFatal rather than failing a single case.
AxisSeen CountAxisOf(QLineSeries& series) {
  for (QAbstractAxis* axis : series.attachedAxes()) {
    if (axis->orientation() != Qt::Vertical) continue;
    const auto* values = qobject_cast<QValueAxis*>(axis);
    if (values == nullptr) qFatal("the count axis is no value axis");
    return {values->min(), values->max(), values->tickCount()};
  }
  qFatal("the series has no count axis");
}

QByteArray Contents(const QString& fileName) {
  QFile file(fileName);
  // A file that cannot be read aborts the run, so no comparison is ever made against missing
  // contents.
  if (!file.open(QIODevice::ReadOnly)) qFatal("cannot read %s", qPrintable(fileName));
  return file.readAll();
}

void Put(const QString& fileName, const QByteArray& contents) {
  QFile file(fileName);
  // A short write also counts as failure, so the old file holds exactly `contents` before the
  // export under test runs.
  if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size()) qFatal("cannot set up a file");
}

// Every file under `folder` with its contents, to see that nothing changed.
QMap<QString, QByteArray> Snapshot(const QString& folder) {
  QMap<QString, QByteArray> files;
  // Hidden entries and subfolders are listed too, so a leftover temporary file with a leading dot
  // still changes the snapshot.
  QDirIterator entries(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
  while (entries.hasNext()) {
    const QString path = entries.next();
    // Folders get a marker instead of contents; keys are full paths, so an added or removed entry
    // changes the map just as changed bytes do.
    files.insert(path, entries.fileInfo().isFile() ? Contents(path) : QByteArray("<folder>"));
  }
  return files;
}

// Writes past `bytes` into any file fail with "File too large" while it
// lasts; the limit binds root too, unlike file permissions.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    // Only the soft limit is lowered; the hard limit read here stays, so the destructor is able to
    // raise the soft limit back.
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) qFatal("cannot limit the file size");
    // By default a write past the limit raises SIGXFSZ, which ends the process; ignoring the
    // signal makes the write fail with EFBIG instead.
    oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
  }
  // Restores the limit and the earlier handler, so writes after the scope behave normally.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldSignal_);
  }
  // Not copyable, so the old limit and handler are restored exactly once.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  void (*oldSignal_)(int) = SIG_DFL;
};

// Which export a failure row exercises.
enum class Export { Csv, Png };

}  // namespace

// Registered so the data tables can carry histograms and export kinds in their columns.
Q_DECLARE_METATYPE(FlightHistogram)
Q_DECLARE_METATYPE(Export)

class ChartExportTest : public QObject {
  Q_OBJECT

 private slots:
  // Expected tops run 1, 2, 5, 10, 20, 50 and so on, the least of these at or above the largest
  // count, ticked at a step that divides the top: 20 goes by 5, giving 0, 5, 10, 15, 20 and 5
  // ticks, while 10 goes by 2, giving 6 ticks. A largest count of 0 still gets a top of 1.
  void countAxisEndsAtTheLeastRoundCountAtOrAboveTheLargest_data() {
    QTest::addColumn<double>("largest");
    QTest::addColumn<double>("top");
    QTest::addColumn<int>("tickCount");
    QTest::newRow("no path yet") << 0.0 << 1.0 << 2;
    QTest::newRow("1: 0, 1") << 1.0 << 1.0 << 2;
    QTest::newRow("2: 0, 1, 2") << 2.0 << 2.0 << 3;
    QTest::newRow("3: 0 to 5 by 1") << 3.0 << 5.0 << 6;
    QTest::newRow("5: 0 to 5 by 1") << 5.0 << 5.0 << 6;
    QTest::newRow("6: 0 to 10 by 2") << 6.0 << 10.0 << 6;
    QTest::newRow("10: 0 to 10 by 2") << 10.0 << 10.0 << 6;
    QTest::newRow("11: 0 to 20 by 5") << 11.0 << 20.0 << 5;
    QTest::newRow("21: 0 to 50 by 10") << 21.0 << 50.0 << 6;
    QTest::newRow("51: 0 to 100 by 20") << 51.0 << 100.0 << 6;
    QTest::newRow("101: 0 to 200 by 50") << 101.0 << 200.0 << 5;
    QTest::newRow("843: 0 to 1000 by 200") << 843.0 << 1000.0 << 6;
    QTest::newRow("100001: 0 to 200000 by 50000") << 100001.0 << 200000.0 << 5;
  }
  void countAxisEndsAtTheLeastRoundCountAtOrAboveTheLargest() {
    QFETCH(double, largest);
    QFETCH(double, top);
    QFETCH(int, tickCount);
    const photonsim::CountAxis axis = photonsim::CountAxisFor(largest);
    QCOMPARE(axis.top, top);
    QCOMPARE(axis.tickCount, tickCount);
  }

  // The axis is the counts', whatever the chart drew before.
  void plottedCountAxisDependsOnTheCountsAlone_data() {
    QTest::addColumn<FlightHistogram>("histogram");
    QTest::addColumn<FlightHistogram>("before");
    QTest::addColumn<double>("top");
    QTest::addColumn<int>("tickCount");
    const FlightHistogram largest3 = HistogramWith({{7, 3}, {8, 1}});
    const FlightHistogram largest51 = HistogramWith({{2, 12}, {7, 51}, {100, 4}});
    const FlightHistogram largest843 = HistogramWith({{7, 843}, {9, 20}});
    QTest::newRow("3 twice") << largest3 << largest3 << 5.0 << 6;
    QTest::newRow("3 after 843") << largest3 << largest843 << 5.0 << 6;
    QTest::newRow("51 twice") << largest51 << largest51 << 100.0 << 6;
    QTest::newRow("51 after 3") << largest51 << largest3 << 100.0 << 6;
    QTest::newRow("843 twice") << largest843 << largest843 << 1000.0 << 6;
    QTest::newRow("843 after 51") << largest843 << largest51 << 1000.0 << 6;
  }
  void plottedCountAxisDependsOnTheCountsAlone() {
    QFETCH(FlightHistogram, histogram);
    QFETCH(FlightHistogram, before);
    QFETCH(double, top);
    QFETCH(int, tickCount);
    // A chart that has plotted nothing before gives the axis the used chart is then held to.
    QChartView fresh;
    QLineSeries* freshSeries = photonsim::SetUpDistributionChart(fresh);
    photonsim::PlotHistogram(*freshSeries, histogram);
    const AxisSeen expected{0, top, tickCount};
    QCOMPARE(CountAxisOf(*freshSeries), expected);

    QChartView used;
    QLineSeries* usedSeries = photonsim::SetUpDistributionChart(used);
    // The used chart first plots another histogram, so a top left over from it, larger or smaller,
    // would show; plotting the same histogram a second time checks that replotting keeps the axis.
    photonsim::PlotHistogram(*usedSeries, before);
    photonsim::PlotHistogram(*usedSeries, histogram);
    QCOMPARE(CountAxisOf(*usedSeries), expected);
    photonsim::PlotHistogram(*usedSeries, histogram);
    QCOMPARE(CountAxisOf(*usedSeries), expected);
  }

  void unbinnedNoteCountsThePathsInNoBin_data() {
    QTest::addColumn<qint64>("unbinned");
    QTest::addColumn<qint64>("paths");
    QTest::addColumn<QString>("note");
    // The text after the counts is the same in every row; only the numbers, the noun and the verb
    // change.
    const QString why = QString::fromUtf8(" in no bin (L/20 or shorter, 101\u00B7L/20 or longer, or on a bin bound)");
    QTest::newRow("some") << qint64{12} << qint64{200} << "12 of 200 paths lie" + why;
    // The verb follows the unbinned count and the noun the total: 1 of 200 paths lies, but 1 of 1
    // path lies.
    QTest::newRow("one of many") << qint64{1} << qint64{200} << "1 of 200 paths lies" + why;
    QTest::newRow("none") << qint64{0} << qint64{200} << "0 of 200 paths lie" + why;
    QTest::newRow("the only path") << qint64{1} << qint64{1} << "1 of 1 path lies" + why;
    // Counts past 2^31 check that neither number is narrowed to 32 bits on its way into the text.
    QTest::newRow("beyond 32 bits") << qint64{5000000000} << qint64{6000000000}
                                    << "5000000000 of 6000000000 paths lie" + why;
  }
  void unbinnedNoteCountsThePathsInNoBin() {
    QFETCH(qint64, unbinned);
    QFETCH(qint64, paths);
    QFETCH(QString, note);
    QCOMPARE(photonsim::UnbinnedNote(unbinned, paths), note);
  }

  void trappedNoteCountsThePathsEndedAtTheLimit_data() {
    QTest::addColumn<qint64>("trapped");
    QTest::addColumn<int>("maxScatterings");
    QTest::addColumn<QString>("note");
    // The verb follows the trapped count: 1 was, 3 were.
    QTest::newRow("one") << qint64{1} << 1000000 << "1 more was trapped at 1000000 scatterings";
    QTest::newRow("some") << qint64{3} << 50 << "3 more were trapped at 50 scatterings";
    // The largest int scattering limit, paired with a count that needs 64 bits.
    QTest::newRow("beyond 32 bits") << qint64{5000000000} << 2147483647
                                    << "5000000000 more were trapped at 2147483647 scatterings";
  }
  void trappedNoteCountsThePathsEndedAtTheLimit() {
    QFETCH(qint64, trapped);
    QFETCH(int, maxScatterings);
    QFETCH(QString, note);
    QCOMPARE(photonsim::TrappedNote(trapped, maxScatterings), note);
  }

  // Bounds of whole numbers (L = 20) and shares of a few halvings, so every
  // row can be written out by hand; each face's column is its own.
  void csvExportRowsAreBinBoundsTotalAndEachFace() {
    QTemporaryDir folder;
    const QString file = folder.filePath("histogram.csv");
    // A longer file is put in place first; the row count below fails if any of its tail survives
    // the export.
    Put(file, "an older, longer file that the export replaces entirely, with many more lines than one\n");
    // Faces come in the order total, transmitted, reflected, sides; bin 57's total 12.5 is 0.25 +
    // 0.125 + 12.125, all exact in binary, so the text holds no rounding.
    const FaceHistograms histograms{HistogramWith({{1, 3}, {57, 12.5}, {100, 2}}),
                                    HistogramWith({{1, 2}, {57, 0.25}}), HistogramWith({{1, 1}, {57, 0.125}}),
                                    HistogramWith({{57, 12.125}, {100, 2}})};
    // With L = 20 each bin is L/20 = 1 wide, so bin k runs from k to k + 1: bin 1 from 1 to 2, bin
    // 100 from 100 to 101.
    photonsim::SaveHistogramCsv(file, histograms, 20);
    const QList<QByteArray> rows = Contents(file).split('\n');
    QCOMPARE(rows.size(), HistogramBins + 2);  // header, the bins, and the empty text after the last newline
    QCOMPARE(rows.front(), QByteArray("bin,from,to,count,transmitted,reflected,sides"));
    // Bin 1 shows its total 3 beside the shares 2, 1 and 0; an empty bin such as bin 2 still gets
    // a row of zeros.
    QCOMPARE(rows[1], QByteArray("1,1,2,3,2,1,0"));
    QCOMPARE(rows[2], QByteArray("2,2,3,0,0,0,0"));
    QCOMPARE(rows[57], QByteArray("57,57,58,12.5,0.25,0.125,12.125"));
    QCOMPARE(rows[100], QByteArray("100,100,101,2,0,0,2"));
    QCOMPARE(rows.back(), QByteArray());
  }

  // The batch runner's file for some paths, read back and exported again.
  void csvExportIsTheBatchRunnersHistogramFile() {
    QTemporaryDir folder;
    const QString batchFile = folder.filePath("batch.csv");
    QProcess batch;
    // Bounds such as 0.35 that no double holds, paths in many bins, and
    // walls that reflect, so that every face's column holds shares.
    batch.start(PHOTONSIM_BATCH_EXE, {"--paths", "300", "--l", "7", "--lx", "7", "--ly", "7", "--scatterers", "100",
                                      "--radius", "0.5", "--wall-reflection", "0.7", "--output-reflection", "0.3",
                                      "--histogram", batchFile});
    // Waits up to 60 seconds; a run that times out or exits nonzero fails before its file is read.
    QVERIFY(batch.waitForFinished(60000));
    QCOMPARE(batch.exitCode(), 0);
    const QByteArray expected = Contents(batchFile);
    // Trimming drops the final newline, so the split gives the header and then one row per bin.
    const QList<QByteArray> rows = expected.trimmed().split('\n');
    QCOMPARE(rows.size(), HistogramBins + 1);
    FaceHistograms read;
    std::array<double, 4> columnTotals{};
    for (int bin = 0; bin < HistogramBins; ++bin) {
      // Columns 3 to 6 hold total, transmitted, reflected and sides; bin, from and to are left for
      // the exporter to recompute from L.
      const QList<QByteArray> row = rows[bin + 1].split(',');
      FlightHistogram* columns[] = {&read.total, &read.transmitted, &read.reflected, &read.sides};
      for (int column = 0; column < 4; ++column)
        columnTotals[column] += (*columns[column])[bin] = row.at(3 + column).toDouble();
    }
    // Each column must hold something, or a face left out of the export would still compare equal
    // as zeros.
    for (const double columnTotal : columnTotals) QVERIFY(columnTotal > 0);

    const QString exported = folder.filePath("exported.csv");
    // L is 7, as passed to the batch runner, so the bounds are multiples of 0.35 and must print
    // exactly as the runner printed them.
    photonsim::SaveHistogramCsv(exported, read, 7);
    QCOMPARE(Contents(exported), expected);
    // The same text as the engine's writer gives.
    std::ostringstream written;
    // The engine's stream writer, given the same histograms, must give the same text as the file
    // export.
    photonsim::WriteHistogramCsv(written, read, 7);
    QCOMPARE(Contents(exported).toStdString(), written.str());
  }

  void pngExportLoadsBackAtItsFixedSizeWithItsRedLine() {
    QChartView chart;
    QLineSeries* series = photonsim::SetUpDistributionChart(chart);
    // The window is shown and exposed before plotting, so the chart is laid out at 420 by 300 on
    // screen.
    chart.resize(420, 300);
    chart.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chart));
    photonsim::PlotHistogram(*series, HistogramWith({{10, 4}, {30, 9}, {60, 2}}));
    QTemporaryDir folder;
    const QString file = folder.filePath("chart.png");
    Put(file, "an older file");
    // Saved over an older non-picture file; the format check and the load show it was replaced by
    // a real PNG.
    photonsim::SaveChartPng(file, chart);
    QCOMPARE(QImageReader(file).format(), QByteArray("png"));
    const QImage picture(file);
    QVERIFY(!picture.isNull());
    // The saved picture has the fixed export size, whatever size the window has.
    QCOMPARE(picture.size(), photonsim::SavedChartSize);
    QCOMPARE(chart.chart()->size(), QSizeF(420, 300));  // the chart in its window keeps its own
    bool red = false;
    // Looks for at least one pixel of pure red, taken as the plotted line; both loops stop at the
    // first one.
    for (int y = 0; y < picture.height() && !red; ++y)
      for (int x = 0; x < picture.width() && !red; ++x) red = picture.pixel(x, y) == qRgb(255, 0, 0);
    QVERIFY2(red, "no red line in the picture");
  }

  // The file in place keeps its contents, and no temporary file stays behind.
  void failedExportSaysWhyAndLeavesTheFolderAsItWas_data() {
    QTest::addColumn<Export>("kind");
    QTest::addColumn<bool>("partWay");  // writes fail once the file is 40 bytes long
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("reason");
    // A path below a missing folder fails with ENOENT, one below an existing file with ENOTDIR,
    // and a write past the size limit with EFBIG; each reason is the system's text for that error.
    QTest::newRow("csv, no folder") << Export::Csv << false << "missing/old.csv"
                                    << "No such file or directory";
    QTest::newRow("csv, under a file") << Export::Csv << false << "old.csv/h.csv"
                                       << "Not a directory";
    // The part-way rows write over the existing old file, which must then keep its earlier
    // contents.
    QTest::newRow("csv, disk refuses part way") << Export::Csv << true << "old.csv"
                                                << "File too large";
    QTest::newRow("png, under a file") << Export::Png << false << "old.png/c.png"
                                       << "Not a directory";
    QTest::newRow("png, no folder") << Export::Png << false << "missing/old.png"
                                    << "No such file or directory";
    QTest::newRow("png, disk refuses part way") << Export::Png << true << "old.png"
                                                << "File too large";
  }
  void failedExportSaysWhyAndLeavesTheFolderAsItWas() {
    QFETCH(Export, kind);
    QFETCH(bool, partWay);
    QFETCH(QString, target);
    QFETCH(QString, reason);
    QTemporaryDir folder;
    // Both old files exist in every row, so the targets below them and the part-way overwrites
    // meet real files.
    Put(folder.filePath("old.csv"), "bin,from,to,count\n1,5,10,7\n");
    Put(folder.filePath("old.png"), "not really a picture");
    const QMap<QString, QByteArray> before = Snapshot(folder.path());

    QChartView chart;
    QLineSeries* series = photonsim::SetUpDistributionChart(chart);
    photonsim::PlotHistogram(*series, HistogramWith({{3, 5}}));
    chart.resize(420, 300);
    const QString file = folder.filePath(target);
    // Stays empty if no SimulationError is thrown, which fails the comparison below.
    QString message;
    try {
      // Past the CSV header, so a half-written file is what the disk holds.
      // Nothing may be printed meanwhile: the limit binds a log file as well.
      std::optional<FileSizeLimit> limit;
      // The limit is 60 bytes and lives inside the try block, so unwinding lifts it before the
      // handler and the comparisons run.
      if (partWay) limit.emplace(60);
      if (kind == Export::Csv) {
        photonsim::SaveHistogramCsv(file, {HistogramWith({{3, 5}})}, 100);
      } else {
        photonsim::SaveChartPng(file, chart);
      }
    } catch (const photonsim::SimulationError& error) {
      message = QString::fromStdString(error.what());
    }
    // The message names the full target path and the system's reason.
    QCOMPARE(message, "cannot write '" + file + "': " + reason);
    // The folder is unchanged: old files keep their bytes and no temporary or partial file
    // remains.
    QCOMPARE(Snapshot(folder.path()), before);
  }
};

QTEST_MAIN(ChartExportTest)
#include "chart_export_test.moc"
