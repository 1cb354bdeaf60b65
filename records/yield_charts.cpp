/*
 * Draws the three yield charts as SVG text, each on a Canvas that appends elements to one string
 * and hands it over on Close. A later element paints over an earlier one, so the drawing functions
 * put the grid down first and the bars, lines and limits after it. Heights follow one rule,
 * kBottom minus a fraction of kPlotHeight, because y grows downward in SVG. That fraction is a
 * share from 0 to 1, or a count divided by the top that CountAxis returns.
 */
#include "records/yield_charts.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>

#include "records/svg_text.h"

namespace volmar::records {

namespace {

// Every chart is drawn on the same page: its plot inside these margins.
constexpr double kWidth = 800;
constexpr double kHeight = 380;
constexpr double kLeft = 80;
// The 70 on the right hold the Pareto's percentage axis.
constexpr double kRight = kWidth - 70;
constexpr double kTop = 56;
// The 110 below the plot hold the slanted labels. The plot thus runs from x 80 to 730 and from y
// 56 to 270, which is 650 wide and 214 high.
constexpr double kBottom = kHeight - 110;
constexpr double kPlotWidth = kRight - kLeft;
constexpr double kPlotHeight = kBottom - kTop;
// A bar or a pair of bars is no wider than this, however few there are.
constexpr double kMaxBarWidth = 80;
// X labels written at most; the others are left out, every k-th kept.
constexpr size_t kMaxXLabels = 20;
// Histogram bars at most: finer bins are merged by whole multiples.
constexpr size_t kMaxBins = 100;

constexpr const char* kFirstPassColour = "#3b6ea5";
constexpr const char* kLastPassColour = "#6aa84f";
constexpr const char* kCauseColour = "#c0504d";
constexpr const char* kBinColour = "#5b8bd0";
constexpr const char* kLimitColour = "#d00000";
constexpr const char* kInkColour = "#222222";
constexpr const char* kGridColour = "#dddddd";

std::string Attribute(const char* name, double value) {
  return std::string(" ") + name + "=\"" + SvgNumber(value) + "\"";
}

// NaN and both infinities become 0, so that none of them reaches a coordinate.
double Finite(double value) {
  return std::isfinite(value) ? value : 0.0;
}

// Finite has to come first: clamp would hand a NaN back unchanged. An infinite share therefore
// ends as 0, not as 1.
double Share(double share) {
  return std::clamp(Finite(share), 0.0, 1.0);
}

// One SVG document, element by element.
class Canvas {
 public:
  // `height`: the page's, or less for a chart without slanted labels.
  explicit Canvas(const std::string& title, double height = kHeight) : height_(height) {
    out_ += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" viewBox=\"0 0 " +
            SvgNumber(kWidth) + " " + SvgNumber(height) + "\"" + Attribute("width", kWidth) +
            Attribute("height", height) +
            " font-family=\"DejaVu Sans, Verdana, sans-serif\" font-size=\"12\" role=\"img\" "
            "aria-label=\"" +
            XmlEscaped(title) + "\">\n<title>" + XmlEscaped(title) + "</title>\n";
    // Comes before everything else, since it would cover what was drawn earlier.
    out_ += "<rect class=\"background\" x=\"0\" y=\"0\"" + Attribute("width", kWidth) +
            Attribute("height", height) + " fill=\"#ffffff\"/>\n";
    // Drawn within the chart's width; the whole title is the picture's.
    Text(kWidth / 2, 24, Shortened(title, kMaxTitleCharacters),
         {.anchor = "middle", .size = 16, .bold = true});
  }

  struct TextStyle {
    const char* anchor = "start";
    double size = 12;
    bool bold = false;
    double rotate = 0;
    const char* colour = kInkColour;
    const char* cls = nullptr;
  };

  void Text(double x, double y, const std::string& text, const TextStyle& style) {
    out_ += "<text";
    if (style.cls != nullptr) out_ += std::string(" class=\"") + style.cls + "\"";
    out_ += Attribute("x", x) + Attribute("y", y) + " text-anchor=\"" + style.anchor +
            "\" fill=\"" + style.colour + "\"";
    // 12 is the font size set on the root element, so only other sizes are written; the two
    // numbers must change together.
    if (style.size != 12) out_ += Attribute("font-size", style.size);
    if (style.bold) out_ += " font-weight=\"bold\"";
    // Turns the text about its own anchor point. Without the centre, SVG would turn it about the
    // page's corner and carry it away from its place.
    if (style.rotate != 0) {
      out_ += " transform=\"rotate(" + SvgNumber(style.rotate) + " " + SvgNumber(x) + " " +
              SvgNumber(y) + ")\"";
    }
    out_ += ">" + XmlEscaped(text) + "</text>\n";
  }

