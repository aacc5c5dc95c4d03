// A raster dataset read into the terrain model.

#include "odczyt_rastra.h"

#include <ogr_srs_api.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "obiekty.h"
#include "pasma_rastra.h"
#include "plan_odczytu.h"
#include "straz_plikow.h"

namespace import_rastra {

namespace {

// Nearest integer, halves away from zero, held to the 32-bit range.
std::int32_t zaokraglij(double v)
{
    const double r = std::round(v);
    if (r >= 2147483647.0)
        return std::numeric_limits<std::int32_t>::max();
    if (r <= -2147483648.0)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(r);
}

// The band's nodata value, if it has one. A Float32 band's cells compare
// with it in single precision, as they were stored.
struct wartosc_braku {
    bool jest = false;
    double wartosc = 0.0;
    bool pojedyncza = false;

    explicit wartosc_braku(GDALRasterBandH pasmo)
    {
        int ma = 0;
        const GDALDataType typ = GDALGetRasterDataType(pasmo);
#if GDAL_VERSION_NUM >= GDAL_COMPUTE_VERSION(3, 5, 0)
        if (typ == GDT_Int64) {
            wartosc = static_cast<double>(GDALGetRasterNoDataValueAsInt64(pasmo, &ma));
            jest = ma != 0;
            return;
        }
        if (typ == GDT_UInt64) {
            wartosc = static_cast<double>(GDALGetRasterNoDataValueAsUInt64(pasmo, &ma));
            jest = ma != 0;
            return;
        }
#endif
        wartosc = GDALGetRasterNoDataValue(pasmo, &ma);
        jest = ma != 0;
        pojedyncza = typ == GDT_Float32 && std::abs(wartosc) <= std::numeric_limits<float>::max();
    }

    bool operator()(double v) const
    {
        if (!std::isfinite(v))
            return true;
        if (!jest)
            return false;
        if (pojedyncza)
            return static_cast<float>(v) == static_cast<float>(wartosc);
        return v == wartosc;
    }
};

// A cell on the ground: its length along a column (north to south) in
// metres, or in feet where the heights are in feet, 0 where the raster does
// not say where it lies; and its width over that length.
struct komorka_terenu {
    double dlugosc = 0.0;
    double proporcja = 1.0;
};

// Whether a raster with no coordinate system is taken to be in degrees: its
// whole extent within longitude and latitude, its cells under a tenth of a
// unit, as no projected grid's metres or feet are.
bool w_stopniach_bez_ukladu(const double gt[6], int kolumny, int wiersze)
{
    const double x[] = {gt[0], gt[0] + gt[1] * kolumny + gt[2] * wiersze};
    const double y[] = {gt[3], gt[3] + gt[4] * kolumny + gt[5] * wiersze};
    for (int i = 0; i < 2; ++i)
        if (!(std::abs(x[i]) <= 180.0 && std::abs(y[i]) <= 90.0))
            return false;
    return std::hypot(gt[1], gt[4]) < 0.1 && std::hypot(gt[2], gt[5]) < 0.1;
}

komorka_terenu rozmiar_komorki(GDALDatasetH zbior, GDALRasterBandH pasmo, int kolumny, int wiersze)
{
    double gt[6];
    if (GDALGetGeoTransform(zbior, gt) != CE_None)
        return {};
    const double dx = std::hypot(gt[1], gt[4]);
    const double dy = std::hypot(gt[2], gt[5]);
    double na_metry_x = 1.0, na_metry_y = 1.0;
    OGRSpatialReferenceH uklad = GDALGetSpatialRef(zbior);
    const bool katowy = uklad ? OSRIsGeographic(uklad) != 0 : w_stopniach_bez_ukladu(gt, kolumny, wiersze);
    if (katowy) {
        // Angles: a unit of latitude is the same length everywhere, a unit
        // of longitude shrinks with the cosine of the latitude, taken at
        // the raster's middle.
        constexpr double promien_ziemi = 6371008.8;
        constexpr double stopien = 0.017453292519943295;
        const double radiany = uklad ? OSRGetAngularUnits(uklad, nullptr) : stopien;
        const double szerokosc = (gt[3] + gt[4] * kolumny / 2.0 + gt[5] * wiersze / 2.0) * radiany;
        na_metry_y = radiany * promien_ziemi;
        na_metry_x = na_metry_y * std::abs(std::cos(szerokosc));
    } else if (uklad && OSRIsProjected(uklad)) {
        na_metry_x = na_metry_y = OSRGetLinearUnits(uklad, nullptr);
    }
    komorka_terenu k;
    k.dlugosc = dy * na_metry_y;
    const double szerokosc_komorki = dx * na_metry_x;
    if (std::isfinite(k.dlugosc) && k.dlugosc > 0.0 && std::isfinite(szerokosc_komorki) && szerokosc_komorki > 0.0)
        k.proporcja = szerokosc_komorki / k.dlugosc;
    const char* jednostka = GDALGetRasterUnitType(pasmo);
    if (jednostka && (EQUAL(jednostka, "ft") || EQUAL(jednostka, "foot") || EQUAL(jednostka, "feet")))
        k.dlugosc /= 0.3048;
    if (!std::isfinite(k.dlugosc) || k.dlugosc < 0.0)
        k.dlugosc = 0.0;
    return k;
}

// Cells as they are read: heights into the new grid, nodata marked in the
// new grid's mask, the range and count of valid heights kept.
class zapis_komorek {
public:
    zapis_komorek(obiekty::siatka_wysokosci& siatka, const wartosc_braku& czy_brak, GDALDataType typ)
        : siatka_(siatka), czy_brak_(czy_brak)
    {
        // An integer band's cell is nodata when it equals the value, which
        // only an integer within the type's range can.
        if (calkowity(typ) && czy_brak.jest && czy_brak.wartosc == std::trunc(czy_brak.wartosc) &&
            czy_brak.wartosc >= -2147483648.0 && czy_brak.wartosc <= 2147483647.0) {
            brak_calkowity_ = true;
            brak_wartosc_ = static_cast<std::int32_t>(czy_brak.wartosc);
        }
    }

