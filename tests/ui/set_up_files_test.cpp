// Save Parameter, Open Parameter and Save Output: the set-up page to a
// parameter file and back, and the window's run as the batch runner's run file.
#include <sys/resource.h>

#include <QFile>
#include <QProcess>
#include <csignal>
#include <QTemporaryDir>
#include <QtTest>

#include "simulation/files/run_file.h"
#include "simulation/numbers/simulation_error.h"
#include "simulation/run/run.h"
#include "tests/ui/main_window_fixture.h"
#include "ui/run_output.h"
#include "tests/ui/window_driver.h"

namespace {

QString FileText(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) qFatal("cannot read %s", qPrintable(fileName));
  return QString::fromUtf8(file.readAll());
}

void WriteFile(const QString& fileName, const QByteArray& text) {
  QFile file(fileName);
  if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) qFatal("cannot write %s", qPrintable(fileName));
}

// A sparse box with walls that reflect, so that paths leave in shares.
const std::pair<const char*, QString> Slab[] = {{"Edit7", "300"},   {"Edit8", "0.1"},   {"Edit9", "61.25"},
                                                {"Edit10", "40"},   {"Edit11", "7"},    {"Edit12", "0.3"},
                                                {"Edit13", "-0.2"}, {"Edit14", "0.9"},  {"Edit15", "0.5"},
                                                {"Edit16", "0.25"}, {"Edit17", "2999"}};
const QStringList SlabOptions = {"--scatterers", "300", "--radius", "0.1",  "--lx", "61.25", "--ly", "40",
                                 "--l", "7", "--xd", "0.3", "--yd", "-0.2", "--zd", "0.9", "--wall-reflection",
                                 "0.5", "--output-reflection", "0.25"};

void TypeSlab(const QWidget& form) {
  ClickButton(form, "ToolButton11");
  for (const auto& [field, text] : Slab) TypeInto(form, field, text);
}

// Spheres a path meets several times, with walls that reflect.
const std::pair<const char*, QString> Scattering[] = {{"Edit7", "2000"}, {"Edit8", "1"},    {"Edit9", "20"},
                                                      {"Edit10", "20"},  {"Edit11", "10"},  {"Edit15", "0.5"},
                                                      {"Edit16", "0.25"}, {"Edit17", "2999"}};
const QStringList ScatteringOptions = {"--scatterers", "2000", "--radius", "1", "--lx", "20", "--ly", "20", "--l",
                                       "10", "--wall-reflection", "0.5", "--output-reflection", "0.25"};

void TypeScattering(const QWidget& form, const QString& pathLimit) {
  ClickButton(form, "ToolButton11");
  for (const auto& [field, text] : Scattering) TypeInto(form, field, text);
  TypeInto(form, "Edit17", pathLimit);
}

QString ExpectedSlabFile() {
  return "# photonsim parameters\nscatterers = 300\nradius = 0.1\nlx = 61.25\nly = 40.0\nl = 7.0\nxd = 0.3\n"
         "yd = -0.2\nzd = 0.9\nwall_reflection = 0.5\noutput_reflection = 0.25\npaths = 3000\nfirst_path = 0\n"
         "max_scatterings = 1000000\ngenerator = \"lcg\"\n";
}

// photonsim-batch's run file of the same paths, and the difference of the window's to it.
QString DifferenceToBatch(const QString& windowFile, const QStringList& options, const QString& folder) {
  const QString batchFile = folder + "/batch.h5";
  QProcess batch;
  batch.start(PHOTONSIM_BATCH_EXE, options + QStringList{"--hdf5", batchFile});
  if (!batch.waitForFinished(120000) || batch.exitCode() != 0) qFatal("photonsim-batch failed");
  QProcess compare;
  compare.start(PYTHON_EXE, {SAME_RUN_FILES, windowFile, batchFile, "threads", "stopped_by", "status_detail"});
  if (!compare.waitForFinished(120000)) qFatal("the comparison did not end");
  return compare.exitCode() == 0 ? QString() : QString::fromUtf8(compare.readAllStandardError());
}

QAction& RunToEnd(const TForm1& form) { return *Find<QAction>(form, "RunToEnd1"); }

// A run file's status, its detail and its count of paths, one a line, as h5py reads them.
QStringList StatusOfRunFile(const QString& file) {
  QProcess read;
  read.start(PYTHON_EXE, {"-c",
                          "import sys, h5py\n"
                          "with h5py.File(sys.argv[1], 'r') as f:\n"
                          "    print(f.attrs['status']); print(f.attrs['status_detail']); print(len(f['paths/path']))",
                          file});
  if (!read.waitForFinished(120000) || read.exitCode() != 0)
    qFatal("cannot read %s: %s", qPrintable(file), read.readAllStandardError().constData());
  return QString::fromUtf8(read.readAllStandardOutput()).trimmed().split('\n');
}

