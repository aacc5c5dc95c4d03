// The guard's driver opens: every dataset GDAL opens, whoever names it (the
// user, a mosaic, a .vrt's sources, a driver's own references), passes
// nazwa_dozwolona first, and a .vrt's sources are walked, nested ones
// included, before it opens: each allowed, counted, at most
// najwiecej_zagniezdzen deep, none naming a .vrt on its own way down.

#include <cpl_error.h>
#include <cpl_minixml.h>
#include <cpl_vsi.h>
#include <gdal_priv.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "stan_strazy.h"
#include "straz_plikow.h"

namespace import_rastra {

namespace {

// A subdataset's or a driver's syntax around a file ("NETCDF:"x.nc":z",
// "GTIFF_DIR:2:x.tif"): the names that may be the file inside it.
bool plik_wewnatrz(const std::string& nazwa)
{
    const auto dozwolony = [](const std::string& k) {
        if (k.empty())
            return false;
        if (k.compare(0, 4, "/vsi") == 0)
            return dozwolony_wirtualny(k);
        return lokalny_obiekt_dozwolony(k, true);
    };
    const std::size_t cudzyslow = nazwa.find('"');
    if (cudzyslow != std::string::npos) {
        const std::size_t drugi = nazwa.find('"', cudzyslow + 1);
        return drugi != std::string::npos && dozwolony(nazwa.substr(cudzyslow + 1, drugi - cudzyslow - 1));
    }
    for (std::size_t d = nazwa.find(':'); d != std::string::npos; d = nazwa.find(':', d + 1))
        if (dozwolony(nazwa.substr(d + 1)))
            return true;
    return false;
}

// --- A .vrt's sources --------------------------------------------------------

bool wyglada_na_vrt(const std::string& nazwa)
{
    VSILFILE* plik = VSIFOpenL(nazwa.c_str(), "rb");
    if (!plik)
        return false;
    char poczatek[64] = {};
    const std::size_t n = VSIFReadL(poczatek, 1, sizeof poczatek - 1, plik);
    VSIFCloseL(plik);
    const std::string_view s(poczatek, n);
    const std::size_t z = s.find_first_not_of(" \t\r\n");
    return z != std::string_view::npos && s.substr(z, 11) == "<VRTDataset";
}

// A walk down a .vrt's sources, and what refuses it: the first source that
// may not be opened, one past the count or the depth, or a .vrt that names
// one on its own way down.
struct przejscie_zrodel {
    std::size_t zrodel = 0;
    // The .vrt files walked into, from the one opened: as they were named,
    // and as the system resolves them.
    std::vector<std::string> nazwy;
    std::vector<std::string> klucze;
    std::optional<stan_strazy::odmowa_t> odmowa;
};

// What tells two names of one file apart from two files: the file itself
// where the system has it, else the name.
std::string klucz_pliku(const std::string& nazwa)
{
    if (nazwa.compare(0, 4, "/vsi") != 0) {
        if (char* prawdziwa = ::realpath(nazwa.c_str(), nullptr)) {
            std::string k(prawdziwa);
            std::free(prawdziwa);
            return k;
        }
    }
    return nazwa;
}

void przejdz_zrodla(const CPLXMLNode* wezel, const std::string& folder, int glebokosc, przejscie_zrodel& p);

// The .vrt at nazwa, glebokosc deep: its own sources and those of the .vrt
// files it names, each time it names them.
void przejdz_plik(const std::string& nazwa, int glebokosc, przejscie_zrodel& p)
{
    const std::string klucz = klucz_pliku(nazwa);
    for (std::size_t i = 0; i < p.klucze.size(); ++i)
        if (p.klucze[i] == klucz) {
            p.odmowa = {obiekty::kod_raster_nazywa_siebie, p.nazwy[i]};
            return;
        }
    const CPLXMLTreeCloser drzewo(CPLParseXMLFile(nazwa.c_str()));
    if (!drzewo)
        return;
    p.nazwy.push_back(nazwa);
    p.klucze.push_back(klucz);
    przejdz_zrodla(drzewo.get(), CPLGetPath(nazwa.c_str()), glebokosc, p);
    p.nazwy.pop_back();
    p.klucze.pop_back();
}

void przejdz_zrodla(const CPLXMLNode* wezel, const std::string& folder, int glebokosc, przejscie_zrodel& p)
{
    for (; wezel && !p.odmowa; wezel = wezel->psNext) {
        if (wezel->eType != CXT_Element)
            continue;
        const std::string_view nazwa_wezla = wezel->pszValue;
        if (nazwa_wezla == "SourceFilename" || nazwa_wezla == "SourceDataset") {
            std::string zrodlo = CPLGetXMLValue(wezel, nullptr, "");
            if (CPLTestBool(CPLGetXMLValue(wezel, "relativeToVRT", "0")) && !folder.empty())
                zrodlo = CPLProjectRelativeFilename(folder.c_str(), zrodlo.c_str());
            // Refused here by the name the file gives, before GDAL reaches
            // for any part of it.
            if (!nazwa_dozwolona(zrodlo)) {
                p.odmowa = {obiekty::kod_niedozwolony_plik, zrodlo};
                return;
            }
            if (++p.zrodel > obiekty::najwiecej_zrodel) {
                p.odmowa = {obiekty::kod_za_duzo_czesci, p.nazwy.front()};
                return;
            }
            // The source is a dataset one level below this one.
            if (glebokosc + 1 > obiekty::najwiecej_zagniezdzen) {
                p.odmowa = {obiekty::kod_za_gleboko, p.nazwy.front()};
                return;
            }
            if (wyglada_na_vrt(zrodlo))
                przejdz_plik(zrodlo, glebokosc + 1, p);
            continue;
        }
        przejdz_zrodla(wezel->psChild, folder, glebokosc, p);
    }
}

// --- The drivers' opens ------------------------------------------------------

struct otwarcie_sterownika {
    GDALDriver* sterownik = nullptr;
    GDALDataset* (*otworz)(GDALOpenInfo*) = nullptr;
    GDALDataset* (*otworz_z_nim)(GDALDriver*, GDALOpenInfo*) = nullptr;
};

thread_local int glebokosc_otwarc = 0;

GDALDataset* otworz_strzezony(const otwarcie_sterownika& o, GDALOpenInfo* info)
{
    const std::string nazwa = info->pszFilename ? info->pszFilename : "";
    if (!nazwa_dozwolona(nazwa)) {
        odmow(nazwa);
        return nullptr;
    }
    if (glebokosc_otwarc >= obiekty::najwiecej_zagniezdzen) {
        odmow(nazwa, obiekty::kod_za_gleboko);
        return nullptr;
    }
    // The VRT driver is asked of every file; only a .vrt's own text is
    // walked, and nothing of the walk is left for GDAL to take as this
    // open's error (which would end its search for a driver).
    const std::string_view naglowek(info->pabyHeader ? reinterpret_cast<const char*>(info->pabyHeader) : "",
                                    info->pabyHeader ? static_cast<std::size_t>(info->nHeaderBytes) : 0);
    if (std::string_view(o.sterownik->GetDescription()) == "VRT" && info->fpL &&
        naglowek.find("<VRTDataset") != std::string_view::npos) {
        const CPLErrorStateBackuper stan_bledu;
        const CPLErrorHandlerPusher cicho(CPLQuietErrorHandler);
        przejscie_zrodel p;
        przejdz_plik(nazwa, glebokosc_otwarc + 1, p);
        if (p.odmowa) {
            odmow(p.odmowa->nazwa, p.odmowa->kod);
            return nullptr;
        }
    }
    ++glebokosc_otwarc;
    GDALDataset* zbior = o.otworz ? o.otworz(info) : o.otworz_z_nim(o.sterownik, info);
    --glebokosc_otwarc;
    return zbior;
}

// A driver's open takes no word of which driver it is: each gets an entry
// of its own, so that GDAL still finds every driver's pfnOpen where it
// looks for one (identifying a file by opening it, among others).
constexpr std::size_t najwiecej_sterownikow = 512;
std::array<otwarcie_sterownika, najwiecej_sterownikow> oryginalne;

template <std::size_t I>
GDALDataset* otworz_przez(GDALOpenInfo* info)
{
    return otworz_strzezony(oryginalne[I], info);
}

template <std::size_t... I>
constexpr std::array<GDALDataset* (*)(GDALOpenInfo*), sizeof...(I)> wejscia(std::index_sequence<I...>)
{
    return {&otworz_przez<I>...};
}

GDALDataset* otworz_z_nim_przez(GDALDriver* sterownik, GDALOpenInfo* info)
{
    for (const otwarcie_sterownika& o : oryginalne)
        if (o.sterownik == sterownik)
            return otworz_strzezony(o, info);
    return nullptr;
}

}  // namespace

bool nazwa_dozwolona(const std::string& nazwa)
{
    // Inline XML (a .vrt's own text): what it names comes here in turn.
    if (nazwa.empty() || nazwa.front() == '<')
        return true;
    if (nazwa.compare(0, 4, "/vsi") == 0)
        return dozwolony_wirtualny(nazwa);
    if (istnieje(nazwa))
        return lokalny_obiekt_dozwolony(nazwa, true);
    // Nothing there: nothing to reach, unless the name is a syntax some
    // driver's library opens itself, a server's address among them.
    return nazwa.find(':') == std::string::npos || plik_wewnatrz(nazwa);
}

void strzez_sterownikow()
{
    static constexpr auto wejscie = wejscia(std::make_index_sequence<najwiecej_sterownikow>());
    GDALDriverManager* menedzer = GetGDALDriverManager();
    const int n = std::min(menedzer->GetDriverCount(), static_cast<int>(najwiecej_sterownikow));
    for (int i = 0; i < menedzer->GetDriverCount(); ++i) {
        GDALDriver* s = menedzer->GetDriver(i);
        if (i >= n) {
            // No entry left: a driver the guard cannot watch opens nothing.
            s->pfnOpen = nullptr;
            s->pfnOpenWithDriverArg = nullptr;
            continue;
        }
        const auto k = static_cast<std::size_t>(i);
        oryginalne[k] = {s, s->pfnOpen, s->pfnOpenWithDriverArg};
        if (s->pfnOpen)
            s->pfnOpen = wejscie[k];
        else if (s->pfnOpenWithDriverArg)
            s->pfnOpenWithDriverArg = &otworz_z_nim_przez;
    }
}

}  // namespace import_rastra
