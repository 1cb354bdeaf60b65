/*
 * Builds a scrolling page of labels, charts and tables from a ReportPage, and replaces the whole
 * page on each Show or ShowProblem. Show writes the facts and key figures, then hands each section
 * to AddSection, which adds its figures and tables to the same layout. A figure whose SVG holds
 * Pareto bars is also entered in paretos_, with a title and a hidden table under it. A click on a
 * bar only emits ParetoBarClicked with the chart's place in that vector; ShowFailingUnits, given
 * the same place, fills the table. The entries point at widgets of the current page and hold only
 * until the next one.
 */
#include "console/recording/yield_view.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

#include "console/recording/svg_chart.h"
#include "records/svg_text.h"
#include "records/unit_label.h"
#include "records/yield_charts.h"

namespace volmar {
namespace {

// A stored or caller's text as a label shows it: plain, no byte a control.
QString Shown(const std::string& text) {
  return QString::fromStdString(records::ShownText(text));
}

// Plain text format keeps Qt from taking a stored text with tags in it for rich text.
// `point_delta` is added to the label's own font size, so 4 turns a 10 point font into 14.
QLabel* NewLabel(const QString& text, QWidget* parent, int point_delta = 0, bool bold = false) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  if (point_delta != 0 || bold) {
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() + point_delta);
    font.setBold(bold);
    label->setFont(font);
  }
  return label;
}

// A table as tall as its rows, so that the page scrolls rather than it.
QTableWidget* NewTable(const QStringList& headers, int rows, QWidget* parent) {
  auto* table = new QTableWidget(rows, static_cast<int>(headers.size()), parent);
  table->setHorizontalHeaderLabels(headers);
  table->verticalHeader()->hide();
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Without a scroll bar the table shows just the rows its height has room for, so whoever fills
  // it calls FitHeight afterwards.
  table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  table->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
  table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  table->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  return table;
}

// Characters of a stored text at most in a table's cell, and in its tooltip
// when cut: a damaged record's name of a megabyte would take the page's
// layout beyond what it can lay out.
constexpr size_t kMaxCellCharacters = 100;
constexpr size_t kMaxCellTipCharacters = 2000;

QTableWidgetItem* NewCell(const std::string& text) {
  const std::string shown = records::Shortened(text, kMaxCellCharacters);
  auto* item = new QTableWidgetItem(QString::fromStdString(shown));
  // The tooltip is set only where the cell's text differs from the full one, so a cell that says
  // everything has none.
  if (shown != records::ShownText(text))
    item->setToolTip(QString::fromStdString(records::Shortened(text, kMaxCellTipCharacters)));
  return item;
}

// Rows shown at most in the list of a bar's units; it scrolls beyond.
constexpr int kFailingUnitRows = 15;

// As tall as the table's first `max_rows` rows.
void FitHeight(QTableWidget* table, int max_rows = INT_MAX) {
  // The header, both frame edges and the rows counted: a header of 25, a frame of 1 and three rows
  // of 30 give 25 + 2 + 90 = 117 pixels.
  int height = table->horizontalHeader()->sizeHint().height() + 2 * table->frameWidth();
  const int rows = std::min(table->rowCount(), max_rows);
  for (int row = 0; row < rows; ++row) height += table->rowHeight(row);
  // With 20 rows and a limit of 15 the height covers 15, and the scroll bar that NewTable turned
  // off comes back. Under the default limit it stays off.
  if (table->rowCount() > max_rows) table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  table->setFixedHeight(height);
}

QTableWidget* FigureTableWidget(const records::FigureTable& figures, QWidget* parent) {
  QStringList headers;
  for (const std::string& header : figures.headers) headers << Shown(header);
  auto* table = NewTable(headers, static_cast<int>(figures.rows.size()), parent);
  for (size_t row = 0; row < figures.rows.size(); ++row) {
    for (size_t column = 0; column < figures.rows[row].size(); ++column) {
      QTableWidgetItem* item = NewCell(figures.rows[row][column]);
      // The first column keeps the default alignment; those after it line up at the right, as
      // figures do.
      if (column != 0) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      table->setItem(static_cast<int>(row), static_cast<int>(column), item);
    }
  }
  FitHeight(table);
  return table;
}

