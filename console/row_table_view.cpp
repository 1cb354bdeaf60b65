/*
 * Sizes rows and columns from the view's own font, once at creation, so they fit the font in force
 * when the table is made.
 */
#include "console/row_table_view.h"

#include <QHeaderView>
#include <QTableView>

namespace volmar {

QTableView* NewRowTableView(QAbstractItemModel* model, std::initializer_list<int> widths,
                            QWidget* parent) {
  auto* view = new QTableView(parent);
  view->setModel(model);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setWordWrap(false);
  view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 4);
  view->verticalHeader()->hide();
  QHeaderView* header = view->horizontalHeader();
  header->setSectionResizeMode(QHeaderView::Interactive);
  header->setStretchLastSection(true);
  const int digit = view->fontMetrics().horizontalAdvance(QLatin1Char('0'));
  int column = 0;
  // The model is already set, since sections exist only for its columns. With a digit 7 pixels
  // wide, widths {6, 10} give 42 and 70.
  for (const int width : widths) header->resizeSection(column++, width * digit);
  return view;
}

}  // namespace volmar
