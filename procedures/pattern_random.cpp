#include "procedures/pattern_random.h"

namespace volmar {

uint32_t PatternRandom::operator()(uint32_t range) {
  state_ = state_ * 134775813u + 1u;  // modulo 2^32 by unsigned wrap-around
  // The high half of the 64-bit product scales the state into 0..range-1.
  const uint64_t product = static_cast<uint64_t>(state_) * range;
  return static_cast<uint32_t>(product >> 32);
}

}  // namespace volmar
