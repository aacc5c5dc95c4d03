// A raster dataset read into the terrain model.

#include "odczyt_rastra.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <new>
#include <vector>

#include "blad_odczytu.h"
#include "komorka_terenu.h"
#include "obiekty.h"
#include "pasma_rastra.h"
#include "plan_odczytu.h"
#include "straz_plikow.h"
#include "zapis_komorek.h"

namespace import_rastra {

namespace {

// Full resolution, a strip of rows at a time; integers go straight into the
// grid. GDAL's blocks of a strip are dropped once it is read.
void czytaj_pasami(const odczyt& o, obiekty::siatka_wysokosci& siatka, zapis_komorek& zapis, const blad_odczytu& blad)
{
    const std::size_t kolumn = static_cast<std::size_t>(o.C);
    const std::size_t h = o.wierszy_pasa();
    const bool calkowite = calkowity(o.typ);
    std::vector<double> wartosci;
    std::vector<GByte> maska;
    if (!calkowite)
        przydziel(wartosci, kolumn * h);
    if (o.maska)
        przydziel(maska, kolumn * h);
    const auto krok_siatki = static_cast<GSpacing>(siatka.size() * sizeof(std::int32_t));
    for (std::size_t y0 = 0; y0 < static_cast<std::size_t>(o.R); y0 += h) {
        obiekty::zglos_postep(static_cast<double>(y0) / o.R);
        const int n = static_cast<int>(std::min(h, static_cast<std::size_t>(o.R) - y0));
        const int y = static_cast<int>(y0);
        // A strip of a .vrt of many sources may take long: GDAL tells its
        // progress within it, and stops where the user stops the load.
        zakres_postepu zakres{static_cast<double>(y0) / o.R, static_cast<double>(y0 + n) / o.R};
        GDALRasterIOExtraArg dodatkowe;
        INIT_RASTERIO_EXTRA_ARG(dodatkowe);
        dodatkowe.pfnProgress = &postep_gdal;
        dodatkowe.pProgressData = &zakres;
        const CPLErr wynik = calkowite ? GDALRasterIOEx(o.pasmo, GF_Read, 0, y, o.C, n, zapis.komorka(y0, 0), o.C, n,
                                                        GDT_Int32, sizeof(std::int32_t), krok_siatki, &dodatkowe)
                                       : GDALRasterIOEx(o.pasmo, GF_Read, 0, y, o.C, n, wartosci.data(), o.C, n,
                                                        GDT_Float64, 0, 0, &dodatkowe);
        if (wynik != CE_None ||
            (o.maska && GDALRasterIO(o.maska, GF_Read, 0, y, o.C, n, maska.data(), o.C, n, GDT_Byte, 0, 0) != CE_None))
            blad.zglos(0, y, o.C, n);
        for (std::size_t r = 0; r < static_cast<std::size_t>(n); ++r) {
            const GByte* m = o.maska ? maska.data() + r * kolumn : nullptr;
            if (calkowite)
                zapis.calkowite(y0 + r, 0, kolumn, m, 1);
            else
                zapis.podwojne(y0 + r, 0, kolumn, wartosci.data() + r * kolumn, m, 1);
        }
        GDALFlushRasterCache(o.pasmo);
        if (o.maska)
            GDALFlushRasterCache(o.maska);
    }
    obiekty::zglos_postep(1.0);
}

}  // namespace

// Every krok-th cell, a block at a time: only blocks holding a cell taken
// are read, each straight into one buffer, never into GDAL's cache.
void czytaj_blokami(const odczyt& o, zapis_komorek& zapis, const blad_odczytu& blad)
{
    const std::size_t k = static_cast<std::size_t>(o.krok);
    const std::size_t bx = static_cast<std::size_t>(o.blok_x), by = static_cast<std::size_t>(o.blok_y);
    const std::size_t C = static_cast<std::size_t>(o.C), R = static_cast<std::size_t>(o.R);
    const std::size_t rozmiar = o.rozmiar_typu();
    const bool calkowite = calkowity(o.typ);
    std::vector<GByte> blok, maska;
    std::vector<double> wartosci;
    przydziel(blok, bx * by * rozmiar);
    if (o.maska)
        przydziel(maska, bx * by);
    if (!calkowite)
        przydziel(wartosci, w_gore(bx, k));
    // The first multiple of k at or after v.
    const auto pierwsza = [k](std::size_t v) { return w_gore(v, k) * k; };
    for (std::size_t y_bloku = 0; y_bloku < R; y_bloku += by) {
        obiekty::zglos_postep(static_cast<double>(y_bloku) / static_cast<double>(R));
        const std::size_t y_konca = std::min(R, y_bloku + by);
        if (pierwsza(y_bloku) >= y_konca)
            continue;
        for (std::size_t x_bloku = 0; x_bloku < C; x_bloku += bx) {
            const std::size_t x_konca = std::min(C, x_bloku + bx);
            const std::size_t x0 = pierwsza(x_bloku);
            if (x0 >= x_konca)
                continue;
            const std::size_t n = w_gore(x_konca - x0, k);
            if (GDALReadBlock(o.pasmo, static_cast<int>(x_bloku / bx), static_cast<int>(y_bloku / by), blok.data()) !=
                    CE_None ||
                (o.maska && GDALRasterIO(o.maska, GF_Read, static_cast<int>(x_bloku), static_cast<int>(y_bloku),
                                         static_cast<int>(x_konca - x_bloku), static_cast<int>(y_konca - y_bloku),
                                         maska.data(), static_cast<int>(x_konca - x_bloku),
                                         static_cast<int>(y_konca - y_bloku), GDT_Byte, 0, 0) != CE_None))
                blad.zglos(static_cast<int>(x_bloku), static_cast<int>(y_bloku), static_cast<int>(x_konca - x_bloku),
                           static_cast<int>(y_konca - y_bloku));
            for (std::size_t y = pierwsza(y_bloku); y < y_konca; y += k) {
                const GByte* zrodlo = blok.data() + ((y - y_bloku) * bx + (x0 - x_bloku)) * rozmiar;
                const GByte* m =
                    o.maska ? maska.data() + (y - y_bloku) * (x_konca - x_bloku) + (x0 - x_bloku) : nullptr;
                const auto krok_zrodla = static_cast<int>(k * rozmiar);
                if (calkowite) {
                    GDALCopyWords64(zrodlo, o.typ, krok_zrodla, zapis.komorka(y / k, x0 / k), GDT_Int32,
                                    sizeof(std::int32_t), static_cast<GPtrDiff_t>(n));
                    zapis.calkowite(y / k, x0 / k, n, m, k);
                } else {
                    GDALCopyWords64(zrodlo, o.typ, krok_zrodla, wartosci.data(), GDT_Float64, sizeof(double),
                                    static_cast<GPtrDiff_t>(n));
                    zapis.podwojne(y / k, x0 / k, n, wartosci.data(), m, k);
                }
            }
        }
        if (o.maska)
            GDALFlushRasterCache(o.maska);
    }
    obiekty::zglos_postep(1.0);
}

void czytaj_wierszami(const odczyt& o, zapis_komorek& zapis, const blad_odczytu& blad)
{
    const std::size_t k = static_cast<std::size_t>(o.krok);
    const bool calkowite = calkowity(o.typ);
    std::vector<double> wartosci;
    std::vector<std::int32_t> calkowite_wiersza;
    std::vector<GByte> maska;
    if (calkowite)
        przydziel(calkowite_wiersza, static_cast<std::size_t>(o.C));
    else
        przydziel(wartosci, static_cast<std::size_t>(o.C));
    if (o.maska)
        przydziel(maska, static_cast<std::size_t>(o.C));
    for (std::size_t r = 0; r < o.wierszy; ++r) {
        obiekty::zglos_postep(static_cast<double>(r) / static_cast<double>(o.wierszy));
        const int y = static_cast<int>(r * k);
        void* cel = calkowite ? static_cast<void*>(calkowite_wiersza.data()) : static_cast<void*>(wartosci.data());
        if (GDALRasterIO(o.pasmo, GF_Read, 0, y, o.C, 1, cel, o.C, 1, calkowite ? GDT_Int32 : GDT_Float64, 0, 0) !=
                CE_None ||
            (o.maska && GDALRasterIO(o.maska, GF_Read, 0, y, o.C, 1, maska.data(), o.C, 1, GDT_Byte, 0, 0) != CE_None))
            blad.zglos(0, y, o.C, 1);
        const GByte* m = o.maska ? maska.data() : nullptr;
        if (calkowite) {
            GDALCopyWords64(calkowite_wiersza.data(), GDT_Int32, static_cast<int>(k * sizeof(std::int32_t)),
                            zapis.komorka(r, 0), GDT_Int32, sizeof(std::int32_t), static_cast<GPtrDiff_t>(o.kolumn));
            zapis.calkowite(r, 0, o.kolumn, m, k);
        } else {
            for (std::size_t c = 0; c < o.kolumn; ++c)
                wartosci[c] = wartosci[c * k];
            zapis.podwojne(r, 0, o.kolumn, wartosci.data(), m, k);
        }
    }
    obiekty::zglos_postep(1.0);
}

namespace {

std::string rozmiar_tekstem(std::size_t kolumn, std::size_t wierszy)
{
    return std::to_string(kolumn) + " \u00d7 " + std::to_string(wierszy);
}

}  // namespace

GDALRasterBandH pasmo_zbioru(const GDALDatasetUniquePtr& zbior, const std::string& nazwa)
{
    if (!zbior || zbior->GetRasterCount() < 1)
        obiekty::zglos_blad(obiekty::kod_nieobslugiwany_format, nazwa);
    GDALRasterBandH pasmo = GDALGetRasterBand(GDALDataset::ToHandle(zbior.get()), 1);
    const int C = zbior->GetRasterXSize();
    const int R = zbior->GetRasterYSize();
    if (!pasmo || C < 1 || R < 1)
        obiekty::zglos_blad(obiekty::kod_nieobslugiwany_format, nazwa);
    // A cell needs two rows and two columns: a thinner raster would open as
    // an empty window.
    if (C < 2 || R < 2)
        obiekty::zglos_blad(obiekty::kod_za_maly_raster, nazwa);
    return pasmo;
}

namespace {

// The grid o reads into, built aside: the model's own is replaced only
// once nothing can fail any more.
obiekty::siatka_wysokosci siatka_odczytu(const odczyt& o)
{
    const auto [k1, w1] =
        obiekty::wymiary_siatki(static_cast<std::int32_t>(o.kolumn), static_cast<std::int32_t>(o.wierszy));
    obiekty::siatka_wysokosci nowa;
    obiekty::przydziel_albo_zglos([&, k1 = k1, w1 = w1] { nowa.zmien_wymiary(k1, w1); });
    return nowa;
}

// The map of the cells read by o into nowa with zapis: kolumn x wierszy
// points of the raster's cells every krok_mapy, the cell's size from the
// dataset.
obiekty::mapa_rastra mapa_odczytu(GDALDatasetH zbior, GDALRasterBandH pasmo, obiekty::siatka_wysokosci& nowa,
                                  zapis_komorek& zapis, const odczyt& o, std::size_t kolumn, std::size_t wierszy,
                                  int krok_mapy, const std::string& nazwa)
{
    const int C = GDALGetRasterBandXSize(pasmo), R = GDALGetRasterBandYSize(pasmo);
    komorka_terenu komorka = rozmiar_komorki(zbior, pasmo, C, R);
    komorka.dlugosc *= krok_mapy;

    straz_wczytywania::sprawdz();
    if (zapis.waznych == 0)
        obiekty::zglos_blad(obiekty::kod_brak_wysokosci, nazwa);
    zapis.wypelnij_braki();

    const pasma_wysokosci p =
        wyznacz_pasma(komorki_rastra{nowa.wiersz(1) + 1, o.kolumn, o.wierszy, nowa.size(), 1, 1}, zapis.brak);
    const auto kolumny = static_cast<std::int32_t>(kolumn), wiersze = static_cast<std::int32_t>(wierszy);
    const double skala =
        wyznacz_skale(zapis.najnizsza, zapis.najwyzsza, komorka.dlugosc, kolumny, wiersze, komorka.proporcja);

    obiekty::mapa_rastra mapa;
    mapa.wysokosci.przejmij(nowa);
    mapa.brak_danych.przejmij(zapis.brak);
    mapa.wiersze = wiersze;
    mapa.kolumny = kolumny;
    mapa.skala = skala;
    mapa.ulozenie.poziom_odniesienia = wyznacz_odniesienie(zapis.najnizsza, zapis.najwyzsza);
    mapa.ulozenie.skala_widoku = wyznacz_skale_widoku(kolumny, wiersze, komorka.proporcja);
    mapa.ulozenie.proporcja_komorek = komorka.proporcja;
    mapa.pasma = p;
    if (krok_mapy > 1)
        mapa.informacja = "Mapa " + rozmiar_tekstem(C, R) + " wczytana co " + std::to_string(krok_mapy) +
                          ". punkt: " + rozmiar_tekstem(kolumn, wierszy);
    return mapa;
}

}  // namespace

obiekty::mapa_rastra czytaj_zbior(otwarty_raster raster, const std::string& nazwa)
{
    const CPLErrorHandlerPusher cichy(CPLQuietErrorHandler);
    CPLErrorReset();
    GDALDatasetUniquePtr zbior = std::move(raster.zbior);
    GDALRasterBandH pasmo = pasmo_zbioru(zbior, nazwa);
    const int C = zbior->GetRasterXSize();
    const int R = zbior->GetRasterYSize();
    const odczyt o = wybierz_odczyt(pasmo, C, R);
    obiekty::siatka_wysokosci nowa = siatka_odczytu(o);
    // The nodata value is the overview's own where one is read.
    const wartosc_braku czy_brak(o.pasmo);
    zapis_komorek zapis(nowa, czy_brak, o.typ);
    const blad_odczytu blad(raster.kafle, nazwa, o.krok_mapy / o.krok, C, R);
    if (o.krok == 1)
        czytaj_pasami(o, nowa, zapis, blad);
    else
        czytaj_blokami(o, zapis, blad);
    // A cell of the grid spans krok_mapy of the raster's, either way.
    return mapa_odczytu(GDALDataset::ToHandle(zbior.get()), pasmo, nowa, zapis, o, o.kolumn, o.wierszy, o.krok_mapy,
                        nazwa);
}

obiekty::mapa_rastra czytaj_zgrubnie(GDALDatasetH zbior, GDALRasterBandH pasmo, const plan_strumienia& plan,
                                     const std::vector<kafel_mozaiki>& kafle, const std::string& nazwa,
                                     std::int32_t& wypelnienie)
{
    const int C = GDALGetRasterBandXSize(pasmo), R = GDALGetRasterBandYSize(pasmo);
    const odczyt o = najlepszy_podglad(pasmo, C, R, plan.krok_mapy * plan.krok_zgrubny);
    obiekty::siatka_wysokosci nowa = siatka_odczytu(o);
    const wartosc_braku czy_brak(o.pasmo);
    zapis_komorek zapis(nowa, czy_brak, o.typ);
    const blad_odczytu blad(kafle, nazwa, o.krok_mapy / o.krok, C, R);
    // A mosaic's blocks are its own, not its tiles': read by rows, each
    // tile reads only the rows taken. A tiled GeoTIFF's row of blocks is
    // decoded once, on every core, for its first row taken, and its next
    // rows taken come from GDAL's cache.
    const char* sterownik = GDALGetDriverShortName(GDALGetDatasetDriver(zbior));
    const std::string_view jaki = sterownik ? sterownik : "";
    if (o.krok > 1 && (jaki == "VRT" || (jaki == "GTiff" && o.blok_x < o.C)))
        czytaj_wierszami(o, zapis, blad);
    else
        czytaj_blokami(o, zapis, blad);
    obiekty::mapa_rastra mapa =
        mapa_odczytu(zbior, pasmo, nowa, zapis, o, plan.kolumn, plan.wierszy, plan.krok_mapy, nazwa);
    // Its grid's step is no word to the user where the view coming near
    // reads the file's own cells.
    if (plan.krok_mapy <= obiekty::najwiekszy_krok_okien)
        mapa.informacja.clear();
    wypelnienie = zapis.najnizsza;
    return mapa;
}

}  // namespace import_rastra