  // x and y are the top left corner, so a bar standing on the axis is given with y = kBottom -
  // height.
  struct Box {
    double x, y, width, height;
  };

  // A bar; `tip` is the text a browser shows over it.
  void Rect(const Box& box, const char* cls, const char* fill, const std::string& tip,
            const std::string& id = {}) {
    // The class, fill and id are written unescaped and must be plain words; only the tip may be a
    // stored text.
    out_ += "<rect class=\"" + std::string(cls) + "\"";
    if (!id.empty()) out_ += " id=\"" + id + "\"";
    // A negative width or height is an error in SVG, hence the floor at 0.
    out_ += Attribute("x", box.x) + Attribute("y", box.y) +
            Attribute("width", std::max(box.width, 0.0)) +
            Attribute("height", std::max(box.height, 0.0)) + " fill=\"" + fill + "\">";
    out_ += "<title>" + XmlEscaped(tip) + "</title></rect>\n";
  }

  void Line(double x1, double y1, double x2, double y2, const char* cls, const char* colour,
            double width = 1, bool dashed = false) {
    out_ += std::string("<line class=\"") + cls + "\"" + Attribute("x1", x1) + Attribute("y1", y1) +
            Attribute("x2", x2) + Attribute("y2", y2) + " stroke=\"" + colour + "\"" +
            Attribute("stroke-width", width);
    if (dashed) out_ += " stroke-dasharray=\"6 4\"";
    out_ += "/>\n";
  }

  void Polyline(const std::vector<std::pair<double, double>>& points, const char* cls) {
    out_ += std::string("<polyline class=\"") + cls + "\" fill=\"none\" stroke=\"" + kInkColour +
            "\" stroke-width=\"2\" points=\"";
    for (size_t i = 0; i < points.size(); ++i) {
      if (i != 0) out_ += ' ';
      out_ += SvgNumber(points[i].first) + "," + SvgNumber(points[i].second);
    }
    out_ += "\"/>\n";
  }

  void Dot(double x, double y, const char* cls, const std::string& tip) {
    out_ += std::string("<circle class=\"") + cls + "\"" + Attribute("cx", x) + Attribute("cy", y) +
            " r=\"3.5\" fill=\"" + kInkColour + "\"><title>" + XmlEscaped(tip) +
            "</title></circle>\n";
  }

  // The plot's frame: the x axis and the left one.
  void Axes() {
    Line(kLeft, kBottom, kRight, kBottom, "axis", kInkColour);
    Line(kLeft, kTop, kLeft, kBottom, "axis", kInkColour);
  }

  void NoData(const std::string& text) {
    Text(kLeft + kPlotWidth / 2, kTop + kPlotHeight / 2, text,
         {.anchor = "middle", .size = 14, .colour = "#777777", .cls = "no-data"});
  }

  void Note(const std::string& text) {
    Text(kRight, height_ - 8, text, {.anchor = "end", .colour = "#555555", .cls = "more"});
  }

  // Moves the text out, so it is the last call on a canvas.
  std::string Close() {
    out_ += "</svg>\n";
    return std::move(out_);
  }

