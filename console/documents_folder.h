// Where the console's file dialogs for saving open: the user's documents
// folder, or the home folder when there is none.
#pragma once

#include <QString>

namespace volmar {

QString DocumentsFolder();

}  // namespace volmar
