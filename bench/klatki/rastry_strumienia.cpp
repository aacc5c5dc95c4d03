// The streamed table's rasters: written once into the cache folder, each
// with a marker beside it that says it is whole (the generator's version,
// its bytes on the disk, how long it took), and taken from there again.

#include "rastry_strumienia.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <gdal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "../rastry_lawki.h"

namespace fs = std::filesystem;

namespace lawka_klatek {

using namespace lawka;

namespace {

// Changed with anything that changes what is written: older files are
// written again.
constexpr int wersja_rastrow = 1;
constexpr int bok_bloku = 256;
// The big rasters' terrain: waves eight times longer than the benchmark
// maps', no roughness, so that it compresses as real terrain does.
constexpr double rozciagniecie = 8.0;
constexpr std::int16_t brak_danych = -32768;

[[noreturn]] void blad_gdal(const std::string& co)
{
    std::fprintf(stderr, "%s: %s\n", co.c_str(), CPLGetLastErrorMsg());
    std::exit(1);
}

double bajty_pod(const fs::path& p)
{
    if (!fs::is_directory(p))
        return static_cast<double>(fs::file_size(p));
    double suma = 0;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(p))
        if (e.is_regular_file())
            suma += static_cast<double>(e.file_size());
    return suma;
}

// The marker's line: the version, the bytes and the seconds.
struct znacznik {
    int wersja = 0;
    double bajtow = -1, sekundy = 0;
};

znacznik czytaj_znacznik(const fs::path& p)
{
    znacznik z;
    std::ifstream f(p);
    f >> z.wersja >> z.bajtow >> z.sekundy;
    return f ? z : znacznik{};
}

// A rectangle of cells: columns [k0, k1), rows [w0, w1).
struct prostokat {
    int k0, k1, w0, w1;
};

// An Int16 GeoTIFF tiled in 256², DEFLATE with the horizontal predictor,
// compressed on every core, BigTIFF.
GDALDatasetH utworz_tiff(const std::string& sciezka, int bok, bool rzadki)
{
    const char* opcje[] = {"TILED=YES",   "BLOCKXSIZE=256",       "BLOCKYSIZE=256", "COMPRESS=DEFLATE",
                           "PREDICTOR=2", "NUM_THREADS=ALL_CPUS", "BIGTIFF=YES",    rzadki ? "SPARSE_OK=TRUE" : nullptr,
                           nullptr};
    GDALDatasetH z =
        GDALCreate(GDALGetDriverByName("GTiff"), sciezka.c_str(), bok, bok, 1, GDT_Int16, const_cast<char**>(opcje));
    if (!z)
        blad_gdal("cannot create " + sciezka);
    double gt[6] = {500000.0, 30.0, 0.0, 5600000.0, 0.0, -30.0};
    if (GDALSetGeoTransform(z, gt) != CE_None)
        blad_gdal(sciezka);
    if (rzadki && GDALSetRasterNoDataValue(GDALGetRasterBand(z, 1), brak_danych) != CE_None)
        blad_gdal(sciezka);
    return z;
}

// The gentle terrain written into the rectangles (apart from each other),
// a row of blocks at a time, so that whole blocks leave the cache in order.
void zapisz_prostokaty(GDALDatasetH z, int bok, const std::vector<prostokat>& prostokaty)
{
    const teren t(bok, rozciagniecie, false);
    std::vector<std::int16_t> bufor;
    for (int w0 = 0; w0 < bok; w0 += bok_bloku) {
        const int w1 = std::min(bok, w0 + bok_bloku);
        for (const prostokat& p : prostokaty) {
            const int od = std::max(w0, p.w0), d = std::min(w1, p.w1);
            if (od >= d)
                continue;
            const int szer = p.k1 - p.k0, wys = d - od;
            bufor.resize(static_cast<std::size_t>(szer) * static_cast<std::size_t>(wys));
            std::size_t i = 0;
            for (int r = od; r < d; ++r)
                for (int c = p.k0; c < p.k1; ++c)
                    bufor[i++] = static_cast<std::int16_t>(t(c + 1, r + 1));
            if (GDALRasterIO(GDALGetRasterBand(z, 1), GF_Write, p.k0, od, szer, wys, bufor.data(), szer, wys, GDT_Int16,
                             0, 0) != CE_None)
                blad_gdal("writing the raster");
        }
    }
}

void zamknij(GDALDatasetH z, const std::string& sciezka)
{
    CPLErrorReset();
    GDALClose(z);
    if (CPLGetLastErrorType() == CE_Failure)
        blad_gdal("closing " + sciezka);
}

// Overviews of 2 to 128 inside the file, built by GDAL, nearest cell; a
// sparse file's left sparse where they hold nothing.
void dodaj_przeglady(const std::string& sciezka)
{
    const char* otwarcie[] = {"NUM_THREADS=ALL_CPUS", nullptr};
    GDALDatasetH z = GDALOpenEx(sciezka.c_str(), GDAL_OF_RASTER | GDAL_OF_UPDATE, nullptr, otwarcie, nullptr);
    if (!z)
        blad_gdal("cannot open " + sciezka);
    CPLSetConfigOption("COMPRESS_OVERVIEW", "DEFLATE");
    CPLSetConfigOption("PREDICTOR_OVERVIEW", "2");
    CPLSetConfigOption("GDAL_NUM_THREADS", "ALL_CPUS");
    CPLSetConfigOption("SPARSE_OK_OVERVIEW", "ON");
    int czynniki[] = {2, 4, 8, 16, 32, 64, 128};
    if (GDALBuildOverviews(z, "NEAREST", 7, czynniki, 0, nullptr, nullptr, nullptr) != CE_None)
        blad_gdal("overviews of " + sciezka);
    zamknij(z, sciezka);
}

// 40000², its overviews inside.
void zapisz_z_przegladami(const std::string& sciezka, int bok)
{
    GDALDatasetH z = utworz_tiff(sciezka, bok, false);
    zapisz_prostokaty(z, bok, {{0, bok, 0, bok}});
    zamknij(z, sciezka);
    dodaj_przeglady(sciezka);
}

// 100000², sparse: a cross 8192 wide through the middle and a 4096² patch
// in each corner hold cells; every other block is never written and reads
// as nodata.
void zapisz_rzadki(const std::string& sciezka, int bok)
{
    const int s0 = (bok / 2 - 4096) / bok_bloku * bok_bloku, s1 = s0 + 8192, r = 4096, k = bok - r;
    GDALDatasetH z = utworz_tiff(sciezka, bok, true);
    zapisz_prostokaty(z, bok,
                      {{0, bok, s0, s1},
                       {s0, s1, 0, s0},
                       {s0, s1, s1, bok},
                       {0, r, 0, r},
                       {k, bok, 0, r},
                       {0, r, k, bok},
                       {k, bok, k, bok}});
    zamknij(z, sciezka);
}

}  // namespace

