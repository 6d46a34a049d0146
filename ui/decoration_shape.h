#pragma once

#include <QBrush>
#include <QWidget>

// A filled ellipse, or the largest circle centred in the control, with a
// black outline; it only decorates.
class DecorationShape : public QWidget {
  Q_OBJECT

 public:
  enum class Kind { Ellipse, Circle };

  explicit DecorationShape(QWidget* parent = nullptr);
  void SetShape(Kind kind, const QBrush& brush);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Kind kind_ = Kind::Ellipse;
  QBrush brush_;
};
