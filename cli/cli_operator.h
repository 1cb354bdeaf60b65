// The operator of a scripted run: the address and file come from the command
// line, message boxes and key prompts go to stderr, progress to the meter,
// and Ctrl+C asks the procedure to stop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>

#include "cli/progress_meter.h"
#include "procedures/operator.h"

namespace volmar::cli {

class CliOperator final : public Operator {
 public:
  // `notes` takes the messages and prompts as they come; nullptr for none.
  CliOperator(std::ostream* notes, ProgressMeter& progress) : notes_(notes), progress_(progress) {}

  // A step on the terminal at `address` begins, with its file and EEPROM address.
  void StartStep(uint8_t address, std::string file, uint16_t eeprom_address);

  uint8_t Address() override { return address_; }
  uint16_t EepromAddress() override { return eeprom_address_; }
  void ShowMessage(std::string_view text) override;
  std::string ChooseFile(FileDialog dialog) override;
  void SetProgress(int /*percent*/) override {}
  void ShowNvramText(const ByteText<16>& /*text*/) override {}
  void WaitingForKey(bool waiting) override;
  bool AbandonRequested() override;
  bool StopRequested() override;
  void ShowBlocks(size_t done, size_t total) override { progress_.Blocks(done, total); }

 private:
  std::ostream* notes_;
  ProgressMeter& progress_;
  uint8_t address_ = 0;
  uint16_t eeprom_address_ = 0;
  std::string file_;
  size_t keys_asked_ = 0;
};

}  // namespace volmar::cli
