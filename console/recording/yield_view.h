// The Records window's "Yield" tab: the same report as volmar50-cli's HTML
// page (records/report_page.h), its charts drawn from the same SVG. A click
// on a bar of the failure Pareto lists the units it failed on.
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
  // Lists the units of the Pareto bar `cause` (its label) under the chart.
  // `more`: the rows are the oldest of more attempts than are listed.
  void ShowFailingUnits(const QString& cause, const std::vector<FailingUnitRow>& rows, bool more);

  // The failure Pareto's chart, when the report has one.
  SvgChart* pareto() const { return pareto_; }
  QTableWidget* failing_units() const { return failing_units_; }
  QLabel* failing_units_title() const { return failing_units_title_; }

 signals:
  // Bar `index` of the failure Pareto (in its order, from the left) was clicked.
  void ParetoBarClicked(int index);

 private:
  QWidget* NewPage();
  void AddSection(const records::ReportSection& section, QVBoxLayout* layout);

  QScrollArea* scroll_ = nullptr;
  SvgChart* pareto_ = nullptr;
  QLabel* failing_units_title_ = nullptr;
  QTableWidget* failing_units_ = nullptr;
};

}  // namespace volmar
