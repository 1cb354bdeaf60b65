// The yield report of a station's file as volmar50-cli writes it, opened in
// a real headless browser: the key figures, the charts and the table by
// station, in the operator's locale.
#include "cli/yield_html.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <regex>

#include "records/sqlite_store.h"
#include "tests/support/cli_process.h"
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

  // volmar50-cli's own run, under LC_ALL=`locale`.
  testing::CliRun Cli(const std::vector<std::string>& args, const char* locale) {
    setenv("XDG_DATA_HOME", scratch_.Path("data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", scratch_.Path("config").c_str(), 1);
    const char* before = std::getenv("LC_ALL");
    const std::string kept = before == nullptr ? "" : before;
    setenv("LC_ALL", locale, 1);
    testing::CliRun run = testing::RunCli(args);
    if (before == nullptr) {
      unsetenv("LC_ALL");
    } else {
      setenv("LC_ALL", kept.c_str(), 1);
    }
    return run;
  }

  testing::ScratchFolder scratch_;
  // Where volmar50-cli finds the station's records.
  const bool folder_ = std::filesystem::create_directories(scratch_.Path("data/volmar50"));
  records::SqliteStore store_{scratch_.Path("data/volmar50/records.sqlite")};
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

// The command line's page in Turkish: its words, numbers and days.
TEST_F(YieldHtmlTest, YieldHtmlWritesThePageInTheOperatorsLanguage) {
  const std::string path = scratch_.Path("verim.html");
  const testing::CliRun run = Cli({"yield", "--html", path}, "tr_TR.UTF-8");
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "");
  const std::string dom = browser_.DumpDom(path);
  ASSERT_FALSE(dom.empty()) << "chromium did not run";
  EXPECT_NE(dom.find("<html lang=\"tr\">"), std::string::npos);
  EXPECT_NE(dom.find("<div class=\"name\">İlk geçiş verimi</div><div class=\"value\">%50,0</div>"),
            std::string::npos)
      << dom;
  EXPECT_NE(dom.find("<h2>İstasyona ve yuvaya göre</h2>"), std::string::npos);
  EXPECT_NE(dom.find(">Adıma göre hatalar</text>"), std::string::npos);
  EXPECT_NE(dom.find(">%100</text>"), std::string::npos);  // the share axis
  EXPECT_EQ(Occurrences(dom, "<svg "), 2u);
  // The hour of the runs, as the Turkish locale writes a day.
  EXPECT_NE(dom.find("16-12-2026 "), std::string::npos);
}

TEST_F(YieldHtmlTest, APageThatCannotBeWrittenSaysSoAndLeavesNoPart) {
  const struct {
    const char* name;
    std::string path;
    const char* reason;
  } cases[] = {
      {"no such folder", scratch_.Path("no/such/folder/yield.html"), "No such file or directory"},
      // Written beside it, then refused its place.
      {"a folder in the way", scratch_.Path("data"), "Is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const testing::CliRun run = Cli({"yield", "--html", c.path}, "C.UTF-8");
    EXPECT_EQ(run.exit_code, 3);
    EXPECT_EQ(run.err,
              "volmar50-cli: the page " + c.path + " cannot be written: " + c.reason + "\n");
    EXPECT_FALSE(std::filesystem::exists(c.path + ".partial"));
  }
  // --html is a form of its own: not with --json.
  EXPECT_NE(Cli({"yield", "--html", scratch_.Path("yield.html"), "--json"}, "C.UTF-8").exit_code,
            0);
}

}  // namespace
}  // namespace volmar::cli
