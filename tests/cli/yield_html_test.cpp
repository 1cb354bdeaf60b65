// The yield report of a station's file as volmar50-cli writes it, opened in
// a real headless browser: the key figures, the charts and the table by
// station, in the operator's locale.
#include "cli/yield_html.h"

#include <gtest/gtest.h>

#include <regex>

#include "records/sqlite_store.h"
#include "tests/support/headless_browser.h"
#include "tests/support/sample_record.h"
#include "tests/support/scratch_folder.h"

namespace volmar::cli {
namespace {

using records::RecordOutcome;
namespace procedure = records::procedure;

size_t Occurrences(const std::string& text, const std::string& pattern) {
  size_t count = 0;
  for (size_t at = text.find(pattern); at != std::string::npos; at = text.find(pattern, at + 1)) {
    ++count;
  }
  return count;
}

class YieldHtmlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Four units: U-1 fails nvram-test then passes, U-2 passes, U-3 fails
    // flash-test, U-4 (station <b>&amp;) passes; one run stopped.
    const struct {
      const char* unit;
      const char* procedure;
      RecordOutcome outcome;
      const char* station;
    } runs[] = {
        {"U-1", procedure::kNvramTest, RecordOutcome::Failed, "jig1"},
        {"U-2", procedure::kNvramTest, RecordOutcome::Passed, "jig1"},
        {"U-3", procedure::kFlashTest, RecordOutcome::Failed, "jig2"},
        {"U-1", procedure::kNvramTest, RecordOutcome::Passed, "jig1"},
        {"U-4", procedure::kNvramTest, RecordOutcome::Passed, "<b>&amp;"},
        {"U-5", procedure::kNvramTest, RecordOutcome::Stopped, "jig2"},
    };
    int minute = 0;
    for (const auto& run : runs) {
      records::Record record =
          testing::SampleRecord(run.unit, minute++, run.procedure, run.outcome);
      record.station = run.station;
      store_.Put(record);
    }
  }

  std::string Page() {
    const std::string path = scratch_.Path("yield.html");
    EXPECT_EQ(WriteYieldHtml(store_, {}, path), 0);
    return browser_.DumpDom(path);
  }

  testing::ScratchFolder scratch_;
  records::SqliteStore store_{scratch_.Path("records.sqlite")};
  testing::HeadlessBrowser browser_;
};

TEST_F(YieldHtmlTest, TheBrowserShowsTheFiguresChartsAndStations) {
  const std::string dom = Page();
  ASSERT_FALSE(dom.empty()) << "chromium did not run";
  // First pass: U-2 and U-4 of four units; last pass: all but U-3.
  EXPECT_NE(dom.find("<div class=\"name\">First-pass yield</div><div class=\"value\">50.0%</div>"),
            std::string::npos)
      << dom;
  EXPECT_NE(dom.find("<div class=\"name\">Last-pass yield</div><div class=\"value\">75.0%</div>"),
            std::string::npos);
  EXPECT_NE(dom.find("<div class=\"name\">Stopped</div><div class=\"value\">1</div>"),
            std::string::npos);
  EXPECT_EQ(Occurrences(dom, "<svg "), 2u);  // the yield by hour and the Pareto by step
  EXPECT_EQ(Occurrences(dom, "class=\"bar first-pass\""), 1u);
  EXPECT_EQ(Occurrences(dom, "class=\"bar cause\""), 2u);
  EXPECT_NE(dom.find("id=\"pareto-bar-0\""), std::string::npos);
  // The stations in byte order, the stored text as text.
  const std::regex station_cell("<tr><td>([^<]*)</td>");
  std::vector<std::string> stations;
  for (auto it = std::sregex_iterator(dom.begin(), dom.end(), station_cell);
       it != std::sregex_iterator(); ++it) {
    stations.push_back((*it)[1]);
  }
  EXPECT_EQ(stations, (std::vector<std::string>{"&lt;b&gt;&amp;amp;", "jig1", "jig2", "–"}));
  EXPECT_EQ(Occurrences(dom, "<b>"), 0u);
}

}  // namespace
}  // namespace volmar::cli
