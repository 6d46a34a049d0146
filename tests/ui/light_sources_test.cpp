// The source and the absorption in the window: the page "Position of
// incident photon", its refusals, the window's runs against the batch
// runner's, the entry marks, the parameter file and Lose Coefficient.
#include <QComboBox>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

#include "tests/ui/main_window_fixture.h"
#include "tests/ui/window_driver.h"
#include "ui/trace_views.h"

namespace {

// Reads the whole file as bytes. A file that cannot be opened stops the test program with qFatal,
// so a missing output file fails loudly instead of comparing as empty bytes.
QByteArray FileContents(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) qFatal("cannot read %s", qPrintable(fileName));
  return file.readAll();
}

// Reaches the source page through the Help1 menu's IncidentPhoton1 item before setting SourceBox.
// The source is therefore picked on the page a user would see, and the later typing lands on that
// page's fields.
void ChooseSource(const QWidget& form, const QString& source) {
  ChooseMenuItem(form, "Help1", "IncidentPhoton1");
  Find<QComboBox>(form, "SourceBox")->setCurrentText(source);
}

// Spheres a path meets several times, walls that reflect half, a disc (or diffuse light)
// wide enough that some photons enter inside a sphere, and absorption by
// the host and the spheres.
const std::pair<const char*, QString> AbsorbingMedium[] = {{"Edit7", "2000"},
                                                           {"Edit8", "1"},
                                                           {"Edit9", "20"},
                                                           {"Edit10", "20"},
                                                           {"Edit11", "10"},
                                                           {"Edit15", "0.5"},
                                                           {"EntryXEdit", "9"},
                                                           {"EntryYEdit", "11.5"},
                                                           {"BeamRadiusEdit", "4"},
                                                           {"AbsorptionEdit", "0.05"},
                                                           {"SphereReflectivityEdit", "0.9"}};
// clang-format off
QStringList AbsorbingOptions(const QString& source) {
  // Mirrors AbsorbingMedium flag by flag: Edit7 is --scatterers, Edit8 --radius, Edit9/10/11
  // --lx/--ly/--l, Edit15 --wall-reflection, EntryX/EntryY form "9,11.5", and so on. A change to
  // one list must be made in the other, or the window-versus-batch comparisons stop describing the
  // same medium.
  return {"--scatterers", "2000", "--radius", "1", "--lx", "20", "--ly", "20", "--l", "10",
          "--wall-reflection", "0.5", "--source", source, "--entry", "9,11.5", "--beam-radius", "4",
          "--absorption", "0.05", "--sphere-reflectivity", "0.9"};
}
// clang-format on

void TypeAbsorbingSource(const QWidget& form, int pathLimit, const QString& source = "disc") {
  // Opens the set-up page, picks the source, types every medium field and then the path limit into
  // Edit17. The run test types 299 here and expects the window to report "Done: 300 paths", which
  // it pairs with --paths 300 for the batch runner.
  ClickButton(form, "ToolButton11");
  ChooseSource(form, source);
  for (const auto& [field, text] : AbsorbingMedium) TypeInto(form, field, text);
  TypeInto(form, "Edit17", QString::number(pathLimit));
}

// Runs the batch runner with the shared options plus one output flag and file, allowing it 120 s.
// A timeout or a nonzero exit code aborts with qFatal. Callers that only need the file written,
// such as the HDF5 run, ignore the returned bytes.
QByteArray BatchFile(const QStringList& options, const QString& option, const QString& file) {
  QProcess batch;
  batch.start(PHOTONSIM_BATCH_EXE, options + QStringList{option, file});
  if (!batch.waitForFinished(120000) || batch.exitCode() != 0) qFatal("photonsim-batch failed");
  return FileContents(file);
}

// The comparison of two run files, dataset by dataset, but for how they were run.
QString DifferenceOfRunFiles(const QString& windowFile, const QString& batchFile) {
  // Passes the script both files and then the names threads, stopped_by and status_detail, which
  // are how the two runs were made rather than what they found. Exit code 0 gives an empty string;
  // any other exit code gives the script's stderr, so the failing QVERIFY2 prints the differences.
  QProcess compare;
  compare.start(PYTHON_EXE, {SAME_RUN_FILES, windowFile, batchFile, "threads", "stopped_by", "status_detail"});
  if (!compare.waitForFinished(120000)) qFatal("the comparison did not end");
  return compare.exitCode() == 0 ? QString() : QString::fromUtf8(compare.readAllStandardError());
}

