#include "console/station/tile_grid.h"

#include <algorithm>

namespace volmar {

TileGrid GridFor(int tiles, QSize area) {
  tiles = std::max(tiles, 1);
  const int width = std::max(area.width(), 1);
  const int height = std::max(area.height(), 1);
  TileGrid best;
  // The scale at which a tile of the best shape fits its cell; of two grids
  // that fit equally, the one with fewer empty cells.
  double best_scale = -1;
  int best_empty = 0;
  for (int columns = 1; columns <= tiles; ++columns) {
    const int rows = (tiles + columns - 1) / columns;
    const double scale = std::min(static_cast<double>(width) / columns / kTileAspectWidth,
                                  static_cast<double>(height) / rows / kTileAspectHeight);
    const int empty = columns * rows - tiles;
    if (scale > best_scale || (scale == best_scale && empty < best_empty)) {
      best = {columns, rows};
      best_scale = scale;
      best_empty = empty;
    }
  }
  return best;
}

}  // namespace volmar
