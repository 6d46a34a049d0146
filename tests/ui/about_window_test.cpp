#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>
#include <memory>

#include "tests/ui/window_driver.h"
#include "ui/Unit2.h"

namespace {

const QString Stars59(59, '*');

QStringList MemoLines(const QWidget& about) {
  return Find<QPlainTextEdit>(about, "Memo1")->toPlainText().split('\n');
}

}  // namespace

class AboutWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QApplication::setApplicationName("photonsim"); }

  void init() {
    form_ = std::make_unique<TForm1>();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    about_ = Find<TForm2>(*form_, "Form2");
  }

  void cleanup() { form_.reset(); }

  // Blanks at either end of a line are part of the text.
  void memoHoldsTheTitleBlockAndTheGuide() {
    const QStringList lines = MemoLines(*about_);
    QCOMPARE(lines.size(), 11 + 54);
    QCOMPARE(lines[0], QString("Final Project:   "));
    QCOMPARE(lines[1], QString("            Simulation  of  wave propagation in "));
    QCOMPARE(lines[2], QString("            Random Media"));
    for (int line : {3, 5, 9}) QCOMPARE(lines[line], Stars59);
    QCOMPARE(lines[10], QString(19, '*'));
    QVERIFY(lines[4].startsWith("Course :  "));
    QVERIFY(lines[6].startsWith("Name:"));
    QVERIFY(lines[7].startsWith("Date:"));
    QVERIFY(lines[8].startsWith("Instructor:"));
    QCOMPARE(lines[11], QString("@@Introduction"));
    QCOMPARE(lines[13], QString("       This is the simulation of photon propagation in "));
    QCOMPARE(lines[26], QString(""));
    QCOMPARE(lines[27], QString("@@Input"));
    QCOMPARE(lines[31], QString(" simulation. You can get there both from "));
    QCOMPARE(lines.indexOf("@@ Output:"), 43);
    QCOMPARE(lines.last(), QString("          \"Run\" button."));
  }

  void okHidesTheWindowAndKeepsItsText() {
    ClickButton(*form_, "ToolButton13");
    QVERIFY(about_->isVisible());
    QVERIFY(!about_->isModal());
    auto* memo = Find<QPlainTextEdit>(*about_, "Memo1");
    QTest::keyClicks(memo, "notes");
    const QString edited = memo->toPlainText();

    ClickButton(*about_, "Button1");
    QVERIFY(about_->isHidden());
    ClickButton(*form_, "ToolButton14");
    QVERIFY(about_->isVisible());
    QCOMPARE(memo->toPlainText(), edited);
  }

  void mainWindowStaysUsableWhileItShows() {
    ClickButton(*form_, "ToolButton13");
    ClickButton(*form_, "ToolButton4");
    ClickButton(*form_, "ToolButton6");
    QVERIFY(form_->Simulation().PosZ > 0.0);
    ClickButton(*form_, "ToolButton13");
    QVERIFY(about_->isVisible());
  }

  // The program's own event loop ends, although the About window was showing.
  void closingTheMainWindowEndsTheProgramWithAboutShowing() {
    ClickButton(*form_, "ToolButton13");
    QTimer::singleShot(0, this, [this] { ChooseMenuItem(*form_, "File1", "Exit1"); });
    QTimer neverEnded;
    neverEnded.setSingleShot(true);
    connect(&neverEnded, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    neverEnded.start(10000);
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!about_->isVisible());
  }

 private:
  std::unique_ptr<TForm1> form_;
  TForm2* about_ = nullptr;
};

QTEST_MAIN(AboutWindowTest)
#include "about_window_test.moc"