 private:
  double height_;
  std::string out_;
};

// A step of 1, 2 or 5 times a power of ten giving about `target` ticks
// from 0 to `span`.
double NiceStep(double span, int target) {
  // Written as a negation so that NaN is caught too. The logarithm below needs a positive, finite
  // span.
  if (!(span > 0) || !std::isfinite(span)) return 1;
  const double raw = span / target;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  const double normal = raw / magnitude;
  // Rounds up, never down, so the ticks do not become more than asked for. A span of 230 with 5
  // ticks gives raw 46, magnitude 10 and normal 4.6, hence a step of 50.
  const double nice = normal <= 1 ? 1 : normal <= 2 ? 2 : normal <= 5 ? 5 : 10;
  return nice * magnitude;
}

// Decimals that tell ticks `step` apart.
int DecimalsOf(double step) {
  if (!(step > 0) || step >= 1) return 0;
  // A step of 0.05 gives 1.3, rounded up to 2 decimals. The tiny subtraction keeps a step of 0.1
  // at 1 decimal when its logarithm comes out a hair above 1.
  return std::clamp(static_cast<int>(std::ceil(-std::log10(step) - 1e-9)), 0, 9);
}

// Decimals that write `value` whole, up to six.
int DecimalsOfValue(double value) {
  for (int decimals = 0; decimals < 6; ++decimals) {
    const double scale = std::pow(10.0, decimals);
    // Both sides carry the scale, so a value counts as whole when rounding moves it by less than a
    // millionth. For 3.3, no decimals miss by 0.3 and one decimal fits.
    if (std::abs(std::round(value * scale) - value * scale) < 1e-6 * scale) return decimals;
  }
  return 6;
}

// The count axis from 0 to the first tick at or above `largest`; that top.
double CountAxis(Canvas& canvas, uint64_t largest, const ChartLocale& locale) {
  // Counts are whole, so the step is at least 1. A largest count of 7 gives a step of 2 and a top
  // of 8; a count of 0 still gives a top of 1, so callers can divide by it.
  const double step =
      std::max(1.0, NiceStep(static_cast<double>(std::max<uint64_t>(largest, 1)), 5));
  const double top = std::max(step, std::ceil(static_cast<double>(largest) / step) * step);
  // The extra half step keeps the last tick from being lost to rounding in the repeated addition.
  for (double tick = 0; tick <= top + step / 2; tick += step) {
    const double y = kBottom - tick / top * kPlotHeight;
    canvas.Line(kLeft, y, kRight, y, "grid", kGridColour);
    canvas.Text(kLeft - 6, y + 4, locale.number(tick, 0), {.anchor = "end", .cls = "tick"});
  }
  return top;
}

// The share axis, 0 to 100 %, on the left or the right.
void ShareAxis(Canvas& canvas, bool right, bool grid, const ChartLocale& locale) {
  for (int quarter = 0; quarter <= 4; ++quarter) {
    const double share = quarter / 4.0;
    const double y = kBottom - share * kPlotHeight;
    // The Pareto draws this axis without a grid, as CountAxis has already drawn one for the same
    // plot.
    if (grid) canvas.Line(kLeft, y, kRight, y, "grid", kGridColour);
    if (right) {
      canvas.Text(kRight + 6, y + 4, locale.percent(share, 0), {.cls = "tick"});
    } else {
      canvas.Text(kLeft - 6, y + 4, locale.percent(share, 0), {.anchor = "end", .cls = "tick"});
    }
  }
}

// The label of a category under its slot, every k-th of many.
void CategoryLabels(Canvas& canvas, const std::vector<std::string>& labels) {
  const size_t n = labels.size();
  if (n == 0) return;
  const double slot = kPlotWidth / static_cast<double>(n);
  // Division rounded up: 45 labels give 3, so every third is written, 15 in all. Plain division
  // would give 2 and write 23, more than the limit.
  const size_t every = (n + kMaxXLabels - 1) / kMaxXLabels;
  const bool slanted = n > 8;
  for (size_t i = 0; i < n; i += every) {
    const double x = kLeft + slot * (static_cast<double>(i) + 0.5);
    const std::string text = Shortened(labels[i], kMaxLabelCharacters);
    if (slanted) {
      // Anchored at its end and turned by -50 degrees, the text hangs down to the left and its
      // last letter stays under the slot.
      canvas.Text(x, kBottom + 14, text, {.anchor = "end", .rotate = -50, .cls = "label"});
    } else {
      canvas.Text(x, kBottom + 18, text, {.anchor = "middle", .cls = "label"});
    }
  }
}

void Legend(Canvas& canvas, const std::vector<std::pair<std::string, const char*>>& entries) {
  double x = kLeft;
  for (const auto& [name, colour] : entries) {
    canvas.Rect({x, 36, 12, 12}, "legend", colour, name);
    canvas.Text(x + 16, 46, name, {.cls = "legend-name"});
    // Text cannot be measured here, so the next entry's place is estimated from the name's length:
    // a name of 8 characters moves it on by 40 + 60 = 100.
    x += 40 + 7.5 * static_cast<double>(Shortened(name, 40).size());
  }
}

}  // namespace

ChartLocale PlainChartLocale() {
  ChartLocale locale;
  locale.number = [](double value, int decimals) {
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, Finite(value),
                                            std::chars_format::fixed, decimals);
    // The buffer holds 64 characters; a value too long for it, such as 1e300 in fixed notation, is
    // written as "?".
    return error == std::errc{} ? std::string(buffer, end) : std::string("?");
  };
  // Takes its own copy of the number function, because the local locale it comes from is gone once
  // this function returns.
  locale.percent = [number = locale.number](double share, int decimals) {
    return number(share * 100.0, decimals) + "%";
  };
  locale.and_more = [](size_t count) { return "and " + std::to_string(count) + " more"; };
  locale.no_data = "No data";
  return locale;
}

