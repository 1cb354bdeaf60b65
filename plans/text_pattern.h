// A regular expression from a plan file, which no one has checked: RE2 runs
// in time linear in the text and without recursion, so no pattern can hang
// the console or blow its stack, and its memory is bounded.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace re2 {
class RE2;
}

namespace volmar::plans {

class TextPattern {
 public:
  // Longer patterns are refused outright.
  static constexpr size_t kMaxLength = 1024;

  // The compiled pattern, or why `pattern` is refused (RE2's own words).
  static std::variant<TextPattern, std::string> Compile(std::string_view pattern);

  // Whether the whole of `text` matches.
  bool Matches(std::string_view text) const;
  const std::string& pattern() const { return pattern_; }

 private:
  TextPattern(std::string pattern, std::shared_ptr<const re2::RE2> compiled)
      : pattern_(std::move(pattern)), compiled_(std::move(compiled)) {}

  std::string pattern_;
  std::shared_ptr<const re2::RE2> compiled_;
};

}  // namespace volmar::plans
