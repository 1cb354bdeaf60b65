// A chart drawn by the records layer as SVG, shown through Qt SVG at the
// width it is given and its own proportions; a click on one of its bars
// tells which.
#pragma once

#include <QStringList>
#include <QSvgRenderer>
#include <QWidget>
#include <optional>
#include <string>

namespace volmar {

class SvgChart final : public QWidget {
  Q_OBJECT

 public:
  explicit SvgChart(QWidget* parent = nullptr);

  // Shows `svg`; the elements of `clickable_ids` answer a click, in order.
  void Show(const std::string& svg, QStringList clickable_ids = {});
  bool valid() const { return renderer_.isValid(); }
  // Where the element of `id` is drawn, in this widget's coordinates.
  std::optional<QRectF> ElementRect(const QString& id) const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 signals:
  // The clickable element at `index` of Show's list was clicked.
  void Clicked(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  // The picture's place: the widget's width, or less to keep its height.
  QRectF DrawnRect() const;

  QSvgRenderer renderer_;
  QStringList clickable_ids_;
};

}  // namespace volmar
