// Reads the start of a file the operator chooses into a fixed buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "procedures/operator.h"
#include "procedures/procedure_result.h"

namespace volmar {

inline constexpr const char* kFileErrorText = "Dosya Hata!";

// What was read of a file: its first `size` bytes, of its `whole_size`.
struct DataFileRead {
  size_t size = 0;
  uint64_t whole_size = 0;  // as the file system tells it; 0 for a FIFO or a device
};

// Reads at most `limit` bytes from the start of the file at `path` into
// `buffer`; a short file is no error. Nothing when the file cannot be opened
// or is a directory, with the system's error number in `system_error` when
// given.
std::optional<DataFileRead> ReadDataFile(const std::string& path, uint8_t* buffer, size_t limit,
                                         int* system_error = nullptr);

// Shows `dialog` and reads the chosen file as above, or tells how the
// procedure ends without it: silently when the operator chose no file, after
// "Dosya Hata!" (with the path and the reason) when it cannot be read.
std::variant<DataFileRead, ProcedureResult> LoadChosenFile(Operator& op, FileDialog dialog,
                                                           uint8_t* buffer, size_t limit);

}  // namespace volmar
