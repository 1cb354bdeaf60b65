// A link to one simulated terminal at address 1 (57600 baud, virtual time),
// a scripted operator, and a scratch folder for the files a test chooses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/bytes.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/scripted_operator.h"
#include "tests/support/sim_fixture.h"

namespace volmar::testing {

class ProcedureFixture : public SimFixture {
 protected:
  ProcedureFixture() { terminal.SetLively(false, clock.NowUs()); }

  // Writes `bytes` into a new file of the scratch folder; returns its path.
  std::string MakeFile(const std::string& name, const Bytes& bytes) {
    return scratch_.MakeFile(name, bytes);
  }
  std::string ScratchPath(const std::string& name) const { return scratch_.Path(name); }

  // The payloads of every request the terminals heard, in order.
  std::vector<Bytes> Payloads() const {
    std::vector<Bytes> all;
    for (const auto& request : line.Requests()) all.push_back(request.payload);
    return all;
  }
  // The payloads whose command byte is `command`.
  std::vector<Bytes> PayloadsOf(uint8_t command) const {
    std::vector<Bytes> some;
    for (const auto& request : line.Requests())
      if (!request.payload.empty() && request.payload[0] == command)
        some.push_back(request.payload);
    return some;
  }

  ScriptedOperator op;

 private:
  ScratchFolder scratch_;
};

// Bytes 0, 1, 2, ... of a file of `size` bytes, repeating every 251 so that
// neighbouring blocks differ.
inline Bytes Counting(size_t size, uint8_t offset = 0) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i % 251 + offset);
  return bytes;
}

}  // namespace volmar::testing
