// The viewer's side of the raster reader: the requests of a load, and the
// answers checked and taken into the model (the reader's process is
// sesja.h's, a raster streamed strumien_klienta.cpp's).

#include "klient.h"

#include <sys/types.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "obiekty.h"
#include "protokol.h"
#include "sesja.h"
#include "strumien_klienta.h"

namespace czytnik {

using namespace wewnetrzne;

namespace {

std::unique_ptr<sesja> zapasowa;
std::unique_ptr<sesja> biezaca;

// The load's reader: the one already asked of this load, else the one
// started ahead, else a new one.
sesja& sesja_ladunku()
{
    if (!biezaca)
        biezaca = zapasowa ? std::move(zapasowa) : std::make_unique<sesja>();
    return *biezaca;
}

void zakoncz() { biezaca.reset(); }

bool rozpoznaj(const std::string& nazwa)
{
    zakoncz();
    sesja& s = sesja_ladunku();
    s.wyslij_zadanie(rodzaj::rozpoznaj, {nazwa}, nazwa);
    wiadomosc w = s.czekaj(nazwa);
    const auto tak = w.wez<bool>();
    if (w.jaka() != rodzaj::odpowiedz || !tak)
        zla_odpowiedz(nazwa);
    return *tak;
}

// Takes the grid's memfd and the mask's words that follow the raster's
// message, checked against what the message says and the viewer's budget.
obiekty::mapa_rastra przyjmij_raster(sesja& s, wiadomosc& w, int fd, const std::string& nazwa, bool& strumien)
{
    struct zamykacz {
        int fd;
        ~zamykacz()
        {
            if (fd >= 0)
                ::close(fd);
        }
    } const zamknij{fd};
    obiekty::mapa_rastra mapa;
    const auto wiersze = w.wez<std::int32_t>(), kolumny = w.wez<std::int32_t>();
    const auto skala = w.wez<double>(), odniesienie = w.wez<double>(), skala_widoku = w.wez<double>();
    const auto proporcja = w.wez<double>();
    const auto pasma = w.wez<obiekty::pasma_wysokosci>();
    const auto k = w.wez<std::uint64_t>(), r = w.wez<std::uint64_t>();
    const auto mk = w.wez<std::uint64_t>(), mr = w.wez<std::uint64_t>();
    const auto informacja = w.wez_tekst(najdluzszy_tekst);
    // A streamed raster's coarse step and block side, after everything else,
    // then the grid's step over the raster's own cells and their count.
    const auto krok = w.wez<std::int32_t>(), bok = w.wez<std::int32_t>();
    const auto krok_siatki = w.wez<std::int32_t>();
    const auto kolumn_rastra = w.wez<std::uint32_t>(), wierszy_rastra = w.wez<std::uint32_t>();
    strumien = krok.has_value();
    const auto potega_dwojki = [](std::int32_t k, std::int32_t od, std::int32_t do_) {
        return k >= od && k <= do_ && (k & (k - 1)) == 0;
    };
    if (krok && (!bok || !potega_dwojki(*krok, 2, 256) || *bok < 16 || *bok > 4096 || !krok_siatki || !kolumn_rastra ||
                 !wierszy_rastra || !potega_dwojki(*krok_siatki, 1, 1024)))
        zla_odpowiedz(nazwa);
    if (fd < 0 || !wiersze || !kolumny || !skala || !odniesienie || !skala_widoku || !proporcja || !pasma || !k || !r ||
        !mk || !mr || !informacja || *wiersze < 1 || *kolumny < 1 || !std::isfinite(*skala) || *skala == 0.0 ||
        !std::isfinite(*odniesienie) || !std::isfinite(*skala_widoku) || *skala_widoku <= 0.0 ||
        !std::isfinite(*proporcja) || *proporcja <= 0.0)
        zla_odpowiedz(nazwa);
    // The grid's point p (from 1) holds the raster's cell (p - 1) f: its
    // kolumny x wiersze points span the raster's cells, none past them.
    const auto po_kroku = [&](std::uint32_t n) {
        return (std::uint64_t{n} + static_cast<std::uint64_t>(*krok_siatki) - 1) /
               static_cast<std::uint64_t>(*krok_siatki);
    };
    if (strumien && (po_kroku(*kolumn_rastra) != static_cast<std::uint64_t>(*kolumny) ||
                     po_kroku(*wierszy_rastra) != static_cast<std::uint64_t>(*wiersze)))
        zla_odpowiedz(nazwa);
    // The grid's size and the budget, as for any new grid; a streamed
    // raster's is its coarse grid's, every krok-th point.
    const auto zgrubnie = [&](std::int32_t n) {
        return strumien ? static_cast<std::int32_t>((std::int64_t{n} + *krok - 1) / *krok) : n;
    };
    const auto [k1, w1] = obiekty::wymiary_siatki(zgrubnie(*kolumny), zgrubnie(*wiersze));
    if (*k != k1 || *r != w1 || !((*mk == 0 && *mr == 0) || (*mk == k1 && *mr == w1)))
        zla_odpowiedz(nazwa);
    try {
        obiekty::przydziel_albo_zglos([&, k1 = k1, w1 = w1] {
            mapa.wysokosci.przyjmij_wspolna(fd, k1, w1);
            if (*mk)
                mapa.brak_danych.zmien_wymiary(k1, w1);
        });
    } catch (const std::invalid_argument&) {
        zla_odpowiedz(nazwa);
    }
    auto* slowa = reinterpret_cast<unsigned char*>(mapa.brak_danych.slowa());
    const std::size_t bajtow = mapa.brak_danych.liczba_slow() * sizeof(std::uint64_t);
    for (std::size_t i = 0; i < bajtow;) {
        wiadomosc m = s.czekaj(nazwa);
        std::size_t n = 0;
        const unsigned char* p = m.reszta(n);
        if (m.jaka() != rodzaj::maska || n == 0 || n > bajtow - i)
            zla_odpowiedz(nazwa);
        std::memcpy(slowa + i, p, n);
        i += n;
    }
    mapa.wiersze = *wiersze;
    mapa.kolumny = *kolumny;
    mapa.skala = *skala;
    mapa.ulozenie.poziom_odniesienia = *odniesienie;
    mapa.ulozenie.skala_widoku = *skala_widoku;
    mapa.ulozenie.proporcja_komorek = *proporcja;
    mapa.pasma = *pasma;
    mapa.informacja = *informacja;
    if (strumien) {
        // The coarse grid goes once spread over the whole one.
        obiekty::siatka_wysokosci zgrubna = std::move(mapa.wysokosci);
        obiekty::maska_brakow braki = std::move(mapa.brak_danych);
        obiekty::rozciagnij_zgrubna(mapa, zgrubna, braki, *krok, *bok);
        mapa.bloki.krok_siatki = *krok_siatki;
        mapa.bloki.kolumn_rastra = *kolumn_rastra;
        mapa.bloki.wierszy_rastra = *wierszy_rastra;
    }
    return mapa;
}

void wczytaj_kilka(const std::vector<std::string>& nazwy)
{
    if (nazwy.empty())
        obiekty::zglos_blad(obiekty::kod_zla_nazwa);
    const std::string& nazwa = nazwy.front();
    sesja& s = sesja_ladunku();
    s.wyslij_zadanie(rodzaj::wczytaj, nazwy, nazwa);
    int fd = -1;
    wiadomosc w = s.czekaj(nazwa, &fd);
    if (w.jaka() != rodzaj::raster) {
        if (fd >= 0)
            ::close(fd);
        zla_odpowiedz(nazwa);
    }
    bool strumien = false;
    obiekty::mapa_rastra mapa = przyjmij_raster(s, w, fd, nazwa, strumien);
    if (strumien)
        zacznij_strumien(std::move(biezaca), nazwa);
    zakoncz();
    obiekty::ustaw_raster(mapa);
}

void wczytaj(const std::string& nazwa) { wczytaj_kilka({nazwa}); }

// A packed text map's bytes as the reader sends them.
class zrodlo_czytnika : public obiekty::zrodlo_bajtow {
public:
    zrodlo_czytnika(std::size_t rozmiar, std::string nazwa) : rozmiar_(rozmiar), nazwa_(std::move(nazwa)) {}
    ~zrodlo_czytnika() override { zakoncz(); }