std::string ParetoBarId(size_t index) {
  return "pareto-bar-" + std::to_string(index);
}

// Causes equal in both count and label compare false both ways, as the sort requires.
bool ParetoBefore(const ParetoCause& a, const ParetoCause& b) {
  if (a.failures != b.failures) return a.failures > b.failures;
  return a.label < b.label;
}

std::vector<ParetoCause> ParetoOrder(std::vector<ParetoCause> causes) {
  std::stable_sort(causes.begin(), causes.end(), ParetoBefore);
  return causes;
}

std::string YieldOverTimeSvg(const YieldOverTimeChart& chart, const ChartLocale& locale) {
  Canvas canvas(chart.title);
  Legend(canvas,
         {{chart.first_pass_name, kFirstPassColour}, {chart.last_pass_name, kLastPassColour}});
  ShareAxis(canvas, false, true, locale);
  // Periods come oldest first, so the surplus is cut from the front: of 75 periods the first 15
  // are hidden.
  const size_t hidden =
      chart.periods.size() > kMaxYieldPeriods ? chart.periods.size() - kMaxYieldPeriods : 0;
  const std::vector<YieldPeriod> shown(chart.periods.begin() + static_cast<ptrdiff_t>(hidden),
                                       chart.periods.end());
  canvas.Axes();
  // Returns before the slot width is worked out, which would divide by the number of periods.
  if (shown.empty()) {
    canvas.NoData(locale.no_data);
    return canvas.Close();
  }
  const double slot = kPlotWidth / static_cast<double>(shown.size());
  // Each bar takes 40 % of the slot, which leaves a fifth of it as a gap between pairs. Ten
  // periods give slots of 65 and bars of 26.
  const double bar = std::min(slot * 0.4, kMaxBarWidth / 2);
  std::vector<std::string> labels;
  for (size_t i = 0; i < shown.size(); ++i) {
    const YieldPeriod& period = shown[i];
    // The pair meets at the middle of the slot: the first bar ends there and the second begins
    // there.
    const double x = kLeft + slot * static_cast<double>(i) + slot / 2 - bar;
    const std::string tip = period.label + ": " + chart.first_pass_name + " " +
                            locale.percent(Share(period.first_pass), 1) + ", " +
                            chart.last_pass_name + " " +
                            locale.percent(Share(period.last_pass), 1) + " (" +
                            locale.number(static_cast<double>(period.units), 0) + ")";
    const double first = Share(period.first_pass) * kPlotHeight;
    const double last = Share(period.last_pass) * kPlotHeight;
    canvas.Rect({x, kBottom - first, bar, first}, "bar first-pass", kFirstPassColour, tip);
    canvas.Rect({x + bar, kBottom - last, bar, last}, "bar last-pass", kLastPassColour, tip);
    labels.push_back(period.label);
  }
  CategoryLabels(canvas, labels);
  if (hidden != 0) canvas.Note(locale.and_more(hidden));
  return canvas.Close();
}

