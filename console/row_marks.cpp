/*
 * Turns a RowMood into a row's tint and icon, by two switches over the same four moods. A mood
 * added to the enum needs a case in both, or it ends in an empty brush and a null icon.
 */
#include "console/row_marks.h"

#include <QApplication>
#include <QColor>
#include <QStyle>

namespace volmar {

QBrush MoodTint(RowMood mood) {
  // Of 255, so a little over a quarter opaque.
  constexpr int kAlpha = 70;
  switch (mood) {
    case RowMood::Bad:
      return QColor(230, 40, 40, kAlpha);
    case RowMood::Doubtful:
      return QColor(240, 160, 0, kAlpha);
    case RowMood::Good:
      return QColor(40, 180, 60, kAlpha);
    case RowMood::Running:
      return QColor(40, 120, 230, kAlpha);
  }
  return {};
}

QIcon MoodIcon(RowMood mood) {
  QStyle* style = QApplication::style();
  switch (mood) {
    case RowMood::Bad:
      return style->standardIcon(QStyle::SP_MessageBoxCritical);
    case RowMood::Doubtful:
      return style->standardIcon(QStyle::SP_MessageBoxWarning);
    case RowMood::Good:
      return style->standardIcon(QStyle::SP_DialogApplyButton);
    case RowMood::Running:
      return style->standardIcon(QStyle::SP_MediaPlay);
  }
  return {};
}

}  // namespace volmar
