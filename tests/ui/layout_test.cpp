/*
 * Checks the main window's layout at its designed sizes. For each surface, the toolbar, a tab page
 * or the About window, it collects the captions of the named, shown labels, buttons and group
 * boxes, and works out each caption's drawing rectangle the way QLabel or the style does. It then
 * checks that the text fits there, that no ancestor clips it and that no other control overlaps
 * it. Other cases check the window's fixed geometry and minimum size, the status bar labels during
 * runs, and that each page's controls stay inside the page at the smallest size.
 */
#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOption>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>
#include <optional>

#include "tests/ui/main_window_fixture.h"
#include "tests/ui/window_driver.h"
#include "ui/Unit2.h"

// Every caption shows whole at the windows' designed sizes, measured with the
// fonts the widgets really draw with.

namespace {

// A caption to check: its widget and text, plus the flags it is drawn with, which are used when
// measuring it.
struct Caption {
  QWidget* widget;
  QString text;
  // Where the text is drawn, in the widget's coordinates.
  QRect area;
  int flags;
};

// Mirrors how QLabel places its text: the contents rectangle shrunk by the margin on every side,
// then by the indent on the aligned side; a negative indent on a framed label means half the width
// of "x".
QRect LabelArea(const QLabel& label) {
  const int margin = label.margin();
  QRect area = label.contentsRect().adjusted(margin, margin, -margin, -margin);
  int indent = label.indent();
  if (indent < 0 && label.frameWidth() > 0) indent = QFontMetrics(label.font()).horizontalAdvance(u'x') / 2;
  if (indent > 0) {
    if (label.alignment() & Qt::AlignLeft) area.setLeft(area.left() + indent);
    if (label.alignment() & Qt::AlignRight) area.setRight(area.right() - indent);
  }
  return area;
}

// Asks the widget's style for the contents rectangle of a push button, check box or radio button,
// filling the option as the button paints with, since default and flat features change that
// rectangle.
QRect ButtonArea(const QAbstractButton& button) {
  QStyleOptionButton option;
  option.initFrom(&button);
  option.text = button.text();
  option.icon = button.icon();
  option.iconSize = button.iconSize();
  QStyle::SubElement contents = QStyle::SE_PushButtonContents;
  // Check boxes and radio buttons replace the push button sub-element; other buttons, such as tool
  // buttons showing text, keep it.
  if (qobject_cast<const QCheckBox*>(&button) != nullptr) contents = QStyle::SE_CheckBoxContents;
  if (qobject_cast<const QRadioButton*>(&button) != nullptr) contents = QStyle::SE_RadioButtonContents;
  if (const auto* push = qobject_cast<const QPushButton*>(&button)) {
    if (push->autoDefault()) option.features |= QStyleOptionButton::AutoDefaultButton;
    if (push->isDefault()) option.features |= QStyleOptionButton::DefaultButton;
    if (push->isFlat()) option.features |= QStyleOptionButton::Flat;
  }
  return button.style()->subElementRect(contents, &option, &button);
}

// The title rectangle from the style; a checkable box draws its check box in the title row, which
// moves the label, so the sub-controls are set as the box draws them.
QRect GroupBoxTitleArea(const QGroupBox& box) {
  QStyleOptionGroupBox option;
  option.initFrom(&box);
  option.text = box.title();
  option.textAlignment = box.alignment();
  option.lineWidth = 1;
  option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
  if (box.isCheckable()) option.subControls |= QStyle::SC_GroupBoxCheckBox;
  if (box.isFlat()) option.features |= QStyleOptionFrame::Flat;
  return box.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &box);
}

std::optional<Caption> CaptionOf(QWidget& widget) {
  if (auto* label = qobject_cast<QLabel*>(&widget)) {
    // A label shows a mnemonic only when it has a buddy; otherwise the ampersand is drawn as text
    // and measured as such.
    const int flags = (label->buddy() != nullptr ? Qt::TextShowMnemonic : 0) | (label->wordWrap() ? Qt::TextWordWrap : 0);
    return Caption{label, label->text(), LabelArea(*label), flags};
  }
  // Icon-only tool buttons draw no text; this case comes before the general button case because a
  // tool button is also an abstract button.
  if (auto* tool = qobject_cast<QToolButton*>(&widget);
      tool != nullptr && tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
    return std::nullopt;
  if (auto* button = qobject_cast<QAbstractButton*>(&widget))
    return Caption{button, button->text(), ButtonArea(*button), Qt::TextShowMnemonic};
  if (auto* box = qobject_cast<QGroupBox*>(&widget))
    return Caption{box, box->title(), GroupBoxTitleArea(*box), Qt::TextShowMnemonic};
  return std::nullopt;
}

// The designed controls that show on `surface`; a widget's own inner parts
// have no designed name.
QList<QWidget*> ShownControls(const QWidget& surface) {
  QList<QWidget*> shown;
  for (QWidget* widget : surface.findChildren<QWidget*>()) {
    // Unnamed widgets and names starting with qt_ are inner parts Qt creates, not designed
    // controls.
    if (widget->objectName().isEmpty() || widget->objectName().startsWith("qt_")) continue;
    // Counts a control as shown if it would be visible whenever the surface is, whatever the
    // surface's own state.
    if (widget->isVisibleTo(&surface)) shown.append(widget);
  }
  return shown;
}

QList<Caption> CaptionsOn(const QWidget& surface) {
  QList<Caption> captions;
  for (QWidget* widget : ShownControls(surface))
    if (std::optional<Caption> caption = CaptionOf(*widget); caption && !caption->text.isEmpty())
      captions.append(*caption);
  return captions;
}

QString Describe(const Caption& caption) {
  return QString("%1 \"%2\"").arg(caption.widget->objectName(), caption.text);
}

// Moves a rectangle from the widget's coordinates to the surface's; mapTo needs the surface to be
// an ancestor of the widget.
QRect OnSurface(const QWidget& widget, const QRect& rect, const QWidget& surface) {
  return rect.translated(widget.mapTo(&surface, QPoint(0, 0)));
}

QString Rect(const QRect& r) { return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); }

}  // namespace

