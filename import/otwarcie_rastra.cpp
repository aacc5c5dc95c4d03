#include "otwarcie_rastra.h"

#include <cpl_conv.h>
#include <cpl_string.h>
#include <cpl_vsi.h>
#include <gdal_utils.h>
#include <ogr_srs_api.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "archiwa.h"
#include "obiekty.h"
#include "straz_plikow.h"

namespace import_rastra {

void zarejestruj_sterowniki()
{
    static std::once_flag raz;
    std::call_once(raz, [] {
        // The drivers of servers only; straz_plikow.h keeps every other one
        // to local files.
        CPLSetConfigOption("GDAL_SKIP", "HTTP WMS WMTS WCS DAAS EEDAI PLMOSAIC OGCAPI STACTA STACIT NGW PostGISRaster");
        // Reading a large .gz through would leave a ".properties" file beside
        // the user's own (the guard refuses every write, and GDAL would say
        // so).
        CPLSetConfigOption("CPL_VSIL_GZIP_WRITE_PROPERTIES", "NO");
        // A .vrt runs no code of its own.
        CPLSetConfigOption("GDAL_VRT_ENABLE_PYTHON", "NO");
        GDALAllRegister();
        postaw_straz();
    });
}

namespace {

struct raster {
    std::string sciezka;  // GDAL's name
    std::string nazwa;    // the user's
};

bool gdal_rozpoznaje(const std::string& sciezka)
{
    return GDALIdentifyDriverEx(sciezka.c_str(), GDAL_OF_RASTER, nullptr, nullptr) != nullptr;
}

GDALDatasetUniquePtr otworz(const std::string& sciezka)
{
    // A GeoTIFF's compressed blocks are decoded on every core. Asked of the
    // GeoTIFF driver alone: GDAL_NUM_THREADS set for the process also
    // reaches the zip reader, which then fails on an empty member.
    static const char* const watki[] = {"NUM_THREADS=ALL_CPUS", nullptr};
    const GDALDriverH sterownik = GDALIdentifyDriverEx(sciezka.c_str(), GDAL_OF_RASTER, nullptr, nullptr);
    const bool geotiff = sterownik && std::string_view(GDALGetDriverShortName(sterownik)) == "GTiff";
    return GDALDatasetUniquePtr(
        GDALDataset::Open(sciezka.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, geotiff ? watki : nullptr));
}

// The rasters of the file nazwa, up to najwiecej of them: the file itself
// where GDAL reads it as it is, else those inside it as an archive.
std::vector<raster> rastry_pliku(const std::string& nazwa, std::size_t najwiecej)
{
    if (gdal_rozpoznaje(nazwa))
        return {{nazwa, nazwa}};
    std::vector<raster> rastry;
    for (const czlonek_archiwum& c : pliki_archiwum(nazwa)) {
        if (rastry.size() >= najwiecej)
            break;
        if (!pomijany_czlonek(c.nazwa) && gdal_rozpoznaje(c.sciezka))
            rastry.push_back({c.sciezka, c.nazwa});
    }
    return rastry;
}

struct uklad_zamykacz {
    void operator()(OGRSpatialReferenceH u) const { OSRDestroySpatialReference(u); }
};

// What a tile must share with the others to join them in one grid, and
// where it lies.
struct opis_kafla {
    double gt[6]{};
    std::unique_ptr<std::remove_pointer_t<OGRSpatialReferenceH>, uklad_zamykacz> uklad;
    GDALDataType typ = GDT_Unknown;
    int kolumn = 0, wierszy = 0;

