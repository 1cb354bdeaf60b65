// The Records window's "Yield" tab: the same report as volmar50-cli's HTML
// page (records/report_page.h), its charts drawn from the same SVG. A click
// on a bar of a failure Pareto, by step or by measurement, lists the failed
// attempts behind it.
#pragma once

#include <QWidget>
#include <vector>

#include "records/report_page.h"

class QLabel;
class QScrollArea;
class QTableWidget;
class QVBoxLayout;

namespace volmar {

class SvgChart;

// A unit on which a Pareto bar's cause failed: one attempt.
struct FailingUnitRow {
  QString unit;
  QString station;
  QString started;  // as the window writes times
};

class YieldView final : public QWidget {
  Q_OBJECT

 public:
  explicit YieldView(QWidget* parent = nullptr);

  // Shows `report` in place of what was shown.
  void Show(const records::ReportPage& report);
  // Shows `text` alone, as when the figures cannot be read.
  void ShowProblem(const QString& text);
  // Lists under Pareto `pareto` (its place among the Paretos with bars, in
  // the page's order) the failed attempts at `step` and, when given, its
  // `measurement`. `more`: the rows are the oldest of more attempts than are
  // listed.
  void ShowFailingUnits(size_t pareto, const QString& step, const QString& measurement,
                        const std::vector<FailingUnitRow>& rows, bool more);

  // The failure Paretos with bars, and what a click on one lists; none
  // past the last.
  SvgChart* pareto(size_t index = 0) const;
  QTableWidget* failing_units(size_t pareto = 0) const;
  QLabel* failing_units_title(size_t pareto = 0) const;

 signals:
  // Bar `bar` of Pareto `pareto` (in its order, from the left) was clicked.
  void ParetoBarClicked(int pareto, int bar);

 private:
  // A Pareto whose bars list the attempts behind them under it.
  struct ClickablePareto {
    SvgChart* chart = nullptr;
    QLabel* title = nullptr;
    QTableWidget* attempts = nullptr;
  };

  QWidget* NewPage();
  void AddSection(const records::ReportSection& section, QVBoxLayout* layout);

  QScrollArea* scroll_ = nullptr;
  std::vector<ClickablePareto> paretos_;
};

}  // namespace volmar
