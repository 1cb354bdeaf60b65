// The yield report a person opens: one self-contained HTML page (its style
// inline, its charts inline as SVG, nothing fetched) that prints cleanly,
// a section a page. Its texts come in the caller's language; the charts
// come drawn (records/yield_charts.h).
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace volmar::records {

// A table of figures: the first column names the row, the others are
// numbers, written by the caller in its locale.
struct FigureTable {
  std::string caption;
  std::vector<std::string> headers;
  std::vector<std::vector<std::string>> rows;
  std::string empty_text;  // shown in place of rows when there are none
};

// A drawn chart with the line of figures under it.
struct ReportFigure {
  std::string svg;
  std::string caption;
};

struct ReportSection {
  std::string heading;
  std::vector<ReportFigure> figures;
  std::vector<FigureTable> tables;
  std::string empty_text;  // shown when the section has neither
};

struct ReportPage {
  std::string language;  // the page's language, "en" or "tr"
  std::string title;
  std::vector<std::string> facts;  // lines under the title: what, when, which filter
  // The key figures, name and value, shown as a row of boxes.
  std::vector<std::pair<std::string, std::string>> key_figures;
  std::vector<ReportSection> sections;
};

std::string ReportPageHtml(const ReportPage& report);

}  // namespace volmar::records
