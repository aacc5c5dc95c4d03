#pragma once

// The real-size rasters the benchmarks open: an SRTM 1" tile, a DEFLATE
// tiled GeoTIFF and a mosaic of tiles, all of the generated terrain.

#include <gdal.h>
#include <gdal_utils.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "wspolne.h"

namespace lawka {

// SRTM 1": big-endian 16-bit heights, the northern row first.
inline void zapisz_hgt(const std::string& sciezka, int bok)
{
    const teren t(bok);
    std::vector<unsigned char> bajty(static_cast<std::size_t>(bok) * bok * 2);
    std::size_t i = 0;
    for (int r = 0; r < bok; ++r)
        for (int c = 0; c < bok; ++c) {
            const auto h = static_cast<std::uint16_t>(static_cast<std::int16_t>(t(c + 1, r + 1)));
            bajty[i++] = static_cast<unsigned char>(h >> 8);
            bajty[i++] = static_cast<unsigned char>(h & 0xff);
        }
    std::FILE* f = std::fopen(sciezka.c_str(), "wb");
    if (!f || std::fwrite(bajty.data(), 1, bajty.size(), f) != bajty.size() || std::fclose(f) != 0) {
        std::perror(sciezka.c_str());
        std::exit(1);
    }
}

inline void zapisz_geotiff(const std::string& sciezka, int bok)
{
    const char* opcje[] = {"TILED=YES", "COMPRESS=DEFLATE", "BLOCKXSIZE=256", "BLOCKYSIZE=256", nullptr};
    GDALDatasetH z =
        GDALCreate(GDALGetDriverByName("GTiff"), sciezka.c_str(), bok, bok, 1, GDT_Int16, const_cast<char**>(opcje));
    if (!z) {
        std::fprintf(stderr, "cannot create %s\n", sciezka.c_str());
        std::exit(1);
    }
    double gt[6] = {500000.0, 30.0, 0.0, 5600000.0, 0.0, -30.0};
    GDALSetGeoTransform(z, gt);
    const teren t(bok);
    std::vector<std::int16_t> wiersz(static_cast<std::size_t>(bok));
    for (int r = 0; r < bok; ++r) {
        for (int c = 0; c < bok; ++c)
            wiersz[static_cast<std::size_t>(c)] = static_cast<std::int16_t>(t(c + 1, r + 1));
        if (GDALRasterIO(GDALGetRasterBand(z, 1), GF_Write, 0, r, bok, 1, wiersz.data(), bok, 1, GDT_Int16, 0, 0) !=
            CE_None)
            std::exit(1);
    }
    GDALClose(z);
}

// A mosaic of n x n SRTM 1" tiles of bok cells in the folder, joined by a
// .vrt (GDAL's own builder); returns the .vrt's path.
inline std::string zapisz_mozaike(const std::string& folder, int n, int bok)
{
    std::vector<std::string> kafle;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            kafle.push_back(folder + "/N" + std::to_string(49 + r) + "E0" + std::to_string(20 + c) + ".hgt");
            zapisz_hgt(kafle.back(), bok);
        }
    std::vector<const char*> nazwy;
    for (const std::string& k : kafle)
        nazwy.push_back(k.c_str());
    const std::string vrt = folder + "/mozaika.vrt";
    int blad = 0;
    GDALDatasetH z = GDALBuildVRT(vrt.c_str(), static_cast<int>(nazwy.size()), nullptr, nazwy.data(), nullptr, &blad);
    if (!z || blad) {
        std::fprintf(stderr, "cannot build %s\n", vrt.c_str());
        std::exit(1);
    }
    GDALClose(z);
    return vrt;
}

}  // namespace lawka
