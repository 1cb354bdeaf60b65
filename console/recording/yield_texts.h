// The yield report's words and numbers as the window writes them: tr()
// texts, and numbers, shares and dates in the user's locale.
#pragma once

#include "records/yield_charts.h"
#include "records/yield_figures.h"
#include "records/yield_page.h"

namespace volmar {

// The texts of the report of `filter`; its facts say what the filter picks.
records::YieldPageTexts YieldTexts(const records::YieldFilter& filter);
records::ChartLocale YieldChartLocale();

}  // namespace volmar
