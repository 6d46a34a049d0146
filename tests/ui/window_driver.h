#pragma once

// Drives the main window as a user would: clicks, menu choices, typing, and
// a look at the error box before it is dismissed.

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>
#include <chrono>
#include <vector>

#include "ui/Unit1.h"
#include "ui/picture_view.h"

template <typename Control>
Control* Find(const QWidget& form, const char* name) {
  Control* control = form.findChild<Control*>(name);
  if (control == nullptr) qFatal("no control %s", name);
  return control;
}

// The automatic run's timer; its ticks are fired by hand rather than waited for.
inline QTimer& RunTimer(const QWidget& form) { return *Find<QTimer>(form, "Timer1"); }
inline void Tick(const QWidget& form) { QMetaObject::invokeMethod(&RunTimer(form), "timeout"); }

inline void ClickButton(const QWidget& form, const char* name) {
  QWidget* button = Find<QWidget>(form, name);
  QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

// Opens the menu from the menu bar and clicks the item; a disabled item does
// nothing and leaves the menu open, so the menu is closed afterwards.
inline void ChooseMenuItem(const QWidget& form, const char* menuName, const char* itemName) {
  auto* bar = Find<QMenuBar>(form, "MainMenu1");
  auto* menu = Find<QMenu>(form, menuName);
  auto* item = Find<QAction>(form, itemName);
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
  if (!menu->isVisible()) qFatal("menu %s did not open", menuName);
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
  if (menu->isVisible()) menu->close();
}

// How long a run of a test here may take before the test calls it hung: a
// minute at most in the sanitizer build, so ten, for a busy machine.
inline constexpr int RunDeadlineMs = 600000;

// Runs the program's own event loop and chooses Exit after `delay`; returns
// the loop's exit code, 1 if it has not ended ten seconds later.
inline int ExitFromTheEventLoop(const QWidget& form, std::chrono::milliseconds delay) {
  QTimer::singleShot(delay, &form, [&form] { ChooseMenuItem(form, "File1", "Exit1"); });
  QTimer neverEnded;
  neverEnded.setSingleShot(true);
  QObject::connect(&neverEnded, &QTimer::timeout, [] { QCoreApplication::exit(1); });
  neverEnded.start(std::chrono::seconds(10));
  return QApplication::exec();
}

inline void TypeInto(const QWidget& form, const char* fieldName, const QString& text) {
  auto* field = Find<QLineEdit>(form, fieldName);
  field->setFocus();
  QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(field, Qt::Key_Delete);
  QTest::keyClicks(field, text);
}

// 5000 spheres of radius 2.5 in a 40 x 40 x 40 box overlap into a maze
// where some photons are caught: as the batch runner numbers them from 0,
// path 3 scatters 13 times, path 4 is trapped at a million scatterings.
inline const QStringList DenseMediumOptions = {"--scatterers", "5000", "--radius", "2.5", "--lx",
                                               "40",           "--ly", "40",       "--l", "40"};

// The dense medium on the set-up page, with the run's path limit.
inline void SetUpDenseMedium(const QWidget& form, int pathLimit) {
  ClickButton(form, "ToolButton11");
  const std::pair<const char*, QString> fields[] = {{"Edit7", "5000"}, {"Edit8", "2.5"},
                                                    {"Edit9", "40"},   {"Edit10", "40"},
                                                    {"Edit11", "40"},  {"Edit17", QString::number(pathLimit)}};
  for (const auto& [field, text] : fields) TypeInto(form, field, text);
}

// An empty 10 x 10 x 12 box whose side walls and output interface reflect
// half of what reaches them, entered along (2, 0, 1.5). By hand, the path
// leaves 1/2 through x = 10 at z = 3.75 (length 2.5), 1/4 through x = 0 at
// z = 11.25 (7.5), 1/8 through z = 12 at x = 1 (8), 1/16 through x = 10 at
// z = 5.25 (12.5), and ends with 1/16 through z = 0 at x = 3 (16), y = 5
// throughout; each length lies inside a bin.
inline void SetUpHalfReflectingBox(const QWidget& form) {
  ClickButton(form, "ToolButton11");
  const std::pair<const char*, QString> fields[] = {{"Edit7", "0"},   {"Edit9", "10"},   {"Edit10", "10"},
                                                    {"Edit11", "12"}, {"Edit12", "2"},   {"Edit14", "1.5"},
                                                    {"Edit15", "0.5"}, {"Edit16", "0.5"}};
  for (const auto& [field, text] : fields) TypeInto(form, field, text);
}

// What the run is doing, and how it began.
inline QString StatusOf(const QMainWindow& form) { return Find<QLabel>(form, "RunStatus")->text(); }
inline QString RunStartOf(const QMainWindow& form) { return Find<QLabel>(form, "RunStart")->text(); }

// Runs `action`; every file dialog it opens is answered with `fileName`.
template <typename Action>
void AnswerFileDialogs(const QString& fileName, Action action) {
  QTimer watcher;
  watcher.setInterval(0);
  QObject::connect(&watcher, &QTimer::timeout, [&fileName] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    dialog->selectFile(fileName);
    static_cast<QDialog*>(dialog)->accept();  // the file dialog's own accept, public in its base
  });
  watcher.start();
  action();
}

inline QString TextOf(const QWidget& form, const char* name) {
  if (auto* field = form.findChild<QLineEdit*>(name)) return field->text();
  return Find<QLabel>(form, name)->text();
}

inline const QImage& PictureOf(const QWidget& form, const char* name) {
  return Find<PictureView>(form, name)->Picture();
}

// The pixels of one colour, row by row.
inline std::vector<QPoint> PixelsOf(const QImage& picture, QRgb colour) {
  std::vector<QPoint> found;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if (picture.pixel(x, y) == colour) found.emplace_back(x, y);
  return found;
}

// A picture that exists and is white all over.
inline bool IsWhite(const QImage& picture) {
  if (picture.isNull()) return false;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if (picture.pixel(x, y) != qRgb(255, 255, 255)) return false;
  return true;
}

// Nothing shows: never drawn on, or white.
inline bool IsBlank(const QImage& picture) { return picture.isNull() || IsWhite(picture); }

struct ErrorBoxSeen {
  bool shown = false;
  int times = 0;
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  QSize size;
};

// Runs `action`; every modal message box it opens is read and closed with its
// OK button. `whileShown` runs while a box is up.
template <typename Action, typename WhileShown = void (*)()>
ErrorBoxSeen WatchErrorBox(Action action, WhileShown whileShown = [] {}) {
  ErrorBoxSeen seen;
  QTimer watcher;
  watcher.setInterval(0);
  QObject::connect(&watcher, &QTimer::timeout, [&seen, &whileShown] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    seen = {true, seen.times + 1, box->windowTitle(), box->text(), box->icon(), box->standardButtons(), box->size()};
    whileShown();
    if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
      ok->click();
    } else {
      box->reject();
    }
  });
  watcher.start();
  action();
  return seen;
}
