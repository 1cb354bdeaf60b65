/*
 * Writes text to a ".partial" file beside the target and renames it over the target once it is
 * complete.
 */
#include "cli/whole_file.h"

#include <cerrno>
#include <cstdio>

namespace volmar::cli {

int WriteWholeFile(const std::string& path, std::string_view text) {
  const std::string partial = path + ".partial";
  std::FILE* file = std::fopen(partial.c_str(), "wb");
  if (file == nullptr) return errno;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  const int write_error = written ? 0 : errno;
  // fclose flushes what fwrite only buffered, so its failure counts as a failed write. It runs
  // first in the condition so that the file is closed even after a short write.
  if (std::fclose(file) != 0 || !written) {
    const int error = write_error != 0 ? write_error : errno;
    std::remove(partial.c_str());
    return error != 0 ? error : EIO;
  }
  if (std::rename(partial.c_str(), path.c_str()) != 0) {
    const int error = errno;
    std::remove(partial.c_str());
    return error;
  }
  return 0;
}

}  // namespace volmar::cli
