// An operator that answers a procedure from a script and records what the
// procedure showed: message boxes, progress values, the nvram field.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "procedures/operator.h"

namespace volmar::testing {

class ScriptedOperator final : public Operator {
 public:
  uint8_t Address() override {
    if (on_request) on_request();
    return address;
  }
  uint16_t EepromAddress() override { return eeprom_address; }
  void ShowMessage(std::string_view text) override {
    messages.emplace_back(text);
    if (on_message) on_message(messages.back());
  }
  void ShowFileError(std::string_view text, const std::string& path, int system_error) override {
    file_errors.push_back({path, system_error});
    ShowMessage(text);
  }
  // Takes the next answer of the queue; an empty answer (or none left) is a
  // cancelled dialog.
  std::string ChooseFile(FileDialog dialog) override {
    dialogs.push_back(dialog);
    if (files.empty()) return {};
    std::string path = files.front();
    files.pop_front();
    return path;
  }
  void SetProgress(int percent) override { progress.push_back(percent); }
  void ShowNvramText(const ByteText<16>& text) override { nvram_texts.emplace_back(text.Shown()); }
  void WaitingForKey(bool waiting) override {
    waiting_for_key = waiting;
    ++waiting_changes;
  }
  bool AbandonRequested() override {
    ++abandon_checks;
    return abandon && abandon(abandon_checks);
  }
  bool StopRequested() override {
    ++stop_checks;
    return stop && stop(stop_checks);
  }
  void ShowBlocks(size_t done, size_t total) override { blocks.emplace_back(done, total); }

  // Script.
  uint8_t address = 1;
  uint16_t eeprom_address = 0;
  std::deque<std::string> files;
  // Asked between the polls of a key wait with the number of the check.
  std::function<bool(int check)> abandon;
  // Asked between exchanges with the number of the check.
  std::function<bool(int check)> stop;
  // Runs as each request is about to go out (the address is read for it).
  std::function<void()> on_request;
  // Runs while a message box is open, as the window's timers may.
  std::function<void(const std::string& text)> on_message;

  // Record.
  std::vector<std::string> messages;
  // The path and system error behind each file error message.
  struct FileError {
    std::string path;
    int system_error;
    bool operator==(const FileError&) const = default;
  };
  std::vector<FileError> file_errors;
  std::vector<FileDialog> dialogs;
  std::vector<int> progress;
  std::vector<std::string> nvram_texts;
  bool waiting_for_key = false;
  int waiting_changes = 0;
  int abandon_checks = 0;
  int stop_checks = 0;
  // Blocks through, of how many.
  std::vector<std::pair<size_t, size_t>> blocks;
};

}  // namespace volmar::testing
