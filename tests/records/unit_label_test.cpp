// Unit labels: which byte strings name a unit, and how any stored text is
// shown: valid UTF-8 without controls, from which the bytes can be read back.
#include "records/unit_label.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace volmar::records {
namespace {

// Runs a single table of byte strings through CheckUnitLabel and ShownText, each row giving the
// expected fault and shown form. The shown form is then fed back in: it must itself be a label
// without fault, and Unescaped must turn it into the original bytes. A backslash is shown doubled
// and a refused byte as \x with two hex digits, which keeps the two apart.
constexpr auto kNotUtf8 = UnitLabelFault::NotUtf8;
constexpr auto kControl = UnitLabelFault::ControlCharacter;

struct LabelCase {
  const char* name;
  std::string bytes;
  // Empty for a valid label, which an empty string also is.
  std::optional<UnitLabelFault> fault;
  std::string shown;
};

// The stored bytes again, from their shown form.
std::string Unescaped(const std::string& shown) {
  std::string bytes;
  for (size_t i = 0; i < shown.size(); ++i) {
    if (shown[i] != '\\') {
      // Multi-byte characters pass through here one byte at a time.
      bytes += shown[i];
    } else if (shown.at(i + 1) == '\\') {
      bytes += '\\';
      // The loop adds one more, so both backslashes are passed.
      i += 1;
    } else {
      EXPECT_EQ(shown.at(i + 1), 'x') << shown;
      // For \xFF the two digits after the x give 255, stored as one byte; the step of 3 plus the
      // loop's own passes all four characters.
      bytes += static_cast<char>(std::stoi(shown.substr(i + 2, 2), nullptr, 16));
      i += 3;
    }
  }
  return bytes;
}

TEST(UnitLabelTest, PrintableUtf8IsALabelAndEveryOtherByteIsShownEscaped) {
  using namespace std::string_literals;
  // Some literals are split because a hex escape takes in every hex digit that follows: \xA0
  // directly before B would be read as one number. The NUL case needs the s suffix, as a plain
  // literal would end at the NUL.
  const LabelCase cases[] = {
      {"ASCII", "JIG-7", std::nullopt, "JIG-7"},
      {"empty", "", std::nullopt, ""},
      {"Turkish", "\xC3\x87\xC4\x9E\xC4\xB0\xC4\xB1\xC5\x9F", std::nullopt,
       "\xC3\x87\xC4\x9E\xC4\xB0\xC4\xB1\xC5\x9F"},
      {"CJK", "\xE6\xA9\x9F\xE5\x8F\xB0", std::nullopt, "\xE6\xA9\x9F\xE5\x8F\xB0"},
      {"combining mark", "e\xCC\x81", std::nullopt, "e\xCC\x81"},
      {"four bytes", "\xF0\x9F\x98\x80", std::nullopt, "\xF0\x9F\x98\x80"},
      {"U+10FFFF", "\xF4\x8F\xBF\xBF", std::nullopt, "\xF4\x8F\xBF\xBF"},
      {"no-break space after C1",
       "A\xC2\xA0"
       "B",
       std::nullopt,
       "A\xC2\xA0"
       "B"},
      {"space", "A B", std::nullopt, "A B"},
      {"backslash", "A\\x41", std::nullopt, "A\\\\x41"},
      // Not UTF-8.
      {"stray byte", "JIG\xFF", kNotUtf8, "JIG\\xFF"},
      {"lone continuation",
       "\x80"
       "A",
       kNotUtf8, "\\x80A"},
      {"cut short at the end", "A\xE6\xA9", kNotUtf8, "A\\xE6\\xA9"},
      {"cut short inside",
       "\xE6\xA9"
       "A",
       kNotUtf8, "\\xE6\\xA9A"},
      {"overlong NUL", "\xC0\x80", kNotUtf8, "\\xC0\\x80"},
      {"overlong three bytes", "\xE0\x80\xAF", kNotUtf8, "\\xE0\\x80\\xAF"},
      {"overlong four bytes", "\xF0\x80\x80\xAF", kNotUtf8, "\\xF0\\x80\\x80\\xAF"},
      {"surrogate", "\xED\xA0\x80", kNotUtf8, "\\xED\\xA0\\x80"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", kNotUtf8, "\\xF4\\x90\\x80\\x80"},
      {"five bytes", "\xF8\x88\x80\x80\x80", kNotUtf8, "\\xF8\\x88\\x80\\x80\\x80"},
      // Control characters.
      {"NUL", "A\0B"s, kControl, "A\\x00B"},
      {"ESC", "JIG\x1B[2J", kControl, "JIG\\x1B[2J"},
      {"CR", "A\rB", kControl, "A\\x0DB"},
      {"LF", "A\nB", kControl, "A\\x0AB"},
      {"TAB", "A\tB", kControl, "A\\x09B"},
      {"DEL", "A\x7F", kControl, "A\\x7F"},
      {"C1 NEL", "A\xC2\x85", kControl, "A\\xC2\\x85"},
      {"C1 CSI",
       "\xC2\x9B"
       "2J",
       kControl, "\\xC2\\x9B2J"},
      {"last C1", "\xC2\x9F", kControl, "\\xC2\\x9F"},
      // The first fault found is the one told.
      {"control before a stray byte", "\x1B\xFF", kControl, "\\x1B\\xFF"},
  };
  for (const LabelCase& c : cases) {
    EXPECT_EQ(CheckUnitLabel(c.bytes), c.fault) << c.name;
    const std::string shown = ShownText(c.bytes);
    EXPECT_EQ(shown, c.shown) << c.name;
    // Holds for faulty input too, because escapes are made of printable ASCII alone.
    EXPECT_EQ(CheckUnitLabel(shown), std::nullopt) << c.name;
    EXPECT_EQ(Unescaped(shown), c.bytes) << c.name;
  }
}

}  // namespace
}  // namespace volmar::records
