#include "cli/unknown_subcommand.h"
#include "cli/messages.h"

#include <algorithm>
#include <cstddef>

namespace volmar::cli {

namespace {

// Typing slips beyond this many are taken for another word, not a typo.
constexpr std::size_t kMaxSlips = 2;

// How many keys were inserted, dropped, replaced or swapped with their
// neighbour to turn `a` into `b` (the optimal string alignment distance).
std::size_t Slips(std::string_view a, std::string_view b) {
  const std::size_t width = b.size() + 1;
  std::vector<std::size_t> d((a.size() + 1) * width);
  const auto at = [&d, width](std::size_t i, std::size_t j) -> std::size_t& {
    return d[i * width + j];
  };
  for (std::size_t i = 0; i <= a.size(); ++i) at(i, 0) = i;
  for (std::size_t j = 0; j <= b.size(); ++j) at(0, j) = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t replaced = a[i - 1] == b[j - 1] ? 0 : 1;
      at(i, j) = std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + replaced});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        at(i, j) = std::min(at(i, j), at(i - 2, j - 2) + 1);
      }
    }
  }
  return at(a.size(), b.size());
}

}  // namespace

std::string UnknownSubcommandText(std::string_view typed,
                                  const std::vector<std::string>& subcommands) {
  std::string text = Fill(_("unknown subcommand %1"), {typed}) + '\n';

  // The first of the nearest, so that a tie goes to the one listed first.
  const std::string* meant = nullptr;
  std::size_t fewest = kMaxSlips + 1;
  for (const std::string& name : subcommands) {
    // Lengths that differ by more than the slips allowed need more of them.
    const std::size_t longer = std::max(typed.size(), name.size());
    const std::size_t shorter = std::min(typed.size(), name.size());
    if (longer - shorter > kMaxSlips) continue;
    const std::size_t slips = Slips(typed, name);
    if (slips < fewest) {
      fewest = slips;
      meant = &name;
    }
  }
  if (meant != nullptr) text += Fill(_("Did you mean %1?"), {*meant}) + '\n';

  std::string names;
  for (std::size_t i = 0; i < subcommands.size(); ++i) {
    names += (i == 0 ? "" : ", ") + subcommands[i];
  }
  return text + Fill(_("Subcommands: %1"), {names}) + '\n';
}

}  // namespace volmar::cli
