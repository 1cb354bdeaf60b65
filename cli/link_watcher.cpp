#include "cli/link_watcher.h"

#include <cstring>

#include "link/protocol/status_text.h"

namespace volmar::cli {

void LinkWatcher::StatusChanged(const char* text) {
  status_ = text;
  if (std::strcmp(text, kLinkFailureText) == 0) ++failed_exchanges_;
}

}  // namespace volmar::cli
