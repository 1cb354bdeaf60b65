/*
 * Picks a folder that exists, testing for an empty path first because QDir reads one as the
 * current directory.
 */
#include "console/documents_folder.h"

#include <QDir>
#include <QStandardPaths>

namespace volmar {

QString DocumentsFolder() {
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return !documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath();
}

}  // namespace volmar
