// A chart shown through Qt SVG: drawn at the width it is given in its own
// proportions, and a click in a Pareto bar's column tells the bar.
#include "console/recording/svg_chart.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "records/yield_charts.h"

namespace volmar {
namespace {

TEST(SvgChartTest, AClickInABarsColumnTellsTheBar) {
  const std::string svg =
      records::ParetoSvg({"Failures", "failures", "cumulative", {{"nvram", 40}, {"flash", 1}}},
                         records::PlainChartLocale());
  SvgChart chart;
  chart.Show(svg, {QString::fromStdString(records::ParetoBarId(0)),
                   QString::fromStdString(records::ParetoBarId(1))});
  chart.resize(400, chart.heightForWidth(400));
  ASSERT_EQ(chart.heightForWidth(400), 190);  // 800 by 380, halved
  chart.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
  const QRectF tall = *chart.ElementRect(QString::fromStdString(records::ParetoBarId(0)));
  const QRectF short_bar = *chart.ElementRect(QString::fromStdString(records::ParetoBarId(1)));
  ASSERT_LT(short_bar.height(), 5);
  QSignalSpy clicked(&chart, &SvgChart::Clicked);
  const struct {
    QPointF at;
    int bar;  // -1 for none
  } clicks[] = {
      {tall.center(), 0},
      {{short_bar.center().x(), tall.top() + 1}, 1},                     // high above the short bar
      {{short_bar.center().x(), tall.top() - 10}, -1},                   // above the plot
      {{short_bar.center().x(), short_bar.bottom() + 5}, -1},            // below the axis
      {{(tall.right() + short_bar.left()) / 2, tall.center().y()}, -1},  // between the bars
  };
  for (const auto& click : clicks) {
    clicked.clear();
    QTest::mouseClick(&chart, Qt::LeftButton, {}, click.at.toPoint());
    if (click.bar < 0) {
      EXPECT_EQ(clicked.count(), 0) << click.at.x() << "," << click.at.y();
    } else {
      ASSERT_EQ(clicked.count(), 1) << click.at.x() << "," << click.at.y();
      EXPECT_EQ(clicked.at(0).at(0).toInt(), click.bar);
    }
  }
}

}  // namespace
}  // namespace volmar
