// A file written whole or not at all: through a file beside it that is
// renamed into place, so that a reader never sees half of it.
#pragma once

#include <string>
#include <string_view>

namespace volmar::cli {

// 0, or the system's error number when `path` could not be written; a
// file already at `path` stays as it was then.
int WriteWholeFile(const std::string& path, std::string_view text);

}  // namespace volmar::cli
