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
// The cells of a window of the raster's own at most.
inline constexpr std::size_t najwiecej_komorek_okna = std::size_t{4096} * 4096;

// How the raster of C x R cells is streamed, its band pasmo; nothing where
// it is read whole. The grid's step is the memory guard's for the whole
// raster, or coarser where that grid would be larger than
// najwiecej_siatki_strumienia, rounded up to a power of two; the coarse
// step a power of two.
std::optional<plan_strumienia> zaplanuj_strumien(GDALRasterBandH pasmo, int C, int R);

// One block's or window's cells as read: w x h heights row after row, each
// point without data taking the stream's floor, and where each has none (1).
struct komorki_bloku {
    // The first cell (a block's of the grid's, a window's of the raster's)
    // and the size.
    std::size_t x0 = 0, y0 = 0, w = 0, h = 0;
    std::vector<std::int32_t> wysokosci;
    std::vector<std::uint8_t> braki;
};

class strumien_rastra {
public:
    strumien_rastra(otwarty_raster raster, std::string nazwa, const plan_strumienia& plan, std::int32_t wypelnienie);

    const plan_strumienia& plan() const { return plan_; }
    std::size_t blokow() const { return kolumn_blokow_ * wierszy_blokow_; }
    const std::string& nazwa() const { return nazwa_; }
    // The raster's own cells each way.
    int kolumn_rastra() const { return C_; }
    int wierszy_rastra() const { return R_; }

    // Block nr (row after row of blocks) read into b. Raises blad_mapy
    // where the file fails there, naming the tile in a mosaic.
    void czytaj(std::uint32_t nr, komorki_bloku& b);
    // Window o of the raster's own cells read into b, as a block is.
    // Raises kod_blad_odczytu where o is empty, not wholly inside the
    // raster or of more than najwiecej_komorek_okna cells.
    void czytaj_okno(const obiekty::okno_rastra& o, komorki_bloku& b);

private:
    // b.w x b.h cells into b, cell (c, r) the raster's (x0 + c f, y0 + r f).
    void czytaj_co(std::size_t x0, std::size_t y0, std::size_t f, komorki_bloku& b);

    otwarty_raster raster_;
    std::string nazwa_;
    plan_strumienia plan_;
    std::int32_t wypelnienie_;
    GDALRasterBandH pasmo_ = nullptr;
    int C_ = 0, R_ = 0;
    std::size_t kolumn_blokow_ = 0, wierszy_blokow_ = 0;
    // A strip of the cells read, as zapis_komorek takes them.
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

// Block nr, or window o, of the stream, under the guard's watch as a load is.
void czytaj_blok(strumien_rastra& s, std::uint32_t nr, komorki_bloku& b);
void czytaj_okno(strumien_rastra& s, const obiekty::okno_rastra& o, komorki_bloku& b);

}  // namespace import_rastra