class LayoutTest : public MainWindowFixture {
  Q_OBJECT

 private slots:
  // Show makes a listed page current, while Form2 is opened through its toolbar button.
  void everySurfaceCaptionShowsWhole_data() {
    QTest::addColumn<QString>("surface");
    QTest::newRow("tool bar") << "ToolBar1";
    QTest::newRow("main page") << "TabSheet1";
    QTest::newRow("set-up page") << "TabSheet2";
    QTest::newRow("source page") << "SourcePage";
    QTest::newRow("pattern page") << "TabSheet4";
    QTest::newRow("statistics page") << "TabSheet5";
    QTest::newRow("About window") << "Form2";
  }

  // Its text fits where it is drawn, no parent clips that place, and no other
  // control lies on it. Every fault is listed.
  void everySurfaceCaptionShowsWhole() {
    QFETCH(QString, surface);
    QWidget& shown = Show(surface);
    const QList<Caption> captions = CaptionsOn(shown);
    // A surface with no captions would pass without checking anything, so at least one is
    // required.
    QVERIFY(!captions.isEmpty());
    const QList<QWidget*> controls = ShownControls(shown);

    QStringList faults;
    for (const Caption& caption : captions) {
      // The widget's own font, which may differ from the application's.
      const QFontMetrics metrics(caption.widget->font());
      // A wrapped caption takes its area's width and needs the height its lines make there.
      const QSize text = (caption.flags & Qt::TextWordWrap) != 0
                             ? metrics.boundingRect(QRect(0, 0, caption.area.width(), 1 << 20), caption.flags,
                                                    caption.text).size()
                             : metrics.size(caption.flags, caption.text);
      // Word-wrapped text was measured against a height of 2^20, so only its width was bound; a
      // caption short in either dimension is recorded.
      if (text.width() > caption.area.width() || text.height() > caption.area.height())
        faults << QString("%1 needs %2x%3, has %4x%5")
                      .arg(Describe(caption))
                      .arg(text.width())
                      .arg(text.height())
                      .arg(caption.area.width())
                      .arg(caption.area.height());

      const QRect drawn = OnSurface(*caption.widget, caption.area, shown);
      QRect visible = drawn;
      // Intersects the drawing area with the widget's own rectangle and each ancestor's up to the
      // surface; any shrinking means part of the caption is hidden.
      for (QWidget* outer = caption.widget; outer != &shown; outer = outer->parentWidget())
        visible &= OnSurface(*outer, outer->rect(), shown);
      if (visible != drawn)
        faults << QString("%1 at %2 is clipped to %3").arg(Describe(caption), Rect(drawn), Rect(visible));

      for (QWidget* other : controls) {
        // The caption lies within its own widget and its ancestors, so only other controls can
        // overlap it.
        if (other == caption.widget || other->isAncestorOf(caption.widget)) continue;
        const QRect covered = drawn & OnSurface(*other, other->rect(), shown);
        if (!covered.isEmpty())
          faults << QString("%1 at %2 meets %3 at %4")
                        .arg(Describe(caption), Rect(drawn), other->objectName(),
                             Rect(OnSurface(*other, other->rect(), shown)));
      }
    }
    // Every problem with every caption is reported together.
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
  }

  // The toolbar and the pages take the designed form's client area, the
  // menu bar above and the status bar below, and the window is made no smaller.
  void windowOpensAtTheDesignedSizeAndIsMadeNoSmaller() {
    // The window opens exactly at its minimum size, which is the designed size.
    QCOMPARE(form_->size(), form_->minimumSize());
    const QWidget* client = form_->centralWidget();
    QCOMPARE(Find<QWidget>(*form_, "ToolBar1")->geometry(), QRect(0, 0, 507, 25));
    QCOMPARE(Find<QTabWidget>(*form_, "PageControl1")->geometry(), QRect(0, 25, 507, 325));
    QCOMPARE(client->width(), 507);
    // The status bar begins on the pixel row right after the client area's last row.
    QCOMPARE(form_->statusBar()->geometry().top(), client->geometry().bottom() + 1);
    form_->resize(400, 300);
    // Resizing below the minimum is clamped; QTRY waits because the resize may be applied later.
    QTRY_COMPARE(form_->size(), form_->minimumSize());
  }

