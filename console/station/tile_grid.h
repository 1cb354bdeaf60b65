// How the Station window lays out its tiles: the columns and rows that give
// each tile the most room at the shape a tile reads best in, whatever the
// count (1 to 24 on a 1366 x 768 screen) and the window's size.
#pragma once

#include <QSize>

namespace volmar {

struct TileGrid {
  int columns = 1;
  int rows = 1;
  bool operator==(const TileGrid&) const = default;
};

// A tile reads best about 4 wide to 3 high.
inline constexpr int kTileAspectWidth = 4;
inline constexpr int kTileAspectHeight = 3;

// The grid for `tiles` tiles in `area`; one cell for none.
TileGrid GridFor(int tiles, QSize area);

}  // namespace volmar
