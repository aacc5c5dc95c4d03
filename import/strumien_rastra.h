#pragma once

// A raster too large to read at once, streamed: its first picture read at
// a coarse step, the dataset kept open, and then its grid's blocks read as
// the viewer asks for them.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "obiekty.h"
#include "odczyt_rastra.h"
#include "otwarcie_rastra.h"

namespace import_rastra {

// Rasters of more cells than this are streamed.
inline constexpr std::size_t prog_strumienia = std::size_t{4096} * 4096;
// The streamed grid's bytes at most, and its first picture's points along
// the longer side at most.
inline constexpr std::size_t najwiecej_siatki_strumienia = std::size_t{512} << 20;
inline constexpr std::size_t zgrubnych_na_boku = 1024;
inline constexpr int bok_bloku_strumienia = 256;

// How the raster of C x R cells is streamed, its band pasmo; nothing where
// it is read whole. The grid's step is the memory guard's for the whole
// raster, or coarser where that grid would be larger than
// najwiecej_siatki_strumienia; the coarse step a power of two.
std::optional<plan_strumienia> zaplanuj_strumien(GDALRasterBandH pasmo, int C, int R);

// One block's cells as read: w x h heights row after row, each point
// without data taking the stream's floor, and where each has none (1).
struct komorki_bloku {
    std::size_t x0 = 0, y0 = 0, w = 0, h = 0;  // the block's first cell (of the grid's) and size
    std::vector<std::int32_t> wysokosci;
    std::vector<std::uint8_t> braki;
};

class strumien_rastra {
public:
    strumien_rastra(otwarty_raster raster, std::string nazwa, const plan_strumienia& plan, std::int32_t wypelnienie);

    const plan_strumienia& plan() const { return plan_; }
    std::size_t blokow() const { return kolumn_blokow_ * wierszy_blokow_; }

    // Block nr (row after row of blocks) read into b. Raises blad_mapy
    // where the file fails there, naming the tile in a mosaic.
    void czytaj(std::uint32_t nr, komorki_bloku& b);

private:
    otwarty_raster raster_;
    std::string nazwa_;
    plan_strumienia plan_;
    std::int32_t wypelnienie_;
    GDALRasterBandH pasmo_ = nullptr;
    int C_ = 0, R_ = 0;
    std::size_t kolumn_blokow_ = 0, wierszy_blokow_ = 0;
    obiekty::siatka_wysokosci robocza_;
};

// The raster at nazwa (or the tiles nazwy as one) opened: streamed where
// zaplanuj_strumien says so (strumien set, the map its first picture), else
// read whole as czytaj_raster reads it.
struct raster_do_strumienia {
    obiekty::mapa_rastra mapa;
    std::unique_ptr<strumien_rastra> strumien;
};
raster_do_strumienia czytaj_raster_strumieniem(const std::vector<std::string>& nazwy);

// Block nr of the stream, under the guard's watch as a load is.
void czytaj_blok(strumien_rastra& s, std::uint32_t nr, komorki_bloku& b);

}  // namespace import_rastra