// Files this process writes may grow to `bytes` at most while it lives; a
// write past it fails with EFBIG rather than ending the process.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &before_);
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limited{bytes, before_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &before_);
    std::signal(SIGXFSZ, SIG_DFL);
  }

 private:
  rlimit before_{};
};

}  // namespace

class SetUpFilesTest : public MainWindowFixture {
  Q_OBJECT

 private slots:
  void saveParameterWritesThePageAndOpenParameterReadsItBack() {
    QTemporaryDir folder;
    const QString file = folder.filePath("slab.toml");
    TypeSlab(*form_);
    AnswerFileDialogs(file, [this] { ClickButton(*form_, "ToolButton1"); });
    QCOMPARE(FileText(file), ExpectedSlabFile());

    for (const auto& [field, text] : Slab) TypeInto(*form_, field, "1");
    AnswerFileDialogs(file, [this] { ChooseMenuItem(*form_, "File1", "OpenParameter1"); });
    for (const auto& [field, text] : Slab) QCOMPARE(TextOf(*form_, field), text);
  }

  void saveParameterRefusesAFieldThatDoesNotConvertBeforeWriting() {
    QTemporaryDir folder;
    const QString file = folder.filePath("never.toml");
    TypeInto(*form_, "Edit8", "abc");
    const ErrorBoxSeen seen =
        WatchErrorBox([&] { AnswerFileDialogs(file, [this] { ChooseMenuItem(*form_, "File1", "SaveParameter1"); }); });
    QCOMPARE(seen.text, QString("Radiu of Scatterer: 'abc' is not a valid floating point value."));
    QVERIFY(!QFile::exists(file));
    QCOMPARE(form_->focusWidget(), Find<QWidget>(*form_, "Edit8"));
    QCOMPARE(Find<QLineEdit>(*form_, "Edit8")->selectedText(), QString("abc"));
  }

  void openParameterRefusesAWrongFileAndChangesNoField() {
    QTemporaryDir folder;
    const QString file = folder.filePath("wrong.toml");
    WriteFile(file, "lx = 50.0\nradius = -1\n");
    const ErrorBoxSeen seen =
        WatchErrorBox([&] { AnswerFileDialogs(file, [this] { ChooseMenuItem(*form_, "File1", "OpenParameter1"); }); });
    QCOMPARE(seen.text, file + ":2: radius: the radius must be finite and not negative.");
    QCOMPARE(TextOf(*form_, "Edit9"), QString("100"));
  }

  void openParameterNamesTheKeysTheWindowHasNoFieldFor() {
    QTemporaryDir folder;
    const QString file = folder.filePath("philox.toml");
    WriteFile(file, "l = 20\ngenerator = \"philox\"\nseed = 3\nfirst_path = 0\n");
    AnswerFileDialogs(file, [this] { ChooseMenuItem(*form_, "File1", "OpenParameter1"); });
    QCOMPARE(TextOf(*form_, "Edit11"), QString("20"));
    QVERIFY2(StatusOf(*form_).endsWith("the window has no generator, seed, which it left as its own"),
             qPrintable(StatusOf(*form_)));
  }

