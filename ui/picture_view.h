#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>
#include <cstdint>

// Pixel coordinates may lie far outside a picture: everything outside is clipped.
struct PixelPoint {
  std::int64_t x = 0;
  std::int64_t y = 0;
  friend bool operator==(const PixelPoint&, const PixelPoint&) = default;
};

// A raster picture with a canvas: a pen (colour and position) and a brush.
// The picture is created white, at the view's size (or the size fixed with
// FixPictureSize), when it is first drawn on, and keeps what is drawn until
// it is whitened; painting only copies it, stretched to the view.
class PictureView : public QWidget {
  Q_OBJECT

 public:
  explicit PictureView(QWidget* parent = nullptr);

  // Null until the view is first drawn on.
  const QImage& Picture() const { return picture_; }
  QSize PictureSize() const;
  // The picture keeps this size whatever the view's, so that what is drawn
  // does not depend on the window's size.
  void FixPictureSize(QSize size) { fixedSize_ = size; }

  QColor PenColor() const { return penColor_; }
  void SetPenColor(QColor color) { penColor_ = color; }
  void SetBrushColor(QColor color) { brushColor_ = color; }
  PixelPoint PenPosition() const { return penPosition_; }

  void MoveTo(PixelPoint point) { penPosition_ = point; }
  // A line in the pen colour from the pen position up to, not including,
  // `point`, which becomes the pen position.
  void LineTo(PixelPoint point);
  // The ellipse inscribed in the rectangle whose right and bottom edges are
  // excluded: outline in the pen colour, inside in the brush colour.
  void Ellipse(PixelPoint topLeft, PixelPoint bottomRight);
  // Whitens the rectangle, right and bottom edges excluded.
  void Whiten(PixelPoint topLeft, PixelPoint bottomRight);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage& Canvas();
  void Plot(std::int64_t x, std::int64_t y, QColor color);

  QImage picture_;
  QSize fixedSize_;
  QColor penColor_ = Qt::black;
  QColor brushColor_ = Qt::white;
  PixelPoint penPosition_;
};
