// A table of many rows for the console's own windows (the line monitor, the
// Records window): whole rows selected, one line each, and every row of one
// height, so that the view never measures its rows one by one.
#pragma once

#include <initializer_list>

class QAbstractItemModel;
class QTableView;
class QWidget;

namespace volmar {

// A view of `model` whose columns start `widths` digits wide; the last one
// stretches.
QTableView* NewRowTableView(QAbstractItemModel* model, std::initializer_list<int> widths,
                            QWidget* parent);

}  // namespace volmar