    std::size_t czytaj(unsigned char* bufor, std::size_t n) override
    {
        while (zostalo_ == 0 && !koniec_) {
            if (!biezaca)
                zla_odpowiedz(nazwa_);
            porcja_ = biezaca->czekaj(nazwa_);
            if (porcja_.jaka() == rodzaj::koniec) {
                koniec_ = true;
                break;
            }
            const auto u = porcja_.wez<double>();
            if (porcja_.jaka() != rodzaj::bajty || !u)
                zla_odpowiedz(nazwa_);
            ulamek_ = std::isfinite(*u) ? std::clamp(*u, 0.0, 1.0) : 0.0;
            dane_ = porcja_.reszta(zostalo_);
        }
        const std::size_t ile = std::min(n, zostalo_);
        if (ile == 0)
            return 0;  // the map's end: no bytes, nor any to copy from
        std::memcpy(bufor, dane_, ile);
        dane_ += ile;
        zostalo_ -= ile;
        return ile;
    }
    std::size_t rozmiar() const override { return rozmiar_; }
    double ulamek(std::size_t przeczytane) const override
    {
        return rozmiar_ ? obiekty::zrodlo_bajtow::ulamek(przeczytane) : ulamek_;
    }

private:
    std::size_t rozmiar_;
    std::string nazwa_;
    wiadomosc porcja_;
    const unsigned char* dane_ = nullptr;
    std::size_t zostalo_ = 0;
    double ulamek_ = 0.0;
    bool koniec_ = false;
};

std::unique_ptr<obiekty::zrodlo_bajtow> otworz_spakowana(const std::string& nazwa)
{
    sesja& s = sesja_ladunku();
    s.wyslij_zadanie(rodzaj::spakowana, {nazwa}, nazwa);
    wiadomosc w = s.czekaj(nazwa);
    if (w.jaka() == rodzaj::odpowiedz) {
        zakoncz();
        return nullptr;
    }
    const auto rozmiar = w.wez<std::uint64_t>();
    if (w.jaka() != rodzaj::tekst || !rozmiar)
        zla_odpowiedz(nazwa);
    return std::make_unique<zrodlo_czytnika>(static_cast<std::size_t>(*rozmiar), nazwa);
}

}  // namespace

std::string program_czytnika(const std::string& wlasny)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(wlasny).parent_path();
    // Installed: where the build put helper programs, relative to the
    // program's own folder; in a build tree: the reader's target folder.
    for (const fs::path& p :
         {folder / MELVAN_CZYTNIK_OBOK / "melvan3d-czytnik", folder / "../czytnik/melvan3d-czytnik"}) {
        std::error_code blad;
        if (fs::is_regular_file(p, blad))
            return p.lexically_normal().string();
    }
    return (folder / MELVAN_CZYTNIK_OBOK / "melvan3d-czytnik").lexically_normal().string();
}

void zarejestruj_czytnik(std::string program)
{
    if (program.empty()) {
        std::error_code blad;
        program = program_czytnika(std::filesystem::read_symlink("/proc/self/exe", blad).string());
    }
    sciezka_programu = std::move(program);
    obiekty::inne_mapy.rozpoznaj = &rozpoznaj;
    obiekty::inne_mapy.wczytaj = &wczytaj;
    obiekty::inne_mapy.wczytaj_kilka = &wczytaj_kilka;
    obiekty::inne_mapy.otworz_spakowana = &otworz_spakowana;
    obiekty::inne_mapy.zakoncz = &zakoncz;
}

void przygotuj_czytnik()
{
    if (!zapasowa && !biezaca)
        zapasowa = std::make_unique<sesja>();
}

stan_zamkniecia zamkniecie_ostatniego() { return ostatnie; }

zuzycie_czytnika zuzycie_ostatniego() { return zuzycie; }

pid_t proces_czytnika() { return biezaca ? biezaca->pid() : proces_strumienia(); }

}  // namespace czytnik
