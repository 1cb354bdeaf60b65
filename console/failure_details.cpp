#include "failure_details.h"

#include <QFile>
#include <system_error>

namespace volmar {
namespace {

QString SystemText(int system_error) {
  if (system_error == 0) return QStringLiteral("unknown");
  return QString::fromStdString(std::generic_category().message(system_error));
}

}  // namespace

QString FileFailureDetails(const std::string& path, int system_error) {
  return QStringLiteral("File: %1\nReason: %2")
      .arg(QFile::decodeName(path.c_str()), SystemText(system_error));
}

}  // namespace volmar
