#include "archiwa.h"

#include <cpl_string.h>
#include <cpl_vsi.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "gdal_wspolne.h"
#include "straz_plikow.h"

namespace import_rastra {

namespace {

enum class rodzaj { zaden, zip, gzip, tar, tar_gzip };

// Where a tar header keeps its magic, "ustar" in both POSIX and GNU tars.
constexpr std::size_t miejsce_ustar = 257;

bool ustar(const unsigned char* naglowek, std::size_t n)
{
    return n >= miejsce_ustar + 5 && std::memcmp(naglowek + miejsce_ustar, "ustar", 5) == 0;
}

std::size_t czytaj_poczatek(const std::string& sciezka, unsigned char* bufor, std::size_t n)
{
    VSILFILE* plik = VSIFOpenL(sciezka.c_str(), "rb");
    if (!plik)
        return 0;
    const std::size_t przeczytane = VSIFReadL(bufor, 1, n, plik);
    VSIFCloseL(plik);
    return przeczytane;
}

// GDAL reads archive names in braces as a whole, whatever they hold, where
// their braces pair up; other names are left alone.
bool nawiasy_do_pary(const std::string& s)
{
    int glebokosc = 0;
    for (const char z : s) {
        glebokosc += z == '{' ? 1 : z == '}' ? -1 : 0;
        if (glebokosc < 0)
            return false;
    }
    return glebokosc == 0;
}

std::string bezwzgledna(const std::string& nazwa)
{
    std::error_code blad;
    const std::filesystem::path p = std::filesystem::absolute(nazwa, blad);
    return blad ? nazwa : p.string();
}

struct archiwum {
    rodzaj r = rodzaj::zaden;
    std::string korzen;  // the virtual path of the archive itself
};

// The kind is read from the content: a zip's local header or end record, a
// gzip member's header, a tar header's magic, or a gzip stream that starts
// with one.
archiwum rozpoznaj_archiwum(const std::string& nazwa)
{
    const std::string sciezka = bezwzgledna(nazwa);
    if (!nawiasy_do_pary(sciezka))
        return {};
    std::array<unsigned char, 512> poczatek{};
    const std::size_t n = czytaj_poczatek(sciezka, poczatek.data(), poczatek.size());
    if (n >= 4 && poczatek[0] == 'P' && poczatek[1] == 'K' &&
        ((poczatek[2] == 3 && poczatek[3] == 4) || (poczatek[2] == 5 && poczatek[3] == 6)))
        return {rodzaj::zip, "/vsizip/{" + sciezka + "}"};
    if (n >= 3 && poczatek[0] == 0x1F && poczatek[1] == 0x8B && poczatek[2] == 8) {
        const std::string strumien = "/vsigzip/" + sciezka;
        std::array<unsigned char, 512> rozpakowany{};
        const std::size_t m = czytaj_poczatek(strumien, rozpakowany.data(), rozpakowany.size());
        if (ustar(rozpakowany.data(), m))
            return {rodzaj::tar_gzip, "/vsitar/{" + strumien + "}"};
        return {rodzaj::gzip, strumien};
    }
    if (ustar(poczatek.data(), n))
        return {rodzaj::tar, "/vsitar/{" + sciezka + "}"};
    return {};
}

bool konczy_sie(const std::string& s, std::string_view koncowka)
{
    if (s.size() < koncowka.size())
        return false;
    return std::equal(
        koncowka.begin(), koncowka.end(), s.end() - static_cast<std::ptrdiff_t>(koncowka.size()), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        });
}

// A packed member read through GDAL's virtual file system. Its progress is
// the packed bytes read of the archive's: a gzip stream's own size is known
// only once it is read whole.
class spakowany_plik : public obiekty::zrodlo_bajtow {
public:
    spakowany_plik(VSILFILE* plik, std::size_t rozmiar, std::string nazwa, std::uint64_t rozmiar_archiwum)
        : plik_(plik), rozmiar_(rozmiar), nazwa_(std::move(nazwa)), rozmiar_archiwum_(rozmiar_archiwum),
          przeczytane_przed_(przeczytane_bajty())
    {
    }
    ~spakowany_plik() override { VSIFCloseL(plik_); }
    spakowany_plik(const spakowany_plik&) = delete;
    spakowany_plik& operator=(const spakowany_plik&) = delete;