  // At the designed size a run's status shows whole; how the run began shows
  // beside it only where both fit, and whole then too.
  void statusShowsWholeBesideHowTheRunBegan() {
    ClickButton(*form_, "ToolButton11");
    TypeInto(*form_, "Edit17", "99999999");  // long counts and times in the status
    ClickButton(*form_, "ToolButton4");
    auto& runToEnd = *Find<QAction>(*form_, "RunToEnd1");
    // The first round expects a new run, the second round one that carries on the stopped run.
    for (const QString& start : {QString("New run"), QString("Carrying on: ")}) {
      runToEnd.trigger();
      // Waits up to 20 seconds for a rate in the status, so the labels hold their long running
      // text when measured.
      QTRY_VERIFY_WITH_TIMEOUT(StatusOf(*form_).contains("paths/s"), 20000);
      QVERIFY2(RunStartOf(*form_).startsWith(start), qPrintable(RunStartOf(*form_)));
      // Measured while running but checked only after stopping, so a failing check never leaves
      // the run going.
      const QString faults = CutLabels();
      runToEnd.trigger();
      QVERIFY2(faults.isEmpty(), qPrintable(faults));
      // Triggering again stops the run and leaves the action unchecked.
      QVERIFY(!runToEnd.isChecked());
    }
  }

  void statisticsTitleEndsBeforeThePlotButton() {
    Show("TabSheet5");
    const QWidget* title = Find<QLabel>(*form_, "Label24");
    const QWidget* plot = Find<QPushButton>(*form_, "Button3");
    QCOMPARE(title->parentWidget(), plot->parentWidget());
    // The two are siblings, so their geometries share coordinates and can be compared directly.
    QVERIFY(!title->geometry().intersects(plot->geometry()));
  }

 private:
  // The About window is opened and waited for; a tab page is made current and events are processed
  // so it is laid out before measuring. Any other surface is returned as found.
  QWidget& Show(const QString& surface) {
    if (surface == "Form2") {
      ClickButton(*form_, "ToolButton13");
      auto* about = Find<TForm2>(*form_, "Form2");
      if (!QTest::qWaitForWindowExposed(about)) qFatal("the About window did not show");
      return *about;
    }
    QWidget* shown = Find<QWidget>(*form_, qPrintable(surface));
    if (auto* pages = Find<QTabWidget>(*form_, "PageControl1"); pages->indexOf(shown) >= 0) {
      pages->setCurrentWidget(shown);
      QCoreApplication::processEvents();
    }
    return *shown;
  }

  // The status bar's labels, shown, each that is narrower than its text.
  QString CutLabels() const {
    // As drawn: the labels laid out for their last texts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QStringList cut;
    for (const char* name : {"RunStatus", "RunStart"}) {
      const QLabel& label = *Find<QLabel>(*form_, name);
      // A hidden label is skipped, as the run start may not show when the two do not both fit.
      if (!label.isVisible()) continue;
      const int needed = QFontMetrics(label.font()).horizontalAdvance(label.text());
      const QRect at = OnSurface(label, label.rect(), *form_->statusBar());
      // Cut when narrower than its text's advance or when any part lies outside the status bar.
      if (label.width() < needed || !form_->statusBar()->rect().contains(at))
        cut << QString("%1 \"%2\" needs %3, has %4 at %5")
                   .arg(name, label.text())
                   .arg(needed)
                   .arg(label.width())
                   .arg(Rect(at));
    }
    return cut.join("\n");
  }

 private slots:
  // At its smallest the window shows every page's controls whole, the
  // status bar below the pages.
  void smallestWindowHidesNothingDesigned() {
    // Each page is visited at the minimum size, since pages may need different room.
    form_->resize(form_->minimumSize());
    auto* pages = Find<QTabWidget>(*form_, "PageControl1");
    for (int page = 0; page < pages->count(); ++page) {
      pages->setCurrentIndex(page);
      // Waits until the window matches its minimum again, which switching pages could change.
      QTRY_COMPARE(form_->size(), form_->minimumSize());
      const QWidget& shown = *pages->currentWidget();
      // Only direct children are checked, against the page's own rectangle in the page's
      // coordinates.
      for (const QWidget* control : shown.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        QVERIFY2(!control->isVisible() || shown.rect().contains(control->geometry()),
                 qPrintable(shown.objectName() + " " + control->objectName()));
    }
    // The minimum is at least the designed 507 by 372.
    QVERIFY(form_->minimumWidth() >= 507 && form_->minimumHeight() >= 372);
  }
};

QTEST_MAIN(LayoutTest)
#include "layout_test.moc"
