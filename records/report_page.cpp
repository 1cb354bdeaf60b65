/*
 * Builds the report as one HTML string, from the head with its inline style down through the
 * title, facts, key figures and sections. ReportPageHtml walks the ReportPage in the order it is
 * to be read and leaves each table that is to be drawn to AppendTable. Texts from the caller pass
 * through XmlEscaped on their way in; the style and the charts' SVG are markup already and go in
 * as they are. Lists keep the caller's order.
 */
#include "records/report_page.h"

#include "records/svg_text.h"

namespace volmar::records {

namespace {

// The page's whole style. Charts scale to the page's width and never split;
// in print each section starts a page of its own.
constexpr const char* kStyle = R"(
body { font-family: "DejaVu Sans", Verdana, sans-serif; color: #222; margin: 24px; }
h1 { font-size: 22px; margin: 0 0 4px 0; }
h2 { font-size: 17px; border-bottom: 1px solid #bbb; padding-bottom: 3px; }
p.fact { margin: 2px 0; color: #555; }
.key-figures { display: flex; flex-wrap: wrap; gap: 10px; margin: 16px 0; }
.key-figure { border: 1px solid #ccc; border-radius: 4px; padding: 6px 12px; min-width: 110px; }
.key-figure .name { font-size: 12px; color: #555; }
.key-figure .value { font-size: 20px; font-weight: bold; }
section { margin-bottom: 32px; }
figure { margin: 0 0 20px 0; break-inside: avoid; page-break-inside: avoid; }
figure svg { display: block; width: 100%; max-width: 800px; height: auto; }
figcaption { font-size: 12px; color: #444; margin-top: 4px; }
table { border-collapse: collapse; margin: 8px 0 20px 0; font-size: 13px; }
caption { text-align: left; font-weight: bold; padding-bottom: 4px; }
th, td { border: 1px solid #ccc; padding: 3px 8px; }
th { background: #f2f2f2; }
td.number { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
p.empty { color: #777; font-style: italic; }
@page { margin: 12mm; }
@media print {
  body { margin: 0; }
  section + section { break-before: page; page-break-before: always; }
  thead { display: table-header-group; }
  tr { break-inside: avoid; page-break-inside: avoid; }
  .key-figure { break-inside: avoid; }
}
)";

// Appends to the page under construction instead of returning a string. Rows are written as long
// as they come: nothing pads or cuts them to the number of headers, so the caller keeps the two
// equal.
void AppendTable(const FigureTable& table, std::string& out) {
  out += "<table>\n";
  if (!table.caption.empty()) out += "<caption>" + XmlEscaped(table.caption) + "</caption>\n";
  out += "<thead><tr>";
  for (const std::string& header : table.headers) out += "<th>" + XmlEscaped(header) + "</th>";
  out += "</tr></thead>\n<tbody>\n";
  for (const std::vector<std::string>& row : table.rows) {
    out += "<tr>";
    for (size_t i = 0; i < row.size(); ++i) {
      // The first cell names the row and keeps the default alignment; the number class sets the
      // others to the right in digits of equal width, so that they line up down the column.
      out += i == 0 ? "<td>" : "<td class=\"number\">";
      out += XmlEscaped(row[i]) + "</td>";
    }
    out += "</tr>\n";
  }
  out += "</tbody>\n</table>\n";
}

}  // namespace

std::string ReportPageHtml(const ReportPage& report) {
  std::string out;
  out += "<!DOCTYPE html>\n<html lang=\"" + XmlEscaped(report.language) + "\">\n<head>\n";
  out += "<meta charset=\"utf-8\">\n";
  // Whatever a stored text holds, the page fetches and runs nothing.
  out +=
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
      "style-src 'unsafe-inline'\">\n";
  out += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  // The style is not escaped: a browser decodes no entities inside a style element, so an escaped
  // quote round the font's name would spoil the rule.
  out += "<title>" + XmlEscaped(report.title) + "</title>\n<style>" + kStyle + "</style>\n";
  out += "</head>\n<body>\n<header>\n<h1>" + XmlEscaped(report.title) + "</h1>\n";
  for (const std::string& fact : report.facts) {
    out += "<p class=\"fact\">" + XmlEscaped(fact) + "</p>\n";
  }
  // Without key figures the whole box row is left out, as an empty one would still take up its
  // margins.
  if (!report.key_figures.empty()) {
    out += "<div class=\"key-figures\">\n";
    for (const auto& [name, value] : report.key_figures) {
      out += "<div class=\"key-figure\"><div class=\"name\">" + XmlEscaped(name) +
             "</div><div class=\"value\">" + XmlEscaped(value) + "</div></div>\n";
    }
    out += "</div>\n";
  }
  out += "</header>\n";
  // Sections follow one another as direct siblings, because the print rule "section + section"
  // breaks the page before each one but the first. Another element written between two of them
  // would stop that break.
  for (const ReportSection& section : report.sections) {
    out += "<section>\n<h2>" + XmlEscaped(section.heading) + "</h2>\n";
    for (const ReportFigure& figure : section.figures) {
      // The SVG is the renderer's own text, its stored texts escaped there.
      out += "<figure>\n" + figure.svg;
      if (!figure.caption.empty()) {
        out += "<figcaption>" + XmlEscaped(figure.caption) + "</figcaption>\n";
      }
      out += "</figure>\n";
    }
    for (const FigureTable& table : section.tables) {
      // With no rows but a text for that case, the text replaces the table, and the caption
      // becomes a heading since there is no table to carry it. Without such a text the table is
      // drawn with its headers alone.
      if (table.rows.empty() && !table.empty_text.empty()) {
        if (!table.caption.empty()) out += "<h3>" + XmlEscaped(table.caption) + "</h3>\n";
        out += "<p class=\"empty\">" + XmlEscaped(table.empty_text) + "</p>\n";
      } else {
        AppendTable(table, out);
      }
    }
    // Tables without rows count as content here, having written their own text above; this one is
    // for a section given neither figures nor tables.
    if (section.figures.empty() && section.tables.empty()) {
      out += "<p class=\"empty\">" + XmlEscaped(section.empty_text) + "</p>\n";
    }
    out += "</section>\n";
  }
  out += "</body>\n</html>\n";
  return out;
}

}  // namespace volmar::records