// The action is checkable. The tests trigger it and then wait for it to become unchecked, which is
// how they see that the run has finished.
QAction& RunToEnd(const TForm1& form) { return *Find<QAction>(form, "RunToEnd1"); }

}  // namespace

class LightSourcesTest : public MainWindowFixture {
  Q_OBJECT

 private slots:
  void aSourceFieldIsRefusedNamedAndSelected_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("absorption that does not convert") << "pencil"
                                                      << "AbsorptionEdit"
                                                      << "abc"
                                                      << "Absorption: 'abc' is not a valid floating point value.";
    QTest::newRow("absorption below 0") << "pencil"
                                        << "AbsorptionEdit"
                                        << "-0.5"
                                        << "Absorption: '-0.5' is not an absorption coefficient from 0 to 1e+100.";
    QTest::newRow("reflectivity above 1") << "pencil"
                                          << "SphereReflectivityEdit"
                                          << "1.5"
                                          << "Sphere reflectivity: '1.5' is not a sphere reflectivity from 0 to 1.";
    QTest::newRow("an entry off the face")
        << "pencil"
        << "EntryXEdit"
        << "120"
        << "Entry X = '120': the entry point 120,50 lies outside the face z = 0, 100 by 100.";
    QTest::newRow("a disc that does not fit")
        << "disc"
        << "BeamRadiusEdit"
        << "60"
        << "Beam radius = '60': the disc of radius 60 about 50,50 does not fit on the face z = 0, 100 by 100.";
    QTest::newRow("a Gaussian whose cut does not fit")
        << "gaussian"
        << "BeamRadiusEdit"
        << "30"
        << "Beam radius = '30': the Gaussian beam's disc of twice its radius, 60, about 50,50 does not fit on the "
           "face z = 0, 100 by 100.";
  }

  // Button2 first leaves the set-up pages, so the checks below show that a refused Initial
  // switches back to SourcePage by itself. It also disables stepping (ToolButton6), focuses the
  // bad field and selects all of its text.
  void aSourceFieldIsRefusedNamedAndSelected() {
    QFETCH(QString, source);
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, message);
    ChooseSource(*form_, source);
    TypeInto(*form_, qPrintable(field), text);
    Button2Click();
    const ErrorBoxSeen seen = WatchErrorBox([this] { ClickButton(*form_, "ToolButton4"); });
    QCOMPARE(seen.text, message);
    QVERIFY(!Find<QWidget>(*form_, "ToolButton6")->isEnabled());
    QCOMPARE(Find<QTabWidget>(*form_, "PageControl1")->currentWidget()->objectName(), QString("SourcePage"));
    QCOMPARE(form_->focusWidget(), Find<QWidget>(*form_, qPrintable(field)));
    QCOMPARE(Find<QLineEdit>(*form_, qPrintable(field))->selectedText(), text);
  }

  // The ticking run and Run to end give the batch runner's files of the same paths.
  void aRunOfAbsorbedLightIsTheBatchRunners_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("runToEnd");
    QTest::newRow("a disc by AutoRun ticks") << "disc" << false;
    QTest::newRow("a disc by Run to end after a few ticks") << "disc" << true;
    QTest::newRow("diffuse light by Run to end after a few ticks") << "lambertian" << true;
  }

  // Stepping starts with Initial (ToolButton4) and then AutoRun (ToolButton7). The test drives the
  // run timer by hand through Tick, and the 1,000,000-tick bound ends the loop even if the timer
  // never stops. Both branches must arrive at the same 300 paths the batch runner makes.
  void aRunOfAbsorbedLightIsTheBatchRunners() {
    QFETCH(QString, source);
    QFETCH(bool, runToEnd);
    QTemporaryDir folder;
    TypeAbsorbingSource(*form_, 299, source);
    ClickButton(*form_, "ToolButton4");
    ClickButton(*form_, "ToolButton7");
    // With Run to end, AutoRun is stopped after 5 traced paths and Run to end does the rest.
    // Otherwise the limit of 300 never cuts the loop short, and the else branch ticks until the
    // timer stops on its own.
    const int ticked = runToEnd ? 5 : 300;
    for (int tick = 0; tick < 1000000 && RunTimer(*form_).isActive() && form_->Simulation().TracingCount < ticked;
         ++tick)
      Tick(*form_);
    if (runToEnd) {
      RunToEnd(*form_).trigger();
      QTRY_VERIFY_WITH_TIMEOUT(!RunToEnd(*form_).isChecked(), RunDeadlineMs);
    } else {
      while (RunTimer(*form_).isActive()) Tick(*form_);
    }
    // The histogram is compared byte for byte. The HDF5 files go to the comparison script, since
    // they also record how each run was made.
    QVERIFY2(StatusOf(*form_).startsWith("Done: 300 paths"), qPrintable(StatusOf(*form_)));
    const QString histogram = folder.filePath("window.csv");
    AnswerFileDialogs(histogram, [this] { ChooseMenuItem(*form_, "File1", "SaveHistogram1"); });
    const QStringList paths = AbsorbingOptions(source) + QStringList{"--paths", "300"};
    QCOMPARE(FileContents(histogram), BatchFile(paths, "--histogram", folder.filePath("batch.csv")));
    const QString output = folder.filePath("window.h5");
    AnswerFileDialogs(output, [this] { ClickButton(*form_, "ToolButton2"); });
    BatchFile(paths, "--hdf5", folder.filePath("batch.h5"));
    const QString difference = DifferenceOfRunFiles(output, folder.filePath("batch.h5"));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
  }

  // In an empty 100 x 100 box a pencil entered at (20, 80) marks the
  // incident picture at (125 * 20 / 100, 117 * 80 / 100) = (25, 93.6), and
  // leaves through z = L there.
  void aPencilsEntryIsMarkedFaintlyWhereItEntered() {
    // Edit7 = 0 leaves the box empty, so nothing turns the pencil aside. The mark's point is
    // truncated from (25, 93.6) to (25, 93). A single step ends the path, and the exit's 3 x 3 red
    // dot is centred one pixel right and down, at (26, 94).
    ClickButton(*form_, "ToolButton11");
    TypeInto(*form_, "Edit7", "0");
    ChooseSource(*form_, "pencil");
    TypeInto(*form_, "EntryXEdit", "20");
    TypeInto(*form_, "EntryYEdit", "80");
    ClickButton(*form_, "ToolButton4");
    QCOMPARE(PixelsOf(PictureOf(*form_, "Image3"), photonsim::EntryMarkColour), std::vector<QPoint>{QPoint(25, 93)});
    ClickButton(*form_, "ToolButton6");
    QCOMPARE(TextOf(*form_, "Label26"), QString("Stop"));
    QCOMPARE(PictureOf(*form_, "Image2").pixel(26, 94), photonsim::Red);  // the exit's dot from (25, 93)
  }

  void theCentresPencilLeavesTheIncidentPictureAsDesigned() {
    // With the default settings, Initial must leave Image3 entirely blank; no entry mark is drawn
    // there.
    ClickButton(*form_, "ToolButton4");
    QVERIFY(IsBlank(PictureOf(*form_, "Image3")));
  }

  void saveAndOpenParameterCarryTheSourceAndTheAbsorption() {
    QTemporaryDir folder;
    const QString file = folder.filePath("disc.toml");
    // EntryYEdit is cleared before saving, and the expected file text has no entry_y line, so an
    // empty field is left out of the file rather than written. Numbers are written as floats, so 9
    // becomes 9.0.
    TypeAbsorbingSource(*form_, 299);
    TypeInto(*form_, "EntryYEdit", "");
    AnswerFileDialogs(file, [this] { ClickButton(*form_, "ToolButton1"); });
    const QString text = QString::fromUtf8(FileContents(file));
    QVERIFY2(text.endsWith("source = \"disc\"\nentry_x = 9.0\nbeam_radius = 4.0\nabsorption = 0.05\n"
                           "sphere_reflectivity = 0.9\n"),
             qPrintable(text));

    // Every source field is changed to 1 and the source to lambertian before opening. This way
    // each expected value can only come from the file, including the empty EntryY and the source
    // "disc".
    ChooseSource(*form_, "lambertian");
    for (const char* field : {"EntryXEdit", "EntryYEdit", "BeamRadiusEdit", "AbsorptionEdit", "SphereReflectivityEdit"})
      TypeInto(*form_, field, "1");
    AnswerFileDialogs(file, [this] { ChooseMenuItem(*form_, "File1", "OpenParameter1"); });
    QCOMPARE(Find<QComboBox>(*form_, "SourceBox")->currentText(), QString("disc"));
    const std::pair<const char*, QString> opened[] = {{"EntryXEdit", "9"},
                                                      {"EntryYEdit", ""},
                                                      {"BeamRadiusEdit", "4"},
                                                      {"AbsorptionEdit", "0.05"},
                                                      {"SphereReflectivityEdit", "0.9"}};
    for (const auto& [field, expected] : opened) QCOMPARE(TextOf(*form_, field), expected);
    // The status must not report a missing key, even though entry_y was left out of the file.
    QVERIFY2(!StatusOf(*form_).contains("has no"), qPrintable(StatusOf(*form_)));
  }

  // The half-reflecting box's path (window_driver.h) under an absorption of
  // 0.1: of its exits only z = L's 1/8 at length 8 and z = 0's 1/16 at
  // length 16 are neither lost nor absorbed.
  void loseCoefficientIsTheLostAndAbsorbedShare() {
    // Each step is taken only while Label26 still reads "Go", with at most 10 steps. Per the
    // numbers here, what is kept is scaled by exp(-absorption × length): 0.1 × 8 = 0.8 and 0.1 ×
    // 16 = 1.6. That gives kept ≈ 0.05617 + 0.01262 = 0.06878, so Edit4 should read about 0.93122.
    SetUpHalfReflectingBox(*form_);
    ChooseSource(*form_, "pencil");
    TypeInto(*form_, "AbsorptionEdit", "0.1");
    ClickButton(*form_, "ToolButton4");
    for (int step = 0; step < 10 && TextOf(*form_, "Label26") == "Go"; ++step) ClickButton(*form_, "ToolButton6");
    QCOMPARE(TextOf(*form_, "Label26"), QString("Stop"));
    const double kept = std::exp(-0.8) / 8 + std::exp(-1.6) / 16;
    QVERIFY(std::fabs(TextOf(*form_, "Edit4").toDouble() - (1 - kept)) < 1e-14);
  }

  // Run to end shows its last path's Lose Coefficient as a step shows a
  // path's: the half-reflecting box's paths are all alike, each losing 1/2 +
  // 1/4 + 1/16 through the side walls and leaving nothing cut off; under an
  // absorption of 0.1 also what the host took, all but z = L's 1/8 e^-0.8 and
  // z = 0's 1/16 e^-1.6.
  void loseCoefficientAfterRunToEndIsTheLastPathsLostShare_data() {
    QTest::addColumn<QString>("absorption");
    QTest::addColumn<double>("lost");
    // 0.8125 = 1/2 + 1/4 + 1/16. With absorption 0.1 the share rises to about 0.93122.
    QTest::newRow("no absorption") << "0" << 0.8125;
    QTest::newRow("absorption 0.1") << "0.1" << 1 - (std::exp(-0.8) / 8 + std::exp(-1.6) / 16);
  }

  void loseCoefficientAfterRunToEndIsTheLastPathsLostShare() {
    QFETCH(QString, absorption);
    QFETCH(double, lost);
    SetUpHalfReflectingBox(*form_);
    // A limit of 4 in Edit17 gives 5 paths, as 299 gives 300 in the run test. Edit2 then shows 16,
    // the last path's length.
    TypeInto(*form_, "Edit17", "4");
    ChooseSource(*form_, "pencil");
    TypeInto(*form_, "AbsorptionEdit", absorption);
    ClickButton(*form_, "ToolButton4");
    RunToEnd(*form_).trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!RunToEnd(*form_).isChecked(), RunDeadlineMs);
    QVERIFY2(StatusOf(*form_).startsWith("Done: 5 paths"), qPrintable(StatusOf(*form_)));
    const QString shown = TextOf(*form_, "Edit4");
    QVERIFY2(std::fabs(shown.toDouble() - lost) < 1e-14, qPrintable(shown));
    QCOMPARE(TextOf(*form_, "Edit2"), QString("16"));
  }

 private:
  // Button2 goes back to the main page.
  void Button2Click() { ClickButton(*form_, "Button2"); }
};

QTEST_MAIN(LightSourcesTest)
#include "light_sources_test.moc"
