#include "plans/text_pattern.h"

#include <re2/re2.h>

namespace volmar::plans {

namespace {

// Enough for any pattern a test engineer writes; RE2 refuses a pattern
// whose program would need more.
constexpr int64_t kPatternMemory = 1 << 20;

}  // namespace

std::variant<TextPattern, std::string> TextPattern::Compile(std::string_view pattern) {
  if (pattern.size() > kMaxLength) return std::string("the pattern is longer than 1024 bytes");
  RE2::Options options;
  options.set_log_errors(false);
  options.set_max_mem(kPatternMemory);
  options.set_encoding(RE2::Options::EncodingUTF8);
  auto compiled =
      std::make_shared<const RE2>(re2::StringPiece(pattern.data(), pattern.size()), options);
  if (!compiled->ok()) return compiled->error();
  return TextPattern(std::string(pattern), std::move(compiled));
}

bool TextPattern::Matches(std::string_view text) const {
  return RE2::FullMatch(re2::StringPiece(text.data(), text.size()), *compiled_);
}

}  // namespace volmar::plans
