#include "plan_odczytu.h"

#include <algorithm>
#include <cmath>

#include "obiekty.h"

namespace import_rastra {

bool calkowity(GDALDataType typ)
{
    return typ == GDT_Byte || typ == GDT_UInt16 || typ == GDT_Int16 || typ == GDT_Int32;
}

GDALRasterBandH maska_pasma(GDALRasterBandH pasmo)
{
    return (GDALGetMaskFlags(pasmo) & (GMF_ALL_VALID | GMF_NODATA)) ? nullptr : GDALGetMaskBand(pasmo);
}

odczyt::odczyt(GDALRasterBandH p, int k, int czynnik) : pasmo(p), maska(maska_pasma(p)), krok(k), krok_mapy(k * czynnik)
{
    C = GDALGetRasterBandXSize(p);
    R = GDALGetRasterBandYSize(p);
    kolumn = w_gore(static_cast<std::size_t>(C), static_cast<std::size_t>(k));
    wierszy = w_gore(static_cast<std::size_t>(R), static_cast<std::size_t>(k));
    GDALGetBlockSize(p, &blok_x, &blok_y);
    blok_x = std::clamp(blok_x, 1, C);
    blok_y = std::clamp(blok_y, 1, R);
    typ = GDALGetRasterDataType(p);
}

std::size_t odczyt::rozmiar_typu() const
{
    return static_cast<std::size_t>(std::max(GDALGetDataTypeSizeBytes(typ), 1));
}

std::size_t odczyt::wierszy_pasa() const
{
    const std::size_t by = static_cast<std::size_t>(blok_y);
    const std::size_t wiersz = static_cast<std::size_t>(C) * 8;
    const std::size_t bloki = std::max<std::size_t>(1, bajty_pasa / (wiersz * by));
    return std::min(bloki * by, static_cast<std::size_t>(R));
}

std::size_t odczyt::potrzeba() const
{
    const std::size_t komorek = kolumn * wierszy;
    std::size_t bajtow =
        (kolumn + 1) * (wierszy + 1) * sizeof(std::int32_t) + obiekty::pamiec_rysowania_siatki(kolumn + 1, wierszy + 1);
    // The mask stays with the grid, the sample goes.
    bajtow += obiekty::maska_brakow::pamiec_na(kolumn + 1, wierszy + 1) +
              std::min(komorek, probka_pasm) * sizeof(std::int32_t);
    const bool podwojne = !calkowity(typ);
    if (krok == 1) {
        const std::size_t h = wierszy_pasa();
        const std::size_t szerokosc =
            w_gore(static_cast<std::size_t>(C), static_cast<std::size_t>(blok_x)) * static_cast<std::size_t>(blok_x);
        bajtow += szerokosc * h * rozmiar_typu() + (podwojne ? static_cast<std::size_t>(C) * h * 8 : 0);
        if (maska)
            bajtow += 2 * szerokosc * h;
    } else {
        const std::size_t blok = static_cast<std::size_t>(blok_x) * static_cast<std::size_t>(blok_y);
        bajtow += blok * rozmiar_typu() + (podwojne ? kolumn * 8 : 0);
        if (maska)
            bajtow += 2 * blok;
    }
    return bajtow;
}

bool odczyt::miesci_sie() const { return potrzeba() <= obiekty::dostepna_pamiec_siatki(); }

odczyt najlepszy_podglad(GDALRasterBandH pasmo, int C, int R, int k)
{
    odczyt wybrany(pasmo, k);
    // An overview of factor f holds ceil(C / f) x ceil(R / f) cells; read
    // at step k / f it gives the same cells as the band at step k, decoding
    // far fewer bytes.
    int najlepszy = 1;
    for (int i = 0, n = GDALGetOverviewCount(pasmo); i < n; ++i) {
        GDALRasterBandH p = GDALGetOverview(pasmo, i);
        if (!p)
            continue;
        const int oc = GDALGetRasterBandXSize(p), orr = GDALGetRasterBandYSize(p);
        if (oc < 1 || orr < 1)
            continue;
        const int f = static_cast<int>(std::lround(static_cast<double>(C) / oc));
        if (f <= najlepszy || k % f != 0 || w_gore(C, f) != static_cast<std::size_t>(oc) ||
            w_gore(R, f) != static_cast<std::size_t>(orr))
            continue;
        odczyt z_podgladu(p, k / f, f);
        if (z_podgladu.kolumn == wybrany.kolumn && z_podgladu.wierszy == wybrany.wierszy && z_podgladu.miesci_sie()) {
            wybrany = z_podgladu;
            najlepszy = f;
        }
    }
    return wybrany;
}

odczyt wybierz_odczyt(GDALRasterBandH pasmo, int C, int R)
{
    bool calosc = true;
    try {
        obiekty::wymiary_siatki(C, R);
    } catch (const obiekty::blad_mapy& b) {
        if (b.kod() != obiekty::kod_brak_pamieci)
            throw;
        calosc = false;
    }
    if (calosc) {
        odczyt o(pasmo, 1);
        if (o.miesci_sie())
            return o;
    }
    // potrzeba() falls as the step grows.
    int od = 2, do_ = std::min(C, R) - 1;
    if (do_ < od || !odczyt(pasmo, do_).miesci_sie())
        obiekty::zglos_blad(obiekty::kod_brak_pamieci);
    while (od < do_) {
        const int k = od + (do_ - od) / 2;
        if (odczyt(pasmo, k).miesci_sie())
            do_ = k;
        else
            od = k + 1;
    }
    return najlepszy_podglad(pasmo, C, R, od);
}

}  // namespace import_rastra
