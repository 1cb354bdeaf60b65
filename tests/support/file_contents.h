// What a test compares of files it must leave as they were: a file's bytes
// and the names in a folder.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "records/sent_file.h"

namespace volmar::testing {

inline std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The SHA-256 of the file at `path`, as a plan pins it.
inline std::string FileSha256(const std::string& path) {
  const std::string bytes = FileBytes(path);
  return records::Sha256Hex({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
}

// The names in `folder`, sorted.
inline std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace volmar::testing
