#include "procedures/data_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace volmar {

std::optional<DataFileRead> ReadDataFile(const std::string& path, uint8_t* buffer, size_t limit,
                                         int* system_error) {
  const auto fail = [system_error](int error) -> std::optional<DataFileRead> {
    if (system_error) *system_error = error;
    return std::nullopt;
  };
  // Non-blocking, so that a FIFO or a device chosen by mistake cannot hold the
  // window; on a regular file the flag changes nothing.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail(errno);
  struct stat info {};
  // A directory opens for reading but holds no data.
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    const int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
    ::close(fd);
    return fail(error);
  }
  DataFileRead read;
  read.whole_size = S_ISREG(info.st_mode) ? static_cast<uint64_t>(info.st_size) : 0;
  // A read error ends the file early: its size is what was read until then.
  while (read.size < limit) {
    const ssize_t got = ::read(fd, buffer + read.size, limit - read.size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    read.size += static_cast<size_t>(got);
  }
  ::close(fd);
  return read;
}

std::variant<DataFileRead, ProcedureResult> LoadChosenFile(Operator& op, FileDialog dialog,
                                                           uint8_t* buffer, size_t limit) {
  const std::string path = op.ChooseFile(dialog);
  if (path.empty()) return ProcedureResult{ProcedureOutcome::NoFile, {}};
  int system_error = 0;
  const std::optional<DataFileRead> read = ReadDataFile(path, buffer, limit, &system_error);
  if (read) return *read;
  // Shown with its details, not through EndWith.
  op.ShowFileError(kFileErrorText, path, system_error);
  return ProcedureResult{ProcedureOutcome::FileError, kFileErrorText};
}

}  // namespace volmar
