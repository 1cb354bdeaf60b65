// Where a running console's line tap listens: a folder of the user's own,
// `$XDG_RUNTIME_DIR/volmar50`, or `/tmp/volmar50-UID` where no runtime folder
// is set. The folder is made 0700 and must stay the user's own: one that
// belongs to another user, is a link, or may be entered by others is refused
// rather than repaired, since a socket in it could be swapped for another's.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace volmar::tap {

struct FolderResult {
  std::string path;
  std::string error;  // why it cannot be used; empty when it can

  bool ok() const { return error.empty(); }
};

// The folder for `runtime_dir` (the value of XDG_RUNTIME_DIR, nullptr or
// empty when unset) and the user `uid`, made when it is missing. `tmp`
// stands for /tmp in tests.
FolderResult TapFolderFor(const char* runtime_dir, uid_t uid, const std::string& tmp = "/tmp");

// The folder of this process's user and environment.
FolderResult TapFolder();

// The socket's name in its folder for a served line named `stem`
// ("window-1234"): "window-1234.sock".
std::string SocketName(const std::string& stem);
// The stem of a socket's file name, when it is one of ours and a safe name:
// lower-case letters, digits and '-' only.
std::optional<std::string> StemOf(const std::string& file_name);

}  // namespace volmar::tap