    // The cells of output row r from column c, already in the grid as
    // integers; maska (step krok_maski) or nullptr.
    void calkowite(std::size_t r, std::size_t c, std::size_t n, const GByte* maska, std::size_t krok_maski)
    {
        std::int32_t* cel = komorka(r, c);
        std::int32_t mn = najnizsza, mx = najwyzsza;
        if (!brak_calkowity_ && !maska) {
            // Every cell valid: a loop the compiler makes vector operations
            // of, for rasters of a billion cells.
            for (std::size_t i = 0; i < n; ++i) {
                mn = std::min(mn, cel[i]);
                mx = std::max(mx, cel[i]);
            }
            najnizsza = mn;
            najwyzsza = mx;
            waznych += n;
            return;
        }
        std::size_t wazne = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const std::int32_t h = cel[i];
            if ((brak_calkowity_ && h == brak_wartosc_) || (maska && maska[i * krok_maski] == 0)) {
                oznacz(r, c + i);
                continue;
            }
            mn = std::min(mn, h);
            mx = std::max(mx, h);
            ++wazne;
        }
        najnizsza = mn;
        najwyzsza = mx;
        waznych += wazne;
    }

    // The same from values read as doubles, rounded into the grid.
    void podwojne(std::size_t r, std::size_t c, std::size_t n, const double* wartosci, const GByte* maska,
                  std::size_t krok_maski)
    {
        std::int32_t* cel = komorka(r, c);
        for (std::size_t i = 0; i < n; ++i) {
            if (czy_brak_(wartosci[i]) || (maska && maska[i * krok_maski] == 0)) {
                oznacz(r, c + i);
                continue;
            }
            const std::int32_t h = zaokraglij(wartosci[i]);
            cel[i] = h;
            najnizsza = std::min(najnizsza, h);
            najwyzsza = std::max(najwyzsza, h);
            ++waznych;
        }
    }

    std::int32_t* komorka(std::size_t r, std::size_t c) { return siatka_.wiersz(r + 1) + 1 + c; }

    // Nodata is not drawn; its height, the floor of the relief, keeps the
    // boxes the drawing tests against the view within the relief.
    void wypelnij_braki()
    {
        brak.dla_oznaczonych([&](std::size_t c, std::size_t r) { siatka_.wiersz(r)[c] = najnizsza; });
    }

    // Of the grid's size, cell (r, c) at its point (c + 1, r + 1); empty
    // until a cell is nodata.
    obiekty::maska_brakow brak;
    std::size_t waznych = 0;
    std::int32_t najnizsza = std::numeric_limits<std::int32_t>::max();
    std::int32_t najwyzsza = std::numeric_limits<std::int32_t>::min();

private:
    void oznacz(std::size_t r, std::size_t c)
    {
        if (brak.empty()) {
            try {
                brak.zmien_wymiary(siatka_.size(), siatka_.liczba_wierszy());
            } catch (const std::bad_alloc&) {
                obiekty::zglos_blad(obiekty::kod_brak_pamieci);
            }
        }
        brak.ustaw(c + 1, r + 1);
    }