std::string folder_rastrow_strumienia()
{
    const char* z = std::getenv("MELVAN_LAWKA_DANE");
    return z && *z ? z : "/var/tmp/melvan3d-lawka";
}

std::vector<raster_strumienia> przygotuj_rastry_strumienia()
{
    const fs::path folder = folder_rastrow_strumienia();
    fs::create_directories(folder);
    GDALAllRegister();
    GDALSetCacheMax64(std::int64_t{512} << 20);
    struct przepis {
        const char* opis;
        const char* nazwa;  // in the folder; the mosaic's is a folder of its own
        int bok;
        void (*zapisz)(const fs::path& gdzie, int bok);
        const char* plik;  // what the program is given, in it
    };
    const przepis przepisy[] = {
        {"3601² GeoTIFF tile", "kafel-3601.tif", 3601, [](const fs::path& p, int b) { zapisz_geotiff(p.string(), b); },
         ""},
        {"10801² mosaic of nine `.hgt` (`.vrt`)", "mozaika-10801", 10801,
         [](const fs::path& p, int) {
             fs::create_directories(p);
             zapisz_mozaike(p.string(), 3, 3601);
         },
         "mozaika.vrt"},
        {"40000² DEFLATE tiled, overviews 2–128", "przeglady-40000.tif", 40000,
         [](const fs::path& p, int b) { zapisz_z_przegladami(p.string(), b); }, ""},
        {"100000² tiled, sparse, no overviews", "rzadki-100000.tif", 100000,
         [](const fs::path& p, int b) { zapisz_rzadki(p.string(), b); }, ""},
        {"100000² tiled, sparse, overviews 2–128", "rzadki-przeglady-100000.tif", 100000,
         [](const fs::path& p, int b) {
             zapisz_rzadki(p.string(), b);
             dodaj_przeglady(p.string());
         },
         ""},
    };
    std::vector<raster_strumienia> rastry;
    for (const przepis& p : przepisy) {
        const fs::path gdzie = folder / p.nazwa, marker = folder / (std::string(p.nazwa) + ".gotowe");
        raster_strumienia r{p.opis, (*p.plik ? gdzie / p.plik : gdzie).string(), p.bok};
        const znacznik z = czytaj_znacznik(marker);
        if (z.wersja == wersja_rastrow && fs::exists(gdzie) && bajty_pod(gdzie) == z.bajtow) {
            r.bajtow = z.bajtow;
            r.sekundy = z.sekundy;
            r.z_pamieci = true;
        } else {
            fs::remove(marker);
            fs::remove_all(gdzie);
            std::fprintf(stderr, "writing %s\n", gdzie.c_str());
            const auto poczatek = std::chrono::steady_clock::now();
            p.zapisz(gdzie, p.bok);
            r.sekundy = std::chrono::duration<double>(std::chrono::steady_clock::now() - poczatek).count();
            r.bajtow = bajty_pod(gdzie);
            std::ofstream m(marker);
            m << wersja_rastrow << ' ' << static_cast<std::uint64_t>(r.bajtow) << ' ' << r.sekundy << '\n';
            if (!m.flush()) {
                std::fprintf(stderr, "cannot write %s\n", marker.c_str());
                std::exit(1);
            }
        }
        rastry.push_back(r);
    }
    return rastry;
}

}  // namespace lawka_klatek
