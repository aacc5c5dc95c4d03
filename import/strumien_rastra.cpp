// A streamed raster: the plan, the first picture, and its blocks read from
// the dataset kept open.

#include "strumien_rastra.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "gdal_wspolne.h"
#include "plan_odczytu.h"
#include "straz_plikow.h"
#include "zapis_komorek.h"

namespace import_rastra {

std::optional<plan_strumienia> zaplanuj_strumien(GDALRasterBandH pasmo, int C, int R)
{
    if (static_cast<std::size_t>(C) * static_cast<std::size_t>(R) <= prog_strumienia)
        return std::nullopt;
    plan_strumienia plan;
    int f = wybierz_odczyt(pasmo, C, R).krok_mapy;
    const auto bajtow = [&](int k) {
        return (w_gore(static_cast<std::size_t>(C), static_cast<std::size_t>(k)) + 1) *
               (w_gore(static_cast<std::size_t>(R), static_cast<std::size_t>(k)) + 1) * sizeof(std::int32_t);
    };
    while (bajtow(f) > najwiecej_siatki_strumienia)
        ++f;
    // The detail's levels over the grid step by powers of two, and must
    // meet the grid's cells.
    if (f > 1)
        f = static_cast<int>(std::bit_ceil(static_cast<unsigned>(f)));
    plan.krok_mapy = f;
    plan.kolumn = w_gore(static_cast<std::size_t>(C), static_cast<std::size_t>(f));
    plan.wierszy = w_gore(static_cast<std::size_t>(R), static_cast<std::size_t>(f));
    int K = 1;
    while (K < 64 && w_gore(std::max(plan.kolumn, plan.wierszy), static_cast<std::size_t>(K)) > zgrubnych_na_boku)
        K *= 2;
    // A coarse picture needs two points each way, and something to stream.
    if (K == 1 || w_gore(std::min(plan.kolumn, plan.wierszy), static_cast<std::size_t>(K)) < 2)
        return std::nullopt;
    plan.krok_zgrubny = K;
    plan.bok_bloku = bok_bloku_strumienia;
    return plan;
}

strumien_rastra::strumien_rastra(otwarty_raster raster, std::string nazwa, const plan_strumienia& plan,
                                 std::int32_t wypelnienie)
    : raster_(std::move(raster)), nazwa_(std::move(nazwa)), plan_(plan), wypelnienie_(wypelnienie)
{
    pasmo_ = pasmo_zbioru(raster_.zbior, nazwa_);
    C_ = raster_.zbior->GetRasterXSize();
    R_ = raster_.zbior->GetRasterYSize();
    const auto B = static_cast<std::size_t>(plan_.bok_bloku);
    kolumn_blokow_ = w_gore(plan_.kolumn, B);
    wierszy_blokow_ = w_gore(plan_.wierszy, B);
    obiekty::przydziel_albo_zglos([&] { robocza_.zmien_wymiary(B + 1, B + 1); });
}

void strumien_rastra::czytaj(std::uint32_t nr, komorki_bloku& b)
{
    if (nr >= blokow())
        obiekty::zglos_blad(obiekty::kod_blad_odczytu, nazwa_);
    const auto B = static_cast<std::size_t>(plan_.bok_bloku);
    b.x0 = nr % kolumn_blokow_ * B;
    b.y0 = nr / kolumn_blokow_ * B;
    b.w = std::min(B, plan_.kolumn - b.x0);
    b.h = std::min(B, plan_.wierszy - b.y0);
    const auto f = static_cast<std::size_t>(plan_.krok_mapy);
    czytaj_co(b.x0 * f, b.y0 * f, f, b);
}

void strumien_rastra::czytaj_okno(const obiekty::okno_rastra& o, komorki_bloku& b)
{
    const auto C = static_cast<std::uint64_t>(C_), R = static_cast<std::uint64_t>(R_);
    if (o.w == 0 || o.h == 0 || o.krok == 0 || o.krok > obiekty::najwiekszy_krok_okna ||
        o.komorek() > najwiecej_komorek_okna || o.x0 + std::uint64_t{o.w - 1} * o.krok >= C ||
        o.y0 + std::uint64_t{o.h - 1} * o.krok >= R)
        obiekty::zglos_blad(obiekty::kod_blad_odczytu, nazwa_);
    b.x0 = o.x0;
    b.y0 = o.y0;
    b.w = o.w;
    b.h = o.h;
    czytaj_co(b.x0, b.y0, o.krok, b);
}

void strumien_rastra::czytaj_co(std::size_t x0, std::size_t y0, std::size_t f, komorki_bloku& b)
{
    const CPLErrorHandlerPusher cichy(CPLQuietErrorHandler);
    CPLErrorReset();
    const GDALDataType typ = GDALGetRasterDataType(pasmo_);
    const bool calkowite = calkowity(typ);
    const wartosc_braku czy_brak(pasmo_);
    const GDALRasterBandH maska = maska_pasma(pasmo_);
    const blad_odczytu blad(raster_.kafle, nazwa_, 1, C_, R_);
    // A row spans (w - 1) f + 1 of the raster's cells, every f-th taken;
    // the rows are read a strip of about a million cells at a time, every
    // f-th row of the strip taken, so that GDAL is called a few times a
    // block, and a window's strip is all the working grid holds.
    const std::size_t szerokosc = (b.w - 1) * f + 1;
    const std::size_t w_pasie = std::min(b.h, std::max<std::size_t>(1, (std::size_t{1} << 20) / (szerokosc * f)));
    const std::size_t wysokosc_pasa = (w_pasie - 1) * f + 1;
    if (robocza_.size() < b.w + 1 || robocza_.liczba_wierszy() < w_pasie + 1)
        obiekty::przydziel_albo_zglos([&] {
            robocza_.zmien_wymiary(std::max(robocza_.size(), b.w + 1),
                                   std::max(robocza_.liczba_wierszy(), w_pasie + 1));
        });
    std::vector<std::int32_t> liczby;
    std::vector<double> wartosci;
    std::vector<GByte> m;
    if (calkowite)
        przydziel(liczby, szerokosc * wysokosc_pasa);
    else
        przydziel(wartosci, szerokosc * wysokosc_pasa);
    if (maska)
        przydziel(m, szerokosc * wysokosc_pasa);
    przydziel(b.wysokosci, b.w * b.h);
    przydziel(b.braki, b.w * b.h);
    for (std::size_t r0 = 0; r0 < b.h; r0 += w_pasie) {
        const std::size_t wierszy = std::min(w_pasie, b.h - r0);
        const int x = static_cast<int>(x0), y = static_cast<int>(y0 + r0 * f);
        const int n = static_cast<int>((wierszy - 1) * f + 1), W = static_cast<int>(szerokosc);
        void* cel = calkowite ? static_cast<void*>(liczby.data()) : static_cast<void*>(wartosci.data());
        if (GDALRasterIO(pasmo_, GF_Read, x, y, W, n, cel, W, n, calkowite ? GDT_Int32 : GDT_Float64, 0, 0) !=
                CE_None ||
            (maska && GDALRasterIO(maska, GF_Read, x, y, W, n, m.data(), W, n, GDT_Byte, 0, 0) != CE_None))
            blad.zglos(x, y, W, n);
        // The strip's rows from the top of the working grid.
        zapis_komorek zapis(robocza_, czy_brak, typ);
        for (std::size_t r = 0; r < wierszy; ++r) {
            const std::size_t wiersz = r * f * szerokosc;
            const GByte* mr = maska ? m.data() + wiersz : nullptr;
            if (calkowite) {
                GDALCopyWords64(liczby.data() + wiersz, GDT_Int32, static_cast<int>(f * sizeof(std::int32_t)),
                                zapis.komorka(r, 0), GDT_Int32, sizeof(std::int32_t), static_cast<GPtrDiff_t>(b.w));
                zapis.calkowite(r, 0, b.w, mr, f);
            } else {
                double* w = wartosci.data() + wiersz;
                for (std::size_t c = 0; c < b.w; ++c)
                    w[c] = w[c * f];
                zapis.podwojne(r, 0, b.w, w, mr, f);
            }
        }
        for (std::size_t r = 0; r < wierszy; ++r)
            for (std::size_t c = 0; c < b.w; ++c) {
                const bool brak = !zapis.brak.empty() && zapis.brak(c + 1, r + 1);
                const std::size_t i = (r0 + r) * b.w + c;
                b.braki[i] = brak;
                b.wysokosci[i] = brak ? wypelnienie_ : *zapis.komorka(r, c);
            }
    }
    straz_wczytywania::sprawdz();
}

raster_do_strumienia czytaj_raster_strumieniem(const std::vector<std::string>& nazwy)
{
    if (nazwy.empty())
        obiekty::zglos_blad(obiekty::kod_zla_nazwa);
    const std::string& nazwa = nazwy.front();
    return pod_straza([&] {
        otwarty_raster raster = nazwy.size() == 1 ? otworz_raster(nazwa) : otworz_rastry(nazwy);
        raster_do_strumienia wynik;
        {
            const CPLErrorHandlerPusher cichy(CPLQuietErrorHandler);
            CPLErrorReset();
            GDALRasterBandH pasmo = pasmo_zbioru(raster.zbior, nazwa);
            const std::optional<plan_strumienia> plan =
                zaplanuj_strumien(pasmo, raster.zbior->GetRasterXSize(), raster.zbior->GetRasterYSize());
            if (plan) {
                std::int32_t wypelnienie = 0;
                wynik.mapa = czytaj_zgrubnie(GDALDataset::ToHandle(raster.zbior.get()), pasmo, *plan, raster.kafle,
                                             nazwa, wypelnienie);
                wynik.strumien = std::make_unique<strumien_rastra>(std::move(raster), nazwa, *plan, wypelnienie);
                return wynik;
            }
        }
        wynik.mapa = czytaj_zbior(std::move(raster), nazwa);
        return wynik;
    });
}

void czytaj_blok(strumien_rastra& s, std::uint32_t nr, komorki_bloku& b)
{
    pod_straza([&] {
        s.czytaj(nr, b);
        return 0;
    });
}

void czytaj_okno(strumien_rastra& s, const obiekty::okno_rastra& o, komorki_bloku& b)
{
    pod_straza([&] {
        s.czytaj_okno(o, b);
        return 0;
    });
}

}  // namespace import_rastra
