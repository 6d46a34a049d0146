// Save Parameter, Open Parameter and Save Output: the set-up page to a
// parameter file and back, and the window's run as the batch runner's run file.
#include <sys/resource.h>

#include <QComboBox>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

#include "simulation/files/run_file.h"
#include "simulation/numbers/simulation_error.h"
#include "simulation/run/run.h"
#include "tests/ui/main_window_fixture.h"
#include "tests/ui/window_driver.h"
#include "ui/run_output.h"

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

// The run file's summary figures: its paths, elapsed_seconds and
// paths_per_second, exactly as stored (repr of the doubles), one a line.
QStringList TimesOfRunFile(const QString& file) {
  QProcess read;
  read.start(PYTHON_EXE, {"-c",
                          "import sys, h5py\n"
                          "with h5py.File(sys.argv[1], 'r') as f:\n"
                          "    s = f['summary'].attrs\n"
                          "    print(int(s['paths'])); print(repr(float(s['elapsed_seconds']))); "
                          "print(repr(float(s['paths_per_second'])))",
                          file});
  if (!read.waitForFinished(120000) || read.exitCode() != 0)
    qFatal("cannot read %s: %s", qPrintable(file), read.readAllStandardError().constData());
  return QString::fromUtf8(read.readAllStandardOutput()).trimmed().split('\n');
}

// Runs AutoRun to its end, its ticks fired one after another.
void AutoRunToItsEnd(const TForm1& form) {
  ClickButton(form, "ToolButton7");
  for (int tick = 0; tick < 100000 && RunTimer(form).isActive(); ++tick) Tick(form);
  if (RunTimer(form).isActive()) qFatal("the run did not end");
}

