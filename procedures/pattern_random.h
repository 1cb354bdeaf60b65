// The console's pattern generator for the memory tests. One instance lives as
// long as the program; it is never seeded, so every program start draws the
// same sequence, shared by the NVRAM and FLASH tests in the order they run.
#pragma once

#include <cstdint>

namespace volmar {

class PatternRandom {
 public:
  // A value from 0 to range-1; advances the state.
  uint32_t operator()(uint32_t range);

 private:
  uint32_t state_ = 0;
};

}  // namespace volmar