  // Paths of the automatic run, stopped, then carried on by Run to end: the
  // file holds all of them as the batch runner's file of the same paths does.
  void saveOutputOfAStoppedAndResumedRunIsTheBatchRunnersFile() {
    QTemporaryDir folder;
    TypeScattering(*form_, "2999");
    ClickButton(*form_, "ToolButton4");
    ClickButton(*form_, "ToolButton7");
    for (int tick = 0; tick < 100000 && form_->Simulation().TracingCount < 4; ++tick) Tick(*form_);
    ClickButton(*form_, "ToolButton7");
    RunToEnd(*form_).trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!RunToEnd(*form_).isChecked(), RunDeadlineMs);
    const QString file = folder.filePath("window.h5");
    AnswerFileDialogs(file, [this] { ClickButton(*form_, "ToolButton2"); });
    const QString difference =
        DifferenceToBatch(file, ScatteringOptions + QStringList{"--paths", "3000"}, folder.path());
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
  }

  // A run stopped part way is saved as stopped, by AutoRun's stop or Run to
  // end's; only one that counted all its paths is complete.
  void savedOutputSaysWhetherTheRunWasStoppedOrComplete_data() {
    QTest::addColumn<bool>("byRunToEnd");
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<QString>("status");
    QTest::newRow("AutoRun stopped after 3 of 10 paths") << false << true << "stopped";
    QTest::newRow("Run to end stopped while a core is inside path 4") << true << true << "stopped";
    QTest::newRow("AutoRun to its end") << false << false << "complete";
    QTest::newRow("Run to end to its end") << true << false << "complete";
  }

  void savedOutputSaysWhetherTheRunWasStoppedOrComplete() {
    QFETCH(bool, byRunToEnd);
    QFETCH(bool, stopped);
    QFETCH(QString, status);
    QTemporaryDir folder;
    // Path 4 of the dense medium takes a million scatterings: a Run to end
    // stopped once paths beyond the first are counted stops before it. The
    // runs to their end take paths 0 to 3.
    SetUpDenseMedium(*form_, stopped ? 9 : 3);
    ClickButton(*form_, "ToolButton4");
    if (byRunToEnd) {
      RunToEnd(*form_).trigger();
      if (stopped) {
        QTRY_VERIFY_WITH_TIMEOUT(TextOf(*form_, "Edit3").toInt() >= 2 || !RunToEnd(*form_).isChecked(), RunDeadlineMs);
        RunToEnd(*form_).trigger();
      }
      QTRY_VERIFY_WITH_TIMEOUT(!RunToEnd(*form_).isChecked(), RunDeadlineMs);
    } else {
      ClickButton(*form_, "ToolButton7");
      const int stopAt = stopped ? 3 : 10;  // the run of 4 stops itself
      for (int tick = 0; tick < 100000 && RunTimer(*form_).isActive() && form_->Simulation().TracingCount < stopAt;
           ++tick)
        Tick(*form_);
      if (stopped) ClickButton(*form_, "ToolButton7");
      QVERIFY(!RunTimer(*form_).isActive());
    }
    const QString counted = TextOf(*form_, "Edit3");
    const QString file = folder.filePath("window.h5");
    AnswerFileDialogs(file, [this] { ClickButton(*form_, "ToolButton2"); });
    const QStringList found = StatusOfRunFile(file);
    QCOMPARE(found.size(), 3);
    QCOMPARE(found[0], status);
    QCOMPARE(found[2], counted);
    if (stopped) {
      QVERIFY2(counted.toInt() < 10, qPrintable(counted));
      QCOMPARE(found[1], "stopped by a stop in the window, after " + counted + " paths");
    } else {
      QCOMPARE(counted, QString("4"));
    }
  }

  // Paths whose media follow on from the window's earlier ones are no
  // batch run's: their file keeps them but holds no parameter file.
  void savedOutputOfPathsNoFreshStartGivesHoldsNoParameterFile_data() {
    QTest::addColumn<bool>("abandonAPath");
    QTest::newRow("a path left unfinished part way") << true;
    QTest::newRow("a new run after the count changed") << false;
  }

  void savedOutputOfPathsNoFreshStartGivesHoldsNoParameterFile() {
    QFETCH(bool, abandonAPath);
    QTemporaryDir folder;
    TypeScattering(*form_, "9");
    ClickButton(*form_, "ToolButton4");
    ClickButton(*form_, "ToolButton7");
    for (int tick = 0; tick < 100000 && form_->Simulation().TracingCount < 3; ++tick) Tick(*form_);
    ClickButton(*form_, "ToolButton7");
    if (!abandonAPath) TypeInto(*form_, "Edit7", "1500");
    ClickButton(*form_, "ToolButton4");  // the stopped run's current path is never finished
    RunToEnd(*form_).trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!RunToEnd(*form_).isChecked(), RunDeadlineMs);
    const QString file = folder.filePath("window.h5");
    AnswerFileDialogs(file, [this] { ClickButton(*form_, "ToolButton2"); });
    try {
      photonsim::ParameterFileTextOf(file.toStdString());
      QFAIL("the file gives parameters that would not repeat its paths");
    } catch (const photonsim::SimulationError& error) {
      QVERIFY2(QString(error.what()).contains("holds no attribute parameters_toml"), error.what());
    }
  }

  // A write that fails leaves the earlier file as it was and says so.
  void savedOutputThatCannotBeWrittenKeepsTheEarlierFile() {
    QTemporaryDir folder;
    const QString file = folder.filePath("run.h5");
    WriteFile(file, "an earlier file");
    const photonsim::Parameters parameters{
        .scatterers = 2000, .radius = 1, .cavity = {20, 20, 10}, .direction = {0, 0, 1}, .pathLimit = 4999};
    photonsim::RunOptions paths;
    paths.count = 5000;
    std::vector<photonsim::PathRecord> records;
    photonsim::RunSummary summary;
    photonsim::RunPaths(parameters, paths, summary, [&records](const photonsim::PathRecord& record) {
      records.push_back(record);
      return true;
    });
    try {
      const FileSizeLimit limit(64 * 1024);
      photonsim::SaveRunFile(file.toStdString(), {parameters}, records);
      QFAIL("a file past the size limit was written");
    } catch (const photonsim::SimulationError& error) {
      QVERIFY2(QString(error.what()).startsWith("cannot write '"), error.what());
    }
    QCOMPARE(FileText(file), QString("an earlier file"));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"run.h5"});
  }
};

QTEST_MAIN(SetUpFilesTest)
#include "set_up_files_test.moc"
