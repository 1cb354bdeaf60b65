// The yield report opened in a real headless browser: its charts are SVG in
// the page, stored texts stay text, nothing is fetched, and it prints with a
// page for each section.
#include "records/report_page.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "records/yield_charts.h"
#include "tests/support/headless_browser.h"
#include "tests/support/scratch_folder.h"

namespace volmar::records {
namespace {

const std::string kHostile = "<script>alert(1)</script><img src=\"http://example.invalid/x\">";

size_t Occurrences(const std::string& text, const std::string& pattern) {
  size_t count = 0;
  for (size_t at = text.find(pattern); at != std::string::npos; at = text.find(pattern, at + 1)) {
    ++count;
  }
  return count;
}

ReportPage SampleReport() {
  const ChartLocale locale = PlainChartLocale();
  ReportPage report;
  report.language = "en";
  report.title = "Yield " + kHostile;
  report.facts = {"Runs from 2027-01-01 to 2027-01-02", "Station: " + kHostile};
  report.key_figures = {{"Units", "412"}, {"First-pass yield", "93.2%"}};
  YieldOverTimeChart over_time{"Yield by day", "first pass", "last pass", {}};
  for (int day = 1; day <= 7; ++day) {
    over_time.periods.push_back({"2027-01-0" + std::to_string(day), 50, 0.8 + day * 0.02, 0.97});
  }
  ParetoChart pareto{"Failures by step", "failures", "cumulative", {}};
  for (int step = 0; step < 30; ++step) {
    pareto.causes.push_back({"step " + std::to_string(step), uint64_t(30 - step)});
  }
  pareto.causes.push_back({kHostile, 40});
  report.sections.push_back(
      {"Yield over time", {{YieldOverTimeSvg(over_time, locale), ""}}, {}, ""});
  report.sections.push_back(
      {"Failures", {{ParetoSvg(pareto, locale), "Top cause: " + kHostile}}, {}, ""});
  report.sections.push_back({"By station and slot",
                             {},
                             {{"By station",
                               {"Station", "Units", "First-pass"},
                               {{kHostile, "12", "91.7%"}, {"st-2", "30", "96.7%"}},
                               ""},
                              {"By slot", {"Slot", "Units"}, {}, "No runs"}},
                             ""});
  ReportSection measurements{"Measurements", {}, {}, ""};
  for (const char* name : {"supply (V)", "current (mA)"}) {
    Histogram histogram{name, "runs", "low", "high", 4.0, 0.25, {1, 3, 9, 14, 8, 2}, 4.25, 5.5};
    measurements.figures.push_back({HistogramSvg(histogram, locale), "n 37, Cpk 1.21"});
  }
  report.sections.push_back(measurements);
  report.sections.push_back({"Empty", {}, {}, "Nothing recorded"});
  return report;
}

class ReportPageTest : public ::testing::Test {
 protected:
  std::string WritePage(const std::string& html) {
    const std::string path = scratch_.Path("yield.html");
    std::ofstream(path, std::ios::binary) << html;
    return path;
  }
  testing::ScratchFolder scratch_;
  testing::HeadlessBrowser browser_;
};

TEST_F(ReportPageTest, TheBrowserFindsEveryChartAndTableAndRunsNothing) {
  const std::string html = ReportPageHtml(SampleReport());
  const std::string dom = browser_.DumpDom(WritePage(html));
  ASSERT_FALSE(dom.empty()) << "chromium did not run";
  EXPECT_EQ(Occurrences(dom, "<svg "), 4u);
  EXPECT_EQ(Occurrences(dom, "class=\"bar cause\""), kMaxParetoBars);
  EXPECT_EQ(Occurrences(dom, "id=\"pareto-bar-0\""), 1u);
  EXPECT_EQ(Occurrences(dom, "class=\"bin\""), 12u);
  EXPECT_EQ(Occurrences(dom, "class=\"limit low\""), 2u);
  EXPECT_EQ(Occurrences(dom, "<section>"), 5u);
  EXPECT_EQ(Occurrences(dom, "<td class=\"number\">"), 4u);
  EXPECT_NE(dom.find("No runs"), std::string::npos);
  EXPECT_NE(dom.find("Nothing recorded"), std::string::npos);
  // The stored text is text wherever it stands: no element of it anywhere.
  EXPECT_EQ(Occurrences(dom, "<script"), 0u);
  EXPECT_EQ(Occurrences(dom, "<img"), 0u);
  EXPECT_GE(Occurrences(dom, "&lt;script&gt;alert(1)&lt;/script&gt;"), 6u);
  // Nothing to fetch: the only address in the file is SVG's namespace.
  EXPECT_EQ(Occurrences(html, "http://"),
            Occurrences(html, "xmlns=\"http://www.w3.org/2000/svg\"") +
                Occurrences(html, "http://example.invalid"));
  EXPECT_EQ(Occurrences(html, "src=\""), 0u);
  EXPECT_EQ(Occurrences(html, "&lt;img src=&quot;http://example.invalid/x&quot;&gt;"),
            Occurrences(html, "example.invalid"));
}

TEST_F(ReportPageTest, PrintsASectionAPage) {
  const std::string page = WritePage(ReportPageHtml(SampleReport()));
  const std::string pdf = scratch_.Path("yield.pdf");
  ASSERT_TRUE(browser_.PrintToPdf(page, pdf));
  const std::string bytes = testing::ReadWholeFile(pdf);
  ASSERT_EQ(bytes.substr(0, 5), "%PDF-");
  // Each section on a page of its own; the two histograms share one.
  const std::regex page_object("/Type\\s*/Page[^s]");
  const auto pages = std::distance(std::sregex_iterator(bytes.begin(), bytes.end(), page_object),
                                   std::sregex_iterator());
  EXPECT_EQ(pages, 5);
}

}  // namespace
}  // namespace volmar::records
