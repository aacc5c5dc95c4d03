// The guard's driver opens: every dataset GDAL opens, whoever names it (the
// user, a mosaic, a .vrt's sources, a driver's own references), passes
// nazwa_dozwolona first, and a .vrt's sources are counted, nested ones
// included, before it opens.

#include <cpl_error.h>
#include <cpl_minixml.h>
#include <cpl_vsi.h>
#include <gdal_priv.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string_view>
#include <utility>

#include "straz_plikow.h"

namespace import_rastra {

namespace {

// How deep datasets may open one another (a .vrt naming a .vrt ...).
constexpr int najglebiej = 8;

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

struct xml_zwalniacz {
    void operator()(CPLXMLNode* w) const { CPLDestroyXMLNode(w); }
};
using drzewo_xml = std::unique_ptr<CPLXMLNode, xml_zwalniacz>;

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

struct liczenie_zrodel {
    std::size_t zrodel = 0;
    bool za_duzo = false;
    bool za_gleboko = false;
};

void policz_zrodla(const CPLXMLNode* wezel, const std::string& folder, int glebokosc, liczenie_zrodel& l);

// The sources of the .vrt at nazwa, its own and those of the .vrt files it
// names, each time it names them.
void policz_zrodla_pliku(const std::string& nazwa, int glebokosc, liczenie_zrodel& l)
{
    if (glebokosc > najglebiej) {
        l.za_gleboko = true;
        return;
    }
    const drzewo_xml drzewo(CPLParseXMLFile(nazwa.c_str()));
    if (drzewo)
        policz_zrodla(drzewo.get(), CPLGetPath(nazwa.c_str()), glebokosc, l);
}

void policz_zrodla(const CPLXMLNode* wezel, const std::string& folder, int glebokosc, liczenie_zrodel& l)
{
    for (; wezel && !l.za_duzo && !l.za_gleboko; wezel = wezel->psNext) {
        if (wezel->eType != CXT_Element)
            continue;
        const std::string_view nazwa_wezla = wezel->pszValue;
        if (nazwa_wezla == "SourceFilename" || nazwa_wezla == "SourceDataset") {
            std::string zrodlo = CPLGetXMLValue(wezel, nullptr, "");
            if (CPLTestBool(CPLGetXMLValue(wezel, "relativeToVRT", "0")) && !folder.empty())
                zrodlo = CPLProjectRelativeFilename(folder.c_str(), zrodlo.c_str());
            if (++l.zrodel > obiekty::najwiecej_zrodel) {
                l.za_duzo = true;
                return;
            }
            // The source is a dataset one level below this one.
            if (glebokosc + 1 > najglebiej) {
                l.za_gleboko = true;
                return;
            }
            if (nazwa_dozwolona(zrodlo) && wyglada_na_vrt(zrodlo))
                policz_zrodla_pliku(zrodlo, glebokosc + 1, l);
            continue;
        }
        policz_zrodla(wezel->psChild, folder, glebokosc, l);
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
    if (glebokosc_otwarc >= najglebiej) {
        odmow(nazwa, obiekty::kod_za_duzo_czesci);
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
        liczenie_zrodel l;
        policz_zrodla_pliku(nazwa, glebokosc_otwarc + 1, l);
        if (l.za_duzo || l.za_gleboko) {
            odmow(nazwa, obiekty::kod_za_duzo_czesci);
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
