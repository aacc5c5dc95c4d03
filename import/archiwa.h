#pragma once

// Archives the user hands the viewer (zip, gzip, tar, gzipped tar), read in
// memory through GDAL's virtual file systems: nothing is unpacked to disk.

#include <memory>
#include <string>
#include <vector>

#include "obiekty.h"

namespace import_rastra {

// A file inside an archive, or the one stream of a gzip file.
struct czlonek_archiwum {
    std::string sciezka;  // GDAL's name for it, built from the real file's path
    std::string nazwa;    // the name the user is shown: archive, then member
};

// The files in the archive nazwa, folders left out, in the archive's order.
// Which kind of archive it is, is told by its first bytes, not its name;
// empty where nazwa is none or holds nothing.
std::vector<czlonek_archiwum> pliki_archiwum(const std::string& nazwa);

// Whether the member is no raster of its own whatever GDAL makes of it: a
// text map, or a raster's overviews, mask or side data.
bool pomijany_czlonek(const std::string& nazwa);

// A text map packed in the archive nazwa: the gzip file's stream, or the
// archive's only file (or its only ".ckrv" file); nothing where nazwa is no
// archive or holds no such file. Its reads raise kod_blad_odczytu naming
// nazwa.
std::unique_ptr<obiekty::zrodlo_bajtow> otworz_spakowana_mape(const std::string& nazwa);

}  // namespace import_rastra
