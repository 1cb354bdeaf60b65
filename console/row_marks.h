// How a row that matters stands out in the console's tables (the line
// monitor, the Records window): a tint laid over the style's own background,
// so that the style's text stays legible on light and dark themes, and an
// icon, so that colour is never the only sign beside the row's word.
#pragma once

#include <QBrush>
#include <QIcon>

namespace volmar {

// Running: under way, its outcome still to come.
enum class RowMood { Bad, Doubtful, Good, Running };

QBrush MoodTint(RowMood mood);
QIcon MoodIcon(RowMood mood);

}  // namespace volmar
