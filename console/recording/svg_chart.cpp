/*
 * Paints an SVG picture scaled to the widget at its own proportions and turns a left click into
 * the index of a bar. Show loads the picture and the clickable ids, and the picture's view box
 * then sets the size hints. Painting and ElementRect both go through DrawnRect, so a click is
 * tested against the place where the bar was painted.
 */
#include "console/recording/svg_chart.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <vector>

namespace volmar {

SvgChart::SvgChart(QWidget* parent) : QWidget(parent) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void SvgChart::Show(const std::string& svg, QStringList clickable_ids) {
  renderer_.load(QByteArray::fromStdString(svg));
  clickable_ids_ = std::move(clickable_ids);
  setCursor(clickable_ids_.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
  // The new view box changes sizeHint and heightForWidth, so the layout has to ask for them again.
  updateGeometry();
  update();
}

int SvgChart::heightForWidth(int width) const {
  const QSizeF size = renderer_.viewBoxF().size();
  if (size.isEmpty()) return 0;
  return qRound(width * size.height() / size.width());
}

QSize SvgChart::sizeHint() const {
  const QSize size = renderer_.viewBoxF().size().toSize();
  return size.isEmpty() ? QSize(0, 0) : size;
}

QRectF SvgChart::DrawnRect() const {
  const QSizeF box = renderer_.viewBoxF().size();
  if (box.isEmpty()) return {};
  QSizeF drawn = box.scaled(size(), Qt::KeepAspectRatio);
  return {QPointF(0, 0), drawn};
}

std::optional<QRectF> SvgChart::ElementRect(const QString& id) const {
  if (!renderer_.elementExists(id)) return std::nullopt;
  const QRectF drawn = DrawnRect();
  const QRectF box = renderer_.viewBoxF();
  if (drawn.isEmpty() || box.isEmpty()) return std::nullopt;
  // boundsOnElement leaves out the transforms of the enclosing groups; transformForElement adds
  // them. For a view box from 0 to 800 drawn 400 wide, the scale is 0.5, and a bar 20 wide at x
  // 100 lands at x 50, 10 wide.
  const QRectF in_box = renderer_.transformForElement(id).mapRect(renderer_.boundsOnElement(id));
  const double scale = drawn.width() / box.width();
  return QRectF(drawn.left() + (in_box.left() - box.left()) * scale,
                drawn.top() + (in_box.top() - box.top()) * scale, in_box.width() * scale,
                in_box.height() * scale);
}

void SvgChart::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  renderer_.render(&painter, DrawnRect());
}

void SvgChart::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // A bar of a few pixels is hard to hit: its column answers, from the
  // tallest bar's top down to the axis.
  const QPointF at = event->position();
  std::vector<QRectF> bars;
  double top = height();
  for (const QString& id : clickable_ids_) {
    // An id that is not drawn still gets an empty entry, so i stays the index in Show's list.
    bars.push_back(ElementRect(id).value_or(QRectF()));
    if (!bars.back().isEmpty()) top = std::min(top, bars.back().top());
  }
  for (size_t i = 0; i < bars.size(); ++i) {
    const QRectF& bar = bars[i];
    if (!bar.isEmpty() && at.x() >= bar.left() && at.x() < bar.right() && at.y() >= top &&
        at.y() <= bar.bottom()) {
      emit Clicked(static_cast<int>(i));
      return;
    }
  }
}

}  // namespace volmar
