#pragma once

#include <QApplication>
#include <QLocale>
#include <QObject>
#include <QtTest>
#include <memory>

#include "ui/Unit1.h"

// A fresh main window for each test function, shown, with the C locale.
class MainWindowFixture : public QObject {
  Q_OBJECT

 protected:
  void OpenMainWindow() {
    QLocale::setDefault(QLocale::c());
    form_ = std::make_unique<TForm1>();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
  }

  std::unique_ptr<TForm1> form_;

 private slots:
  void initTestCase() { QApplication::setApplicationName("photonsim"); }
  void init() { OpenMainWindow(); }
  void cleanup() { form_.reset(); }
};