// The ids of the Pareto's bars that `svg` holds; none for another chart.
QStringList ParetoBarIds(const SvgChart& chart) {
  QStringList ids;
  // The chart must have been shown its SVG already. Ids are tried from 0 up and the first one
  // missing ends the search, so a chart with bars 0, 1 and 2 stops at the fourth lookup, and an
  // id's place in the list is its bar's number.
  for (size_t i = 0; i < records::kMaxParetoBars; ++i) {
    const QString id = QString::fromStdString(records::ParetoBarId(i));
    if (!chart.ElementRect(id)) break;
    ids << id;
  }
  return ids;
}

}  // namespace

YieldView::YieldView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("yield_view"));
  scroll_ = new QScrollArea(this);
  // Lets the page follow the width of the view, so that wrapped labels break at the window's edge.
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll_);
}

QWidget* YieldView::NewPage() {
  // The entries hold raw pointers to widgets of the old page, which setWidget deletes below;
  // cleared first, they cannot be handed out by the accessors afterwards.
  paretos_.clear();
  auto* page = new QWidget;
  scroll_->setWidget(page);  // deletes the page shown before
  return page;
}

void YieldView::ShowProblem(const QString& text) {
  QWidget* page = NewPage();
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(NewLabel(text, page));
  // Takes up the height left over, so that the text stays at the top.
  layout->addStretch(1);
}

// Nothing is carried over from the page before: a list opened under a Pareto is gone, and the
// Paretos' places count from 0 again.
void YieldView::Show(const records::ReportPage& report) {
  QWidget* page = NewPage();
  auto* layout = new QVBoxLayout(page);
  for (const std::string& fact : report.facts) {
    QLabel* label = NewLabel(Shown(fact), page);
    label->setObjectName(QStringLiteral("fact"));
    layout->addWidget(label);
  }
  if (!report.key_figures.empty()) {
    auto* row = new QHBoxLayout;
    for (const auto& [name, value] : report.key_figures) {
      auto* box = new QFrame(page);
      box->setFrameShape(QFrame::StyledPanel);
      auto* inside = new QVBoxLayout(box);
      QLabel* name_label = NewLabel(Shown(name), box);
      name_label->setObjectName(QStringLiteral("key_figure_name"));
      QLabel* value_label = NewLabel(Shown(value), box, 4, true);
      value_label->setObjectName(QStringLiteral("key_figure_value"));
      inside->addWidget(name_label);
      inside->addWidget(value_label);
      row->addWidget(box);
    }
    // Takes the width left over, so that the boxes stay together at the left.
    row->addStretch(1);
    layout->addLayout(row);
  }
  // The order of the sections fixes the Paretos' places: those of an earlier section get the lower
  // numbers.
  for (const records::ReportSection& section : report.sections) AddSection(section, layout);
  layout->addStretch(1);
}

