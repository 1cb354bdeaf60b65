// What a service procedure needs of the window: the address, message boxes,
// file dialogs, the progress bar and the few fields it writes. The window
// implements it; tests script it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "link/link.h"
#include "link/protocol/byte_text.h"

namespace volmar {

enum class FileDialog {
  Firmware,  // OpenDialog1, "*.qtn"
  DataFile,  // OpenDialog2, "*.prn" then "*.msj"
};

class Operator {
 public:
  virtual ~Operator() = default;
  // The low byte of the window's address field, read afresh for every request.
  virtual uint8_t Address() = 0;
  // The EEPROM start address of the window (badres, 0..65535).
  virtual uint16_t EepromAddress() = 0;
  // A modal message box with one button (UTF-8 text); returns when it is closed.
  virtual void ShowMessage(std::string_view text) = 0;
  // The message box of a file that cannot be read ("Dosya Hata!"), with the
  // file's path and the system's error number behind it for the details.
  virtual void ShowFileError(std::string_view text, const std::string& /*path*/,
                             int /*system_error*/) {
    ShowMessage(text);
  }
  // Shows the dialog with its file name cleared; the chosen path, or empty
  // when the operator cancelled.
  virtual std::string ChooseFile(FileDialog dialog) = 0;
  // The bytes of the chosen file that the procedure's requests carry, as
  // they go out, and the file's own size: told once, right before the first
  // of them is sent. The span lives only for the call.
  virtual void SendingFile(std::span<const uint8_t> /*sent*/, uint64_t /*whole_size*/) {}
  virtual void SetProgress(int percent) = 0;
  // The nvram field shows `text` up to its first zero byte.
  virtual void ShowNvramText(const ByteText<16>& text) = 0;
  // The keypad test tells the window while it waits for a key, and asks
  // whether the operator has abandoned it.
  virtual void WaitingForKey(bool waiting) = 0;
  virtual bool AbandonRequested() = 0;

  // Asked between exchanges: a procedure that is told to stop ends there,
  // silently, with the exchange in flight finished. The window never asks a
  // procedure to stop; a run from a script does on Ctrl+C.
  virtual bool StopRequested() { return false; }
  // A long transfer has `done` of its `total` blocks through. The window's
  // progress bar takes the percentage alone.
  virtual void ShowBlocks(size_t /*done*/, size_t /*total*/) {}
  // The monitoring cycle's counters, as they go to the terminal's display.
  virtual void ShowLinkCounters(const LinkCounters& /*counters*/) {}
};

}  // namespace volmar