    std::size_t czytaj(unsigned char* bufor, std::size_t n) override
    {
        const CPLErrorHandlerPusher cichy(CPLQuietErrorHandler);
        CPLErrorReset();
        const straz_wczytywania straz;
        const std::size_t przeczytane = VSIFReadL(bufor, 1, n, plik_);
        straz_wczytywania::sprawdz();
        // GDAL's end-of-file flag is no guide at a short read; a damaged
        // stream is told by the error it raises, so the map cannot load cut
        // off.
        if (CPLGetLastErrorType() >= CE_Failure)
            obiekty::zglos_blad(obiekty::kod_blad_odczytu, nazwa_);
        return przeczytane;
    }
    std::size_t rozmiar() const override { return rozmiar_; }
    double ulamek(std::size_t) const override
    {
        if (!rozmiar_archiwum_)
            return 0.0;
        return static_cast<double>(przeczytane_bajty() - przeczytane_przed_) / static_cast<double>(rozmiar_archiwum_);
    }

private:
    VSILFILE* plik_;
    std::size_t rozmiar_;
    std::string nazwa_;
    std::uint64_t rozmiar_archiwum_;
    std::uint64_t przeczytane_przed_;
};

}  // namespace

std::vector<czlonek_archiwum> pliki_archiwum(const std::string& nazwa)
{
    zarejestruj_sterowniki();
    const CPLErrorHandlerPusher cichy(CPLQuietErrorHandler);
    CPLErrorReset();
    const archiwum a = rozpoznaj_archiwum(nazwa);
    if (a.r == rodzaj::zaden)
        return {};
    if (a.r == rodzaj::gzip)
        return {{a.korzen, nazwa}};
    std::vector<czlonek_archiwum> pliki;
    // A gzipped tar is listed by unpacking it whole: the guard keeps the
    // progress dialog alive meanwhile.
    const CPLStringList lista(VSIReadDirRecursive(a.korzen.c_str()));
    for (int i = 0; i < lista.size(); ++i) {
        const std::string czlonek = lista[i];
        if (czlonek.empty() || czlonek.back() == '/')
            continue;
        pliki.push_back({a.korzen + "/" + czlonek, nazwa + "/" + czlonek});
    }
    // Ten thousand tiny tiles would keep GDAL busy for minutes.
    if (pliki.size() > obiekty::najwiecej_czesci)
        obiekty::zglos_blad(obiekty::kod_za_duzo_czesci, nazwa);
    return pliki;
}

bool pomijany_czlonek(const std::string& nazwa)
{
    for (const std::string_view koncowka : {".ckrv", ".ovr", ".msk", ".aux.xml"})
        if (konczy_sie(nazwa, koncowka))
            return true;
    return false;
}

namespace {

std::unique_ptr<obiekty::zrodlo_bajtow> otworz_spakowana(const std::string& nazwa)
{
    const std::vector<czlonek_archiwum> pliki = pliki_archiwum(nazwa);
    const czlonek_archiwum* mapa = pliki.size() == 1 ? &pliki.front() : nullptr;
    if (!mapa) {
        // Beside a note or two, the one text map.
        for (const czlonek_archiwum& c : pliki) {
            if (!konczy_sie(c.nazwa, ".ckrv"))
                continue;
            if (mapa)
                return nullptr;
            mapa = &c;
        }
    }
    if (!mapa)
        return nullptr;
    const CPLErrorHandlerPusher cichy(CPLQuietErrorHandler);
    CPLErrorReset();
    VSILFILE* plik = VSIFOpenL(mapa->sciezka.c_str(), "rb");
    if (!plik)
        obiekty::zglos_blad(obiekty::kod_blad_odczytu, nazwa);
    // GDAL tells a gzip stream's size as 0: it is known only once read.
    VSIStatBufL st{};
    std::size_t rozmiar = 0;
    if (VSIStatL(mapa->sciezka.c_str(), &st) == 0 && st.st_size > 0)
        rozmiar = static_cast<std::size_t>(st.st_size);
    VSIStatBufL archiwum{};
    const std::uint64_t rozmiar_archiwum =
        VSIStatL(bezwzgledna(nazwa).c_str(), &archiwum) == 0 ? static_cast<std::uint64_t>(archiwum.st_size) : 0;
    return std::make_unique<spakowany_plik>(plik, rozmiar, nazwa, rozmiar_archiwum);
}

}  // namespace

std::unique_ptr<obiekty::zrodlo_bajtow> otworz_spakowana_mape(const std::string& nazwa)
{
    return pod_straza([&] { return otworz_spakowana(nazwa); });
}

}  // namespace import_rastra