void YieldView::AddSection(const records::ReportSection& section, QVBoxLayout* layout) {
  // The layout sits directly on the page, so its parent widget is the page, which then owns what
  // is made here.
  QWidget* page = layout->parentWidget();
  layout->addSpacing(12);
  layout->addWidget(NewLabel(Shown(section.heading), page, 2, true));
  for (const records::ReportFigure& figure : section.figures) {
    auto* chart = new SvgChart(page);
    // Shown without bars first, because ParetoBarIds looks the ids up in a loaded chart. Only a
    // chart that has some is shown again with them.
    chart->Show(figure.svg);
    // Caps the chart at the width it asks for, so that a wide window does not stretch it further.
    chart->setMaximumWidth(chart->sizeHint().width());
    layout->addWidget(chart);
    if (!figure.caption.empty()) layout->addWidget(NewLabel(Shown(figure.caption), page));
    const QStringList bars = ParetoBarIds(*chart);
    if (bars.isEmpty()) continue;
    // The units behind a bar, under the chart, once a bar is clicked.
    chart->Show(figure.svg, bars);
    chart->setObjectName(QStringLiteral("pareto"));
    // Taken before the push_back below, so it is this chart's own place, counted across sections.
    // A chart without bars has left the loop by now and uses up no number. The lambda copies the
    // index, since a click comes long after this turn of the loop.
    const int index = static_cast<int>(paretos_.size());
    connect(chart, &SvgChart::Clicked, this,
            [this, index](int bar) { emit ParetoBarClicked(index, bar); });
    QLabel* title = NewLabel(tr("Click a bar to list the units it failed on."), page);
    title->setObjectName(QStringLiteral("failing_units_title"));
    layout->addWidget(title);
    // Has no rows and stays hidden until ShowFailingUnits fills it; the texts there must keep the
    // order of these headers.
    QTableWidget* attempts = NewTable({tr("Unit"), tr("Station"), tr("Started")}, 0, page);
    attempts->setObjectName(QStringLiteral("failing_units"));
    attempts->hide();
    layout->addWidget(attempts);
    paretos_.push_back({chart, title, attempts});
  }
  for (const records::FigureTable& table : section.tables) {
    if (!table.caption.empty()) layout->addWidget(NewLabel(Shown(table.caption), page, 0, true));
    // A table without rows gives way to its empty text; one that has no such text either is still
    // drawn, as its header alone.
    if (table.rows.empty() && !table.empty_text.empty()) {
      layout->addWidget(NewLabel(Shown(table.empty_text), page));
    } else {
      layout->addWidget(FigureTableWidget(table, page), 0, Qt::AlignLeft);
    }
  }
  if (section.figures.empty() && section.tables.empty()) {
    layout->addWidget(NewLabel(Shown(section.empty_text), page));
  }
}

SvgChart* YieldView::pareto(size_t index) const {
  // Null past the last Pareto, and for any index after ShowProblem, so callers have to check.
  return index < paretos_.size() ? paretos_[index].chart : nullptr;
}

QTableWidget* YieldView::failing_units(size_t pareto) const {
  return pareto < paretos_.size() ? paretos_[pareto].attempts : nullptr;
}

QLabel* YieldView::failing_units_title(size_t pareto) const {
  return pareto < paretos_.size() ? paretos_[pareto].title : nullptr;
}

void YieldView::ShowFailingUnits(size_t pareto, const QString& step, const QString& measurement,
                                 const std::vector<FailingUnitRow>& rows, bool more) {
  // Drops a list meant for a page since replaced by one with fewer Paretos.
  if (pareto >= paretos_.size()) return;
  const ClickablePareto& shown = paretos_[pareto];
  const int count = static_cast<int>(rows.size());
  // Step and measurement at once: a stored name may hold a "%2".
  if (measurement.isEmpty()) {
    // tr fills in %n from `count` and picks the plural form by it; arg then puts in the step.
    shown.title->setText(
        more ? tr("The first %n failed attempt(s) at %1; a shorter period lists the rest:", nullptr,
                  count)
                   .arg(step)
             : tr("%n failed attempt(s) at %1:", nullptr, count).arg(step));
  } else {
    // Chained calls would turn a step "A%2" with a measurement "U" into "AU", as the second call
    // would fill the place inside the name too.
    shown.title->setText(more ? tr("The first %n failed attempt(s) at %1, measurement %2; a "
                                   "shorter period lists the rest:",
                                   nullptr, count)
                                    .arg(step, measurement)
                              : tr("%n failed attempt(s) at %1, measurement %2:", nullptr, count)
                                    .arg(step, measurement));
  }
  QTableWidget* table = shown.attempts;
  // Cuts off the rows of a longer list shown before; setItem below deletes the items it replaces,
  // so the table can be filled again for another bar.
  table->setRowCount(count);
  for (size_t i = 0; i < rows.size(); ++i) {
    const QString texts[] = {rows[i].unit, rows[i].station, rows[i].started};
    for (int column = 0; column < 3; ++column) {
      table->setItem(static_cast<int>(i), column, new QTableWidgetItem(texts[column]));
    }
  }
  table->show();
  // Comes after the rows are set, since it counts them: 5 rows are shown in full, 40 as 15 with
  // scrolling.
  FitHeight(table, kFailingUnitRows);
}

}  // namespace volmar