std::string ParetoSvg(const ParetoChart& chart, const ChartLocale& locale) {
  Canvas canvas(chart.title);
  std::vector<ParetoCause> causes = ParetoOrder(chart.causes);
  // Causes with no failures sort last, so dropping them does not shift the others: bar i is still
  // entry i of ParetoOrder. With the early return below it also keeps the total above 0 for the
  // shares.
  std::erase_if(causes, [](const ParetoCause& cause) { return cause.failures == 0; });
  if (causes.empty()) {
    canvas.Axes();
    canvas.NoData(locale.no_data);
    return canvas.Close();
  }
  // One cause is the whole: a share line of one point would float at 100 %
  // over its bar and tell nothing (the bar's tip gives its share).
  const bool share_line = causes.size() > 1;
  if (share_line) {
    Legend(canvas, {{chart.failures_name, kCauseColour}, {chart.cumulative_name, kInkColour}});
  } else {
    Legend(canvas, {{chart.failures_name, kCauseColour}});
  }
  // Shares are of every failure, the hidden causes' too: the line ends
  // short of 100 % when some are not drawn.
  const double total =
      std::accumulate(causes.begin(), causes.end(), 0.0, [](double sum, const ParetoCause& cause) {
        return sum + static_cast<double>(cause.failures);
      });
  const size_t hidden = causes.size() > kMaxParetoBars ? causes.size() - kMaxParetoBars : 0;
  // Cut only after the total is summed. Of 25 causes, the 20 largest are drawn and the note counts
  // 5.
  causes.resize(causes.size() - hidden);
  // The causes are sorted, so the first has the largest count and sets the axis.
  const double top = CountAxis(canvas, causes.front().failures, locale);
  canvas.Axes();
  if (share_line) {
    ShareAxis(canvas, true, false, locale);
    canvas.Line(kRight, kTop, kRight, kBottom, "axis", kInkColour);
  }
  const double slot = kPlotWidth / static_cast<double>(causes.size());
  double cumulative = 0;
  std::vector<std::pair<double, double>> line;
  std::vector<std::string> labels;
  for (size_t i = 0; i < causes.size(); ++i) {
    const ParetoCause& cause = causes[i];
    const double failures = static_cast<double>(cause.failures);
    const double height = failures / top * kPlotHeight;
    const double x = kLeft + slot * static_cast<double>(i);
    cumulative += failures;
    // The bar is measured on the count axis, the line on the share axis. Failures of 6, 3 and 1
    // give a top of 6, bar heights of 214, 107 and about 36, and line points at 60, 90 and 100 %.
    const double share = cumulative / total;
    const std::string tip = cause.label + ": " + locale.number(failures, 0) + " (" +
                            locale.percent(failures / total, 1) + ")";
    const double width = std::min(slot * 0.8, kMaxBarWidth);
    canvas.Rect({x + (slot - width) / 2, kBottom - height, width, height}, "bar cause",
                kCauseColour, tip, ParetoBarId(i));
    line.emplace_back(x + slot / 2, kBottom - share * kPlotHeight);
    labels.push_back(cause.label);
  }
  if (share_line) canvas.Polyline(line, "cumulative");
  // A second loop, so that the dots lie over the finished line. It sums again because the line
  // holds only coordinates.
  double running = 0;
  for (size_t i = 0; share_line && i < causes.size(); ++i) {
    running += static_cast<double>(causes[i].failures);
    canvas.Dot(line[i].first, line[i].second, "cumulative-point",
               chart.cumulative_name + " " + locale.percent(running / total, 1));
  }
  CategoryLabels(canvas, labels);
  if (hidden != 0) canvas.Note(locale.and_more(hidden));
  return canvas.Close();
}