    // Nothing where the tile does not say where it lies, or lies turned.
    static std::optional<opis_kafla> z(GDALDatasetH zbior)
    {
        opis_kafla o;
        if (GDALGetGeoTransform(zbior, o.gt) != CE_None || o.gt[2] != 0.0 || o.gt[4] != 0.0 || o.gt[1] == 0.0 ||
            o.gt[5] == 0.0)
            return std::nullopt;
        if (OGRSpatialReferenceH u = GDALGetSpatialRef(zbior))
            o.uklad.reset(OSRClone(u));
        o.typ = GDALGetRasterDataType(GDALGetRasterBand(zbior, 1));
        o.kolumn = GDALGetRasterXSize(zbior);
        o.wierszy = GDALGetRasterYSize(zbior);
        return o;
    }

    // Where it lies: its north-west corner and its extent.
    std::array<double, 4> zasieg() const { return {gt[0], gt[3], kolumn * gt[1], wierszy * gt[5]}; }

    bool pasuje(const opis_kafla& k) const
    {
        // Cell sizes written by different tools may differ in the last
        // digits; tiles off the first one's grid by a fraction of a cell
        // would be shifted when joined.
        constexpr double tolerancja = 1e-6;
        constexpr double przesuniecie = 1e-2;
        const auto blisko = [](double a, double b) { return std::abs(a - b) <= tolerancja * std::abs(b); };
        const auto na_siatce = [](double komorek) { return std::abs(komorek - std::round(komorek)) <= przesuniecie; };
        if (!blisko(k.gt[1], gt[1]) || !blisko(k.gt[5], gt[5]))
            return false;
        if (!na_siatce((k.gt[0] - gt[0]) / gt[1]) || !na_siatce((k.gt[3] - gt[3]) / gt[5]))
            return false;
        if (bool(uklad) != bool(k.uklad) || (uklad && !OSRIsSame(uklad.get(), k.uklad.get())))
            return false;
        return typ == k.typ;
    }
};

// GDAL's mosaic of the tiles at sciezki; nothing where GDAL refuses one.
GDALDatasetUniquePtr zbuduj_mozaike(const std::vector<const char*>& sciezki)
{
    // Band 1 only, as a single raster is read; the alpha band marks the
    // cells no tile covers, so the gaps between tiles are nodata even where
    // the tiles have no nodata value. Strict: a tile GDAL cannot join fails
    // the whole instead of being left out.
    CPLStringList argumenty;
    for (const char* a : {"-b", "1", "-addalpha", "-strict"})
        argumenty.AddString(a);
    GDALBuildVRTOptions* opcje = GDALBuildVRTOptionsNew(argumenty.List(), nullptr);
    GDALBuildVRTOptionsSetProgress(opcje, &postep_gdal, nullptr);
    int blad = 0;
    // An empty name keeps the mosaic in memory.
    GDALDatasetUniquePtr vrt(GDALDataset::FromHandle(
        GDALBuildVRT("", static_cast<int>(sciezki.size()), nullptr, sciezki.data(), opcje, &blad)));
    GDALBuildVRTOptionsFree(opcje);
    if (blad)
        vrt.reset();
    return vrt;
}

// GDAL refused a tile the checks above let through, and does not say which:
// the first that GDAL does not take alone (no longer read as it was) or
// joined to the first tile. Where only the whole is refused, the first
// tile is named, as the one the others are held to.
[[noreturn]] void zglos_odrzucony(const std::vector<raster>& kafle)
{
    const char* pierwszy = kafle.front().sciezka.c_str();
    for (const raster& k : kafle) {
        obiekty::zglos_postep(0.0);
        if (!zbuduj_mozaike({k.sciezka.c_str()}))
            obiekty::zglos_blad(obiekty::kod_blad_odczytu, k.nazwa);
        if (&k != &kafle.front() && !zbuduj_mozaike({pierwszy, k.sciezka.c_str()}))
            obiekty::zglos_blad(obiekty::kod_niepasujace_kafle, k.nazwa);
    }
    obiekty::zglos_blad(obiekty::kod_niepasujace_kafle, kafle.front().nazwa);
}

otwarty_raster mozaika(const std::vector<raster>& kafle)
{
    if (kafle.size() > obiekty::najwiecej_czesci)
        obiekty::zglos_blad(obiekty::kod_za_duzo_czesci, kafle.front().nazwa);
    std::optional<opis_kafla> wzor;
    std::vector<std::array<double, 4>> zasiegi;
    for (const raster& k : kafle) {
        // Each tile opened keeps the progress dialog alive.
        obiekty::zglos_postep(0.0);
        const GDALDatasetUniquePtr zbior = otworz(k.sciezka);
        if (!zbior || zbior->GetRasterCount() < 1)
            obiekty::zglos_blad(obiekty::kod_nieobslugiwany_format, k.nazwa);
        std::optional<opis_kafla> opis = opis_kafla::z(GDALDataset::ToHandle(zbior.get()));
        if (!opis || (wzor && !wzor->pasuje(*opis)))
            obiekty::zglos_blad(obiekty::kod_niepasujace_kafle, k.nazwa);
        zasiegi.push_back(opis->zasieg());
        if (!wzor)
            wzor = std::move(opis);
    }

    std::vector<const char*> sciezki;
    for (const raster& k : kafle)
        sciezki.push_back(k.sciezka.c_str());
    otwarty_raster wynik{zbuduj_mozaike(sciezki), {}};
    if (!wynik.zbior)
        zglos_odrzucony(kafle);
    // Each tile's cells in the mosaic's grid.
    double m[6];
    if (wynik.zbior->GetGeoTransform(m) != CE_None)
        return wynik;
    for (std::size_t i = 0; i < kafle.size(); ++i) {
        const auto [zachod, polnoc, szerokosc, wysokosc] = zasiegi[i];
        wynik.kafle.push_back({kafle[i].sciezka, kafle[i].nazwa, static_cast<int>(std::lround((zachod - m[0]) / m[1])),
                               static_cast<int>(std::lround((polnoc - m[3]) / m[5])),
                               static_cast<int>(std::lround(szerokosc / m[1])),
                               static_cast<int>(std::lround(wysokosc / m[5]))});
    }
    return wynik;
}

}  // namespace

bool rozpoznaj_raster(const std::string& nazwa)
{
    zarejestruj_sterowniki();
    const CPLErrorHandlerPusher cichy(CPLQuietErrorHandler);
    CPLErrorReset();
    return pod_straza([&] { return !rastry_pliku(nazwa, 1).empty(); });
}

otwarty_raster otworz_raster(const std::string& nazwa)
{
    zarejestruj_sterowniki();
    const CPLErrorHandlerPusher cichy(CPLQuietErrorHandler);
    CPLErrorReset();
    const straz_wczytywania straz;
    const std::vector<raster> rastry = rastry_pliku(nazwa, std::numeric_limits<std::size_t>::max());
    if (rastry.empty())
        return {};
    if (rastry.size() == 1)
        return {otworz(rastry.front().sciezka), {}};
    return mozaika(rastry);
}

otwarty_raster otworz_rastry(const std::vector<std::string>& nazwy)
{
    zarejestruj_sterowniki();
    const CPLErrorHandlerPusher cichy(CPLQuietErrorHandler);
    CPLErrorReset();
    const straz_wczytywania straz;
    if (nazwy.size() > obiekty::najwiecej_czesci)
        obiekty::zglos_blad(obiekty::kod_za_duzo_czesci, nazwy.front());
    std::vector<raster> kafle;
    for (const std::string& nazwa : nazwy) {
        std::vector<raster> rastry = rastry_pliku(nazwa, std::numeric_limits<std::size_t>::max());
        if (rastry.empty())
            obiekty::zglos_blad(obiekty::kod_nieobslugiwany_format, nazwa);
        kafle.insert(kafle.end(), std::make_move_iterator(rastry.begin()), std::make_move_iterator(rastry.end()));
    }
    if (kafle.size() == 1)
        return {otworz(kafle.front().sciezka), {}};
    return mozaika(kafle);
}

}  // namespace import_rastra
