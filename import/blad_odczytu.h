#pragma once

// Where a raster's read fails, and in a mosaic, which tile fails it.

#include <string>
#include <vector>

#include "otwarcie_rastra.h"

namespace import_rastra {

// Where a read fails: the raster's name, or in a mosaic, that of the tile
// whose own cells there do not read (or which no longer opens). GDAL's read
// of the mosaic fails whichever tile it was; each tile under the cells is
// read again alone to tell.
class blad_odczytu {
public:
    blad_odczytu(const std::vector<kafel_mozaiki>& kafle, const std::string& nazwa, int czynnik, int C, int R)
        : kafle_(kafle), nazwa_(nazwa), czynnik_(czynnik), C_(C), R_(R)
    {
    }

    // The cells x, y, kolumn x wierszy of the band read, whose cell spans
    // czynnik of the raster's.
    [[noreturn]] void zglos(int x, int y, int kolumn, int wierszy) const;

private:
    const std::vector<kafel_mozaiki>& kafle_;
    const std::string& nazwa_;
    int czynnik_, C_, R_;
};

}  // namespace import_rastra