std::string HistogramSvg(const Histogram& histogram, const ChartLocale& locale) {
  // Its labels stand upright: room for one line of them.
  Canvas canvas(histogram.title, kBottom + 40);
  // Merge fine bins by whole multiples, so that no value changes its bar's side.
  std::vector<uint64_t> counts;
  // 250 fine bins give a merge of 3 and 84 bars, the last of them holding a single fine bin.
  const size_t merge = std::max<size_t>(1, (histogram.counts.size() + kMaxBins - 1) / kMaxBins);
  for (size_t i = 0; i < histogram.counts.size(); ++i) {
    if (i % merge == 0) counts.push_back(0);
    counts.back() += histogram.counts[i];
  }
  const double first_edge = Finite(histogram.first_edge);
  double width = Finite(histogram.bin_width) * static_cast<double>(merge);
  // Values all alike have bins of no width: one bar at their value.
  const bool alike = !(width > 0);
  // Bins without a usable width have no places of their own, so their counts are added into one.
  if (alike) counts = {std::accumulate(counts.begin(), counts.end(), uint64_t{0})};
  const uint64_t largest = counts.empty() ? 0 : *std::max_element(counts.begin(), counts.end());
  const bool bars = largest != 0;
  // The x axis holds every bar and both limits.
  std::vector<std::pair<double, bool>> limits;  // value, whether it is the high one
  if (histogram.low_limit && std::isfinite(*histogram.low_limit)) {
    limits.emplace_back(*histogram.low_limit, false);
  }
  if (histogram.high_limit && std::isfinite(*histogram.high_limit)) {
    limits.emplace_back(*histogram.high_limit, true);
  }
  // Tells whether low and high already stand for something drawn. Without bars the first limit
  // replaces first_edge instead of stretching the axis to it: limits of 4 and 6 give an axis about
  // 4 to 6, not one from 0.
  bool spanned = bars;
  double low = first_edge;
  double high = first_edge + (bars && !alike ? width * static_cast<double>(counts.size()) : 0);
  for (const auto& [value, is_high] : limits) {
    low = spanned ? std::min(low, value) : value;
    high = spanned ? std::max(high, value) : value;
    spanned = true;
  }
  // The span is empty when there is just one value or one limit, and x_of would divide by 0. A
  // value of 100 is padded by 5 to 95 and 105; near 0 the pad is at least 0.5.
  if (!(high > low)) {
    const double pad = std::max(std::abs(low) * 0.05, 0.5);
    low -= pad;
    high += pad;
  }
  const double margin = (high - low) * 0.05;
  low -= margin;
  high += margin;
  // Edges or limits near the range of a double can overflow the difference; no position can be
  // computed then, so the chart says it has no data.
  if (!std::isfinite(high - low)) {
    canvas.Axes();
    canvas.NoData(locale.no_data);
    return canvas.Close();
  }
  const auto x_of = [&](double value) { return kLeft + (value - low) / (high - low) * kPlotWidth; };
  // A bar for values all alike is a fiftieth of the axis wide, 13 on the page, and starts half of
  // that to the left so that the value is in its middle.
  const double bar_first_edge = alike ? first_edge - (high - low) / 100 : first_edge;
  if (alike) width = (high - low) / 50;

  const double top = CountAxis(canvas, largest, locale);
  const double step = NiceStep(high - low, 8);
  const int decimals = DecimalsOf(step);
  // Starts at the first multiple of the step inside the axis: from 94.5 with a step of 2 that is
  // 96.
  for (double tick = std::ceil(low / step) * step; tick <= high; tick += step) {
    canvas.Line(x_of(tick), kBottom, x_of(tick), kBottom + 5, "axis", kInkColour);
    canvas.Text(x_of(tick), kBottom + 18, locale.number(tick, decimals),
                {.anchor = "middle", .cls = "tick"});
  }
  canvas.Axes();
  // The limits are still drawn below when there are no bars.
  if (!bars) canvas.NoData(locale.no_data);
  for (size_t i = 0; bars && i < counts.size(); ++i) {
    const double from = bar_first_edge + width * static_cast<double>(i);
    const double height = static_cast<double>(counts[i]) / top * kPlotHeight;
    // One decimal more than the ticks, as bin edges may fall between them.
    const std::string tip = locale.number(from, decimals + 1) + " – " +
                            locale.number(from + width, decimals + 1) + ": " +
                            locale.number(static_cast<double>(counts[i]), 0);
    canvas.Rect({x_of(from), kBottom - height, x_of(from + width) - x_of(from), height}, "bin",
                kBinColour, tip);
  }
  // Drawn after the bars so that the dashed lines stay visible over them.
  for (const auto& [value, is_high] : limits) {
    const std::string& name = is_high ? histogram.high_limit_name : histogram.low_limit_name;
    canvas.Line(x_of(value), kTop, x_of(value), kBottom, is_high ? "limit high" : "limit low",
                kLimitColour, 2, true);
    // The low limit's name ends at its line and the high one's starts there, so with the low limit
    // on the left the two names do not run into each other.
    canvas.Text(x_of(value), kTop - 4, name + " " + locale.number(value, DecimalsOfValue(value)),
                {.anchor = is_high ? "start" : "end", .colour = kLimitColour, .cls = "limit-name"});
  }
  // Turned to read upward, about its middle, to the left of the count axis's numbers.
  canvas.Text(kLeft - 50, kTop + kPlotHeight / 2, histogram.count_name,
              {.anchor = "middle", .rotate = -90, .cls = "axis-name"});
  return canvas.Close();
}

}  // namespace volmar::records
