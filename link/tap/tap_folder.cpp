/*
 * Finds or makes the folder the tap's sockets live in, and converts between a line's stem and its
 * socket file name. TapFolder feeds the environment and the effective user to TapFolderFor, which
 * picks the path and leaves making and checking it to OwnFolder.
 */
#include "link/tap/tap_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace volmar::tap {
namespace {

constexpr const char* kSuffix = ".sock";

// Makes `path` a 0700 folder of `uid`'s, or tells why it is none.
FolderResult OwnFolder(const std::string& path, uid_t uid) {
  // A folder that exists already is no failure, but it has to pass the checks below like a new
  // one.
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    return {path, path + ": " + std::strerror(errno)};
  }
  struct stat info {};
  // lstat() does not follow a link, so a link to a folder fails the S_ISDIR test.
  if (::lstat(path.c_str(), &info) != 0) return {path, path + ": " + std::strerror(errno)};
  if (!S_ISDIR(info.st_mode)) return {path, path + ": not a folder"};
  if (info.st_uid != uid) return {path, path + ": belongs to another user"};
  if ((info.st_mode & 0077) != 0) return {path, path + ": others may enter it"};
  return {path, {}};
}

}  // namespace

FolderResult TapFolderFor(const char* runtime_dir, uid_t uid, const std::string& tmp) {
  if (runtime_dir != nullptr && runtime_dir[0] != '\0') {
    return OwnFolder(std::string(runtime_dir) + "/volmar50", uid);
  }
  return OwnFolder(tmp + "/volmar50-" + std::to_string(uid), uid);
}

FolderResult TapFolder() {
  return TapFolderFor(std::getenv("XDG_RUNTIME_DIR"), ::geteuid());
}

std::string SocketName(const std::string& stem) {
  return stem + kSuffix;
}

std::optional<std::string> StemOf(const std::string& file_name) {
  const size_t suffix = std::strlen(kSuffix);
  // With `<=` the bare name ".sock" is refused, so a stem is never empty.
  if (file_name.size() <= suffix ||
      file_name.compare(file_name.size() - suffix, suffix, kSuffix) != 0)
    return std::nullopt;
  std::string stem = file_name.substr(0, file_name.size() - suffix);
  for (const char c : stem) {
    const bool safe = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    if (!safe) return std::nullopt;
  }
  return stem;
}

}  // namespace volmar::tap