// A parameter file the window opens whole: a longer box.
constexpr char LongBoxFile[] = "l = 250\n";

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

  // Values each right alone that do not go together are refused as
  // photonsim-batch --config refuses the same file, in its words, before any
  // field changes.
  void openParameterRefusesValuesThatDoNotGoTogether_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("words");  // FILE the file's name
    QTest::newRow("a disc wider than the face")
        << QByteArray("source = \"disc\"\nbeam_radius = 60\n")
        << "FILE:2: beam_radius: the disc of radius 60 about 50,50 does not fit on the face z = 0, 100 by 100";
    QTest::newRow("an entry point off the face")
        << QByteArray("lx = 10\nentry_x = 20\n")
        << "FILE:2: entry_x: the entry point 20,50 lies outside the face z = 0, 10 by 100";
    QTest::newRow("a seed with the lcg")
        << QByteArray("generator = \"lcg\"\nseed = 3\n")
        << "FILE:2: seed: a seed needs generator philox or lazy: the lcg generator always starts afresh";
  }

  void openParameterRefusesValuesThatDoNotGoTogether() {
    QFETCH(QByteArray, text);
    QFETCH(QString, words);
    QTemporaryDir folder;
    const QString file = folder.filePath("together.toml");
    WriteFile(file, text);
    const QString expected = QString(words).replace("FILE", file);
    QProcess batch;
    batch.start(PHOTONSIM_BATCH_EXE, {"--config", file, "--paths", "1"});
    QVERIFY(batch.waitForFinished(120000));
    QCOMPARE(batch.exitCode(), 2);
    QCOMPARE(QString::fromUtf8(batch.readAllStandardError()).trimmed(), "photonsim-batch: --config: " + expected);

    const char* const fields[] = {"Edit9", "EntryXEdit", "BeamRadiusEdit"};
    QStringList before;
    for (const char* field : fields) before << TextOf(*form_, field);
    const QString source = Find<QComboBox>(*form_, "SourceBox")->currentText();
    const ErrorBoxSeen seen =
        WatchErrorBox([&] { AnswerFileDialogs(file, [this] { ChooseMenuItem(*form_, "File1", "OpenParameter1"); }); });
    QCOMPARE(seen.text, expected + ".");
    QStringList after;
    for (const char* field : fields) after << TextOf(*form_, field);
    QCOMPARE(after, before);
    QCOMPARE(Find<QComboBox>(*form_, "SourceBox")->currentText(), source);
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

  // Saved twice, long after the run ended, the file holds the run's own
  // time both times, the figure the status gave when it ended.
  void savedOutputRecordsTheRunsOwnTime() {
    QTemporaryDir folder;
    ClickButton(*form_, "ToolButton11");
    TypeInto(*form_, "Edit17", "2");
    ClickButton(*form_, "ToolButton4");
    AutoRunToItsEnd(*form_);
    const QString done = StatusOf(*form_);
    const QStringList first = SavedTimes(folder.filePath("first.h5"));
    QTest::qWait(300);
    const QStringList second = SavedTimes(folder.filePath("second.h5"));
    QCOMPARE(second, first);
    QCOMPARE(first[0], QString("3"));
    const double elapsed = first[1].toDouble();
    QCOMPARE(done, QString("Done: 3 paths in %1 s").arg(elapsed, 0, 'f', 1));
    if (elapsed > 0) QCOMPARE(first[2].toDouble(), 3 / elapsed);
  }

  // A finished run begun again, or carried on by Run to end, and stopped
  // part way is no complete run.
  void aFinishedRunBegunAgainAndStoppedIsSavedAsStopped_data() {
    QTest::addColumn<bool>("firstByRunToEnd");
    QTest::newRow("AutoRun to its end, then AutoRun stopped") << false;
    QTest::newRow("Run to end to its end, then AutoRun stopped") << true;
  }

  void aFinishedRunBegunAgainAndStoppedIsSavedAsStopped() {
    QFETCH(bool, firstByRunToEnd);
    QTemporaryDir folder;
    ClickButton(*form_, "ToolButton11");
    TypeInto(*form_, "Edit17", "2");
    ClickButton(*form_, "ToolButton4");
    if (firstByRunToEnd) {
      RunToEnd(*form_).trigger();
      QTRY_VERIFY_WITH_TIMEOUT(!RunToEnd(*form_).isChecked(), 120000);
    } else {
      AutoRunToItsEnd(*form_);
    }
    QVERIFY2(StatusOf(*form_).startsWith("Done: 3 paths"), qPrintable(StatusOf(*form_)));
    ClickButton(*form_, "ToolButton7");
    for (int tick = 0; tick < 100000 && form_->Simulation().TracingCount < 1; ++tick) Tick(*form_);
    ClickButton(*form_, "ToolButton7");
    const QString file = folder.filePath("window.h5");
    AnswerFileDialogs(file, [this] { ClickButton(*form_, "ToolButton2"); });
    const QStringList found = StatusOfRunFile(file);
    QCOMPARE(found.value(0), QString("stopped"));
    QCOMPARE(found.value(2), QString("1"));
  }

  // Save Output writes only a run that has counted paths and is not going
  // on; a refusal writes no file.
  void saveOutputIsRefusedBeforeAnyPathAndWhileARunGoesOn_data() {
    QTest::addColumn<QString>("run");
    QTest::addColumn<QString>("refusal");
    const QString going = "Save Output is refused while a run goes on: stop the run first.";
    QTest::newRow("before any path") << QString()
                                     << "Save Output: no path has been counted yet; run some first (Initial, then "
                                        "AutoRun or Run to end)";
    QTest::newRow("AutoRun going on") << "AutoRun" << going;
    QTest::newRow("Run to end going on") << "Run to end" << going;
  }

  void saveOutputIsRefusedBeforeAnyPathAndWhileARunGoesOn() {
    QFETCH(QString, run);
    QFETCH(QString, refusal);
    QTemporaryDir folder;
    StartARun(run);
    const QString file = folder.filePath("never.h5");
    const ErrorBoxSeen seen =
        WatchErrorBox([&] { AnswerFileDialogs(file, [this] { ChooseMenuItem(*form_, "File1", "SaveOutput1"); }); });
    StopTheRun(run);
    QCOMPARE(seen.text, refusal);
    QVERIFY(!QFile::exists(file));
  }

  // Opening a set-up while a run goes on would change the run's paths under
  // it: refused, every field kept, and the run goes on.
  void openParameterIsRefusedWhileARunGoesOn_data() {
    QTest::addColumn<QString>("run");
    QTest::newRow("AutoRun") << "AutoRun";
    QTest::newRow("Run to end") << "Run to end";
  }

  void openParameterIsRefusedWhileARunGoesOn() {
    QFETCH(QString, run);
    QTemporaryDir folder;
    const QString file = folder.filePath("long.toml");
    WriteFile(file, LongBoxFile);
    StartARun(run);
    const ErrorBoxSeen seen =
        WatchErrorBox([&] { AnswerFileDialogs(file, [this] { ChooseMenuItem(*form_, "File1", "OpenParameter1"); }); });
    const bool wentOn = RunTimer(*form_).isActive() || RunToEnd(*form_).isChecked();
    StopTheRun(run);
    QCOMPARE(seen.text, QString("Open Parameter is refused while a run goes on: stop the run first."));
    QCOMPARE(TextOf(*form_, "Edit11"), QString("40"));
    QVERIFY(wentOn);
    // Stopped, the same file opens.
    AnswerFileDialogs(file, [this] { ChooseMenuItem(*form_, "File1", "OpenParameter1"); });
    QCOMPARE(TextOf(*form_, "Edit11"), QString("250"));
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

 private:
  QStringList SavedTimes(const QString& file) {
    AnswerFileDialogs(file, [this] { ClickButton(*form_, "ToolButton2"); });
    return TimesOfRunFile(file);
  }

  // "AutoRun" or "Run to end" of the dense medium, whose path 4 takes a
  // million scatterings, so that Run to end is still going when looked at; none for no run.
  void StartARun(const QString& run) {
    if (run.isEmpty()) return;
    SetUpDenseMedium(*form_, 9);
    ClickButton(*form_, "ToolButton4");
    if (run == "AutoRun") {
      ClickButton(*form_, "ToolButton7");
    } else {
      RunToEnd(*form_).trigger();
    }
  }

  void StopTheRun(const QString& run) {
    if (run == "AutoRun" && RunTimer(*form_).isActive()) ClickButton(*form_, "ToolButton7");
    if (run == "Run to end" && RunToEnd(*form_).isChecked()) RunToEnd(*form_).trigger();
  }
};

QTEST_MAIN(SetUpFilesTest)
#include "set_up_files_test.moc"