    obiekty::siatka_wysokosci& siatka_;
    const wartosc_braku& czy_brak_;
    bool brak_calkowity_ = false;
    std::int32_t brak_wartosc_ = 0;
};

template <typename T>
void przydziel(std::vector<T>& v, std::size_t n)
{
    try {
        v.resize(n);
    } catch (const std::bad_alloc&) {
        obiekty::zglos_blad(obiekty::kod_brak_pamieci);
    }
}

// Whether the cells x, y, kolumn x wierszy of a tile's band 1 and its mask
// read every czynnik-th, as the mosaic's read took them, a few rows at a
// time.
bool komorki_czytelne(GDALRasterBandH pasmo, int x, int y, int kolumn, int wierszy, int czynnik)
{
    constexpr std::size_t bajty_porcji = std::size_t{1} << 20;
    GDALRasterBandH maska = maska_pasma(pasmo);
    const int szerokosc = static_cast<int>(w_gore(static_cast<std::size_t>(kolumn), static_cast<std::size_t>(czynnik)));
    const int wysokosc = static_cast<int>(w_gore(static_cast<std::size_t>(wierszy), static_cast<std::size_t>(czynnik)));
    const int porcja = static_cast<int>(std::max<std::size_t>(1, bajty_porcji / (szerokosc * sizeof(double))));
    std::vector<double> wartosci;
    std::vector<GByte> bajty;
    przydziel(wartosci, static_cast<std::size_t>(szerokosc) * std::min(porcja, wysokosc));
    if (maska)
        przydziel(bajty, wartosci.size());
    for (int r = 0; r < wysokosc; r += porcja) {
        const int n = std::min(porcja, wysokosc - r);
        const int y0 = y + r * czynnik;
        const int h = std::min(n * czynnik, y + wierszy - y0);
        if (GDALRasterIO(pasmo, GF_Read, x, y0, kolumn, h, wartosci.data(), szerokosc, n, GDT_Float64, 0, 0) !=
                CE_None ||
            (maska && GDALRasterIO(maska, GF_Read, x, y0, kolumn, h, bajty.data(), szerokosc, n, GDT_Byte, 0, 0) !=
                          CE_None))
            return false;
    }
    return true;
}

// Where a read fails: the raster's name, or in a mosaic, that of the tile
// whose own cells there do not read (or which no longer opens). GDAL's read
// of the mosaic fails whichever tile it was; each tile under the cells is
// read again alone to tell.
class blad_odczytu {
public:
    blad_odczytu(const std::vector<kafel_mozaiki>& kafle, const std::string& nazwa, int czynnik, int C, int R)
        : kafle_(kafle), nazwa_(nazwa), czynnik_(czynnik), C_(C), R_(R)
    {
    }

