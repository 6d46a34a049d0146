#pragma once

#include <QWidget>

#include "ui_Unit2.h"

// The About window: a window of its own, hidden until one of the About
// commands shows it, and kept until the main window goes, so what the user
// types into its text stays between showings.
class TForm2 : public QWidget, private Ui::TForm2 {
  Q_OBJECT

 public:
  explicit TForm2(QWidget* owner);

 protected:
  // Each opening centres the window over its owner.
  void showEvent(QShowEvent* event) override;
  // Escape closes the window, as a dialog's would.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void FitLines();
  void Button1Click();
};
