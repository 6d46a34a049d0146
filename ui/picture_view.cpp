#include "ui/picture_view.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cstdlib>

namespace {

__extension__ using WideInt = __int128;

// round(d * i / n) for n > 0, halves rounded up; the product needs 65 bits
// when a far end point sits near the 32-bit limits.
std::int64_t RoundedShare(std::int64_t d, std::int64_t i, std::int64_t n) {
  const WideInt numerator = WideInt{2} * d * i + n;
  const WideInt denominator = WideInt{2} * n;
  WideInt quotient = numerator / denominator;
  if (numerator % denominator != 0 && numerator < 0) --quotient;
  return static_cast<std::int64_t>(quotient);
}

}  // namespace

PictureView::PictureView(QWidget* parent) : QWidget(parent) {}

QSize PictureView::PictureSize() const {
  if (!picture_.isNull()) return picture_.size();
  return fixedSize_.isValid() ? fixedSize_ : size();
}

QImage& PictureView::Canvas() {
  if (picture_.isNull()) {
    picture_ = QImage(PictureSize(), QImage::Format_RGB32);
    picture_.fill(Qt::white);
  }
  update();
  return picture_;
}

void PictureView::Plot(std::int64_t x, std::int64_t y, QColor color) {
  if (x < 0 || y < 0 || x >= picture_.width() || y >= picture_.height()) return;
  picture_.setPixelColor(static_cast<int>(x), static_cast<int>(y), color);
}

void PictureView::LineTo(PixelPoint point) {
  const PixelPoint from = penPosition_;
  penPosition_ = point;
  const std::int64_t dx = point.x - from.x;
  const std::int64_t dy = point.y - from.y;
  const std::int64_t steps = std::max(std::abs(dx), std::abs(dy));
  if (steps == 0) return;
  const QImage& canvas = Canvas();

  // Step i lands on major coordinate start + sign * i; only the steps that
  // land inside the picture are visited, however long the line.
  const bool alongX = std::abs(dx) >= std::abs(dy);
  const std::int64_t start = alongX ? from.x : from.y;
  const std::int64_t extent = alongX ? canvas.width() : canvas.height();
  const bool forward = (alongX ? dx : dy) > 0;
  const std::int64_t first = std::max<std::int64_t>(forward ? -start : start - (extent - 1), 0);
  const std::int64_t last = std::min(forward ? extent - 1 - start : start, steps - 1);
  for (std::int64_t i = first; i <= last; ++i) {
    Plot(from.x + RoundedShare(dx, i, steps), from.y + RoundedShare(dy, i, steps), penColor_);
  }
}

void PictureView::Ellipse(PixelPoint topLeft, PixelPoint bottomRight) {
  const std::int64_t left = std::min(topLeft.x, bottomRight.x);
  const std::int64_t right = std::max(topLeft.x, bottomRight.x);
  const std::int64_t top = std::min(topLeft.y, bottomRight.y);
  const std::int64_t bottom = std::max(topLeft.y, bottomRight.y);
  if (left == right || top == bottom) return;
  QImage& canvas = Canvas();

  // A pixel belongs to the ellipse when its centre does; in doubles the test
  // is exact for every ellipse small enough to be seen whole.
  const double width = static_cast<double>(right - left);
  const double height = static_cast<double>(bottom - top);
  const auto inside = [&](std::int64_t x, std::int64_t y) {
    const double u = static_cast<double>(2 * x + 1 - (left + right));
    const double v = static_cast<double>(2 * y + 1 - (top + bottom));
    return u * u * (height * height) + v * v * (width * width) <= width * width * (height * height);
  };
  // Each row is one span, symmetric about the centre column; its left end is
  // found by bisection, so a large ellipse costs what it paints.
  const std::int64_t middle = left + (right - left - 1) / 2;
  const auto span = [&](std::int64_t y) -> std::pair<std::int64_t, std::int64_t> {
    if (y < top || y >= bottom || !inside(middle, y)) return {1, 0};
    std::int64_t outside = left - 1, in = middle;
    while (in - outside > 1) {
      const std::int64_t probe = outside + (in - outside) / 2;
      (inside(probe, y) ? in : outside) = probe;
    }
    return {in, left + right - 1 - in};
  };
  const std::int64_t firstRow = std::max<std::int64_t>(top, 0);
  const std::int64_t lastRow = std::min<std::int64_t>(bottom, canvas.height());
  for (std::int64_t y = firstRow; y < lastRow; ++y) {
    const auto [from, to] = span(y);
    if (from > to) continue;
    const auto [aboveFrom, aboveTo] = span(y - 1);
    const auto [belowFrom, belowTo] = span(y + 1);
    // Outline: the span's ends, and where the rows above or below are narrower.
    const std::int64_t innerFrom = std::max({from + 1, aboveFrom, belowFrom});
    const std::int64_t innerTo = std::min({to - 1, aboveTo, belowTo});
    auto* row = reinterpret_cast<QRgb*>(canvas.scanLine(static_cast<int>(y)));
    const std::int64_t visibleFrom = std::max<std::int64_t>(from, 0);
    const std::int64_t visibleTo = std::min<std::int64_t>(to, canvas.width() - 1);
    for (std::int64_t x = visibleFrom; x <= visibleTo; ++x) {
      row[x] = (x < innerFrom || x > innerTo ? penColor_ : brushColor_).rgb();
    }
  }
}

void PictureView::Whiten(PixelPoint topLeft, PixelPoint bottomRight) {
  QImage& canvas = Canvas();
  const std::int64_t left = std::max<std::int64_t>(topLeft.x, 0);
  const std::int64_t top = std::max<std::int64_t>(topLeft.y, 0);
  const std::int64_t right = std::min<std::int64_t>(bottomRight.x, canvas.width());
  const std::int64_t bottom = std::min<std::int64_t>(bottomRight.y, canvas.height());
  if (left >= right || top >= bottom) return;
  QPainter painter(&canvas);
  painter.fillRect(QRect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                         static_cast<int>(bottom - top)),
                   Qt::white);
}

void PictureView::paintEvent(QPaintEvent* event) {
  if (picture_.isNull()) return;
  QPainter painter(this);
  if (picture_.size() == size()) {
    painter.drawImage(event->rect(), picture_, event->rect());
  } else {
    painter.drawImage(rect(), picture_);
  }
}