    // The cells x, y, kolumn x wierszy of the band read, whose cell spans
    // czynnik of the raster's.
    [[noreturn]] void zglos(int x, int y, int kolumn, int wierszy) const
    {
        const int x0 = x * czynnik_, y0 = y * czynnik_;
        const int x1 = std::min(C_, (x + kolumn) * czynnik_), y1 = std::min(R_, (y + wierszy) * czynnik_);
        for (const kafel_mozaiki& k : kafle_) {
            const int kx0 = std::max(x0, k.x), ky0 = std::max(y0, k.y);
            const int kx1 = std::min(x1, k.x + k.kolumn), ky1 = std::min(y1, k.y + k.wierszy);
            // A stopped load reads nothing more; its error is the stop.
            if (kx0 >= kx1 || ky0 >= ky1 || obiekty::wczytywanie_zatrzymane())
                continue;
            const GDALDatasetUniquePtr kafel(GDALDataset::Open(k.sciezka.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
            GDALRasterBandH pasmo = kafel ? GDALGetRasterBand(GDALDataset::ToHandle(kafel.get()), 1) : nullptr;
            if (!pasmo || !komorki_czytelne(pasmo, kx0 - k.x, ky0 - k.y, kx1 - kx0, ky1 - ky0, czynnik_))
                obiekty::zglos_blad(obiekty::kod_blad_odczytu, k.nazwa);
        }
        obiekty::zglos_blad(obiekty::kod_blad_odczytu, nazwa_);
    }

private:
    const std::vector<kafel_mozaiki>& kafle_;
    const std::string& nazwa_;
    int czynnik_, C_, R_;
};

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
        const CPLErr wynik =
            calkowite ? GDALRasterIOEx(o.pasmo, GF_Read, 0, y, o.C, n, zapis.komorka(y0, 0), o.C, n, GDT_Int32,
                                       sizeof(std::int32_t), krok_siatki, &dodatkowe)
                      : GDALRasterIOEx(o.pasmo, GF_Read, 0, y, o.C, n, wartosci.data(), o.C, n, GDT_Float64, 0, 0,
                                       &dodatkowe);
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
                (o.maska &&
                 GDALRasterIO(o.maska, GF_Read, static_cast<int>(x_bloku), static_cast<int>(y_bloku),
                              static_cast<int>(x_konca - x_bloku), static_cast<int>(y_konca - y_bloku), maska.data(),
                              static_cast<int>(x_konca - x_bloku), static_cast<int>(y_konca - y_bloku), GDT_Byte, 0,
                              0) != CE_None))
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

std::string rozmiar_tekstem(std::size_t kolumn, std::size_t wierszy)
{
    return std::to_string(kolumn) + " \u00d7 " + std::to_string(wierszy);
}

}  // namespace

obiekty::mapa_rastra czytaj_zbior(otwarty_raster raster, const std::string& nazwa)
{
    const CPLErrorHandlerPusher cichy(CPLQuietErrorHandler);
    CPLErrorReset();
    GDALDatasetUniquePtr zbior = std::move(raster.zbior);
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
    const odczyt o = wybierz_odczyt(pasmo, C, R);
    const auto [k1, w1] = obiekty::wymiary_siatki(static_cast<std::int32_t>(o.kolumn),
                                                  static_cast<std::int32_t>(o.wierszy));

    // The new grid is built aside; the model's own is replaced only once
    // nothing can fail any more.
    obiekty::siatka_wysokosci nowa;
    try {
        nowa.zmien_wymiary(k1, w1);
    } catch (const std::bad_alloc&) {
        obiekty::zglos_blad(obiekty::kod_brak_pamieci);
    }
    // The nodata value is the overview's own where one is read.
    const wartosc_braku czy_brak(o.pasmo);
    zapis_komorek zapis(nowa, czy_brak, o.typ);
    const blad_odczytu blad(raster.kafle, nazwa, o.krok_mapy / o.krok, C, R);
    if (o.krok == 1)
        czytaj_pasami(o, nowa, zapis, blad);
    else
        czytaj_blokami(o, zapis, blad);
    // A cell of the grid spans krok_mapy of the raster's, either way.
    komorka_terenu komorka = rozmiar_komorki(GDALDataset::ToHandle(zbior.get()), pasmo, C, R);
    komorka.dlugosc *= o.krok_mapy;
    zbior.reset();

    straz_wczytywania::sprawdz();
    if (zapis.waznych == 0)
        obiekty::zglos_blad(obiekty::kod_brak_wysokosci, nazwa);
    zapis.wypelnij_braki();

    const pasma_wysokosci p =
        wyznacz_pasma(komorki_rastra{nowa.wiersz(1) + 1, o.kolumn, o.wierszy, nowa.size(), 1, 1}, zapis.brak);
    const auto kolumny = static_cast<std::int32_t>(o.kolumn), wiersze = static_cast<std::int32_t>(o.wierszy);
    const double skala =
        wyznacz_skale(zapis.najnizsza, zapis.najwyzsza, komorka.dlugosc, kolumny, wiersze, komorka.proporcja);

    obiekty::mapa_rastra mapa;
    mapa.wysokosci.przejmij(nowa);
    mapa.brak_danych.przejmij(zapis.brak);
    mapa.wiersze = wiersze;
    mapa.kolumny = kolumny;
    mapa.skala = skala;
    mapa.poziom_odniesienia = wyznacz_odniesienie(zapis.najnizsza, zapis.najwyzsza);
    mapa.skala_widoku = wyznacz_skale_widoku(kolumny, wiersze, komorka.proporcja);
    mapa.proporcja_komorek = komorka.proporcja;
    mapa.pasma = p;
    if (o.krok_mapy > 1)
        mapa.informacja = "Mapa " + rozmiar_tekstem(C, R) + " wczytana co " + std::to_string(o.krok_mapy) +
                          ". punkt: " + rozmiar_tekstem(o.kolumn, o.wierszy);
    return mapa;
}

}  // namespace import_rastra
