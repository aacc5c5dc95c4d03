// A streamed raster: the first picture spread over the whole grid, tiles
// drawn no finer than the cells read, the blocks asked for nearest the
// view's middle first, neighbours meeting across read and unread blocks,
// and, once a view's blocks are in, its frame that of the whole map.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "bufory_terenu.h"
#include "doczytywanie.h"
#include "gl_nagrywarka.h"
#include "model_testowy.h"
#include "odcinki_terenu.h"
#include "poziomy_szczegolow.h"
#include "poziomy_w_widoku.h"
#include "rysowanie.h"
#include "widok_testowy.h"

using namespace obiekty;

namespace {

// The map: 96 x 96 cells, read first every 8th cell, in blocks of 16, its
// tiles 8 x 8 cells, so that a tile at the coarse step is one cell.
constexpr std::int32_t bok = 96, krok = 8, bok_bloku = 16;

std::int32_t teren(std::int32_t c, std::int32_t r)
{
    return static_cast<std::int32_t>(40 * std::sin(c * 0.3) + 30 * std::cos(r * 0.23)) + (c * r) % 7;
}
bool dziura(std::int32_t c, std::int32_t r) { return (c * 5 + r * 3) % 29 == 0; }

// The reader stood in for: what was asked, and how many it takes.
std::vector<std::uint32_t> zadane;
std::size_t pojemnosc = 1000;
bool zakonczono = false;
bool zadaj(std::uint32_t nr)
{
    if (zadane.size() >= pojemnosc)
        return false;
    zadane.push_back(nr);
    return true;
}
void odbierz() {}
void zakoncz()
{
    zakonczono = true;
    doczytywanie = {};
}

siatka_wysokosci kopia(const siatka_wysokosci& s)
{
    siatka_wysokosci k;
    k.zmien_wymiary(s.size(), s.liczba_wierszy());
    for (std::size_t r = 0; r < s.liczba_wierszy(); ++r)
        std::memcpy(k.wiersz(r), s.wiersz(r), s.size() * sizeof(std::int32_t));
    return k;
}

// A view from dead above (pitched pochylenie) of the point at grid column c,
// row r, cells some 10 pixels across.
testy::widok widok_na(float pochylenie, std::int32_t c, std::int32_t r)
{
    return testy::widok_na_punkt(testy::widok_z_gory(pochylenie, 0, 8.0f), c, r, bok, bok);
}

class Doczytywanie : public testy::ModelTerenu {
protected:
    void SetUp() override
    {
        testy::ModelTerenu::SetUp();
        zadane.clear();
        pojemnosc = 1000;
        zakonczono = false;
    }
    void TearDown() override
    {
        nagrywarka::domyslne_macierze();
        testy::ModelTerenu::TearDown();
    }

    // The whole map as its file has it, kept aside in plik, then the model
    // made its stream's first picture: every krok-th point read.
    void strumien(bool z_dziurami)
    {
        skala = 1.0;
        ustaw_pasma({-100, 0, 0, 20, 20, 50, 50, 200});
        ksztalt_platu = {64, 8};
        testy::wypelnij_siatke(bok, bok, teren, z_dziurami ? dziura : nullptr, 0, 0);
        tryb_rysowania = "wypelnienie";
        precyzja = 1;
        poziomy_szczegolow = true;
        od_pierwszej_komorki = true;
        plik = kopia(wysokosci);
        braki_pliku = maska_brakow{};
        const std::size_t n = (bok + krok - 1) / krok + 1;
        siatka_wysokosci zgrubna;
        zgrubna.zmien_wymiary(n, n);
        maska_brakow braki;
        if (z_dziurami) {
            braki_pliku.zmien_wymiary(plik.size(), plik.liczba_wierszy());
            braki.zmien_wymiary(n, n);
        }
        for (std::size_t r = 1; r < n; ++r)
            for (std::size_t c = 1; c < n; ++c) {
                zgrubna[c][r] = plik[(c - 1) * krok + 1][(r - 1) * krok + 1];
                if (z_dziurami && brak_danych((c - 1) * krok + 1, (r - 1) * krok + 1))
                    braki.ustaw(c, r);
            }
        if (z_dziurami)
            brak_danych.dla_oznaczonych([&](std::size_t c, std::size_t r) { braki_pliku.ustaw(c, r); });
        rozciagnij_zgrubna(model.mapa, zgrubna, braki, krok, bok_bloku);
        wysokosci.zmieniono();
        doczytywanie = {.zadaj = &zadaj, .odbierz = &odbierz, .zakoncz = &zakoncz};
    }

    // Block nr as the reader would bring it: the file's cells, told.
    void dostarcz(std::uint32_t nr)
    {
        const std::size_t x0 = nr % static_cast<std::uint32_t>(model.mapa.bloki.kolumn) * bok_bloku;
        const std::size_t y0 = nr / static_cast<std::uint32_t>(model.mapa.bloki.kolumn) * bok_bloku;
        for (std::size_t r = y0 + 1; r <= std::min<std::size_t>(y0 + bok_bloku, bok); ++r)
            for (std::size_t c = x0 + 1; c <= std::min<std::size_t>(x0 + bok_bloku, bok); ++c) {
                wysokosci[c][r] = plik[c][r];
                if (!brak_danych.empty())
                    brak_danych.ustaw(c, r, !braki_pliku.empty() && braki_pliku(c, r));
            }
        blok_wczytany(nr);
    }

    // Frames until nothing more is asked, each bringing what the last asked.
    void dostarczaj_az_do_konca()
    {
        for (int klatka = 0; klatka < 50; ++klatka) {
            for (const std::uint32_t nr : zadane)
                dostarcz(nr);
            zadane.clear();
            klatka_();
            if (zadane.empty())
                return;
        }
        FAIL() << "the frames never stopped asking";
    }

    std::vector<nagrywarka::prymityw> klatka_()
    {
        nagrywarka::wyczysc();
        rysuj_teren();
        return nagrywarka::elementy(nagrywarka::prymitywy());
    }

    // The frame of the whole map, as read without a stream.
    std::vector<nagrywarka::prymityw> klatka_calej_mapy()
    {
        siatka_wysokosci strumienia = std::move(wysokosci);
        maska_brakow braki_strumienia = std::move(brak_danych);
        bloki_mapy bloki = std::move(model.mapa.bloki);
        model.mapa.bloki = {};
        wysokosci = kopia(plik);
        if (!braki_pliku.empty()) {
            brak_danych.zmien_wymiary(plik.size(), plik.liczba_wierszy());
            braki_pliku.dla_oznaczonych([&](std::size_t c, std::size_t r) { brak_danych.ustaw(c, r); });
        }
        const auto elementy = klatka_();
        wysokosci = std::move(strumienia);
        brak_danych = std::move(braki_strumienia);
        model.mapa.bloki = std::move(bloki);
        return elementy;
    }

    siatka_wysokosci plik;
    maska_brakow braki_pliku;
};

TEST(RozciagnietaZgrubna, EveryPointTakesTheHeightAndDataOfTheCoarsePointNearestIt)
{
    struct przypadek {
        std::int32_t kolumny, wiersze, krok;
    };
    for (const przypadek p : {przypadek{96, 96, 8}, {97, 50, 4}, {33, 65, 16}, {10, 3, 2}, {9, 9, 8}}) {
        SCOPED_TRACE(std::to_string(p.kolumny) + " x " + std::to_string(p.wiersze) + " every " +
                     std::to_string(p.krok));
        const std::size_t K = static_cast<std::size_t>(p.krok);
        const std::size_t zk = (static_cast<std::size_t>(p.kolumny) + K - 1) / K + 1;
        const std::size_t zw = (static_cast<std::size_t>(p.wiersze) + K - 1) / K + 1;
        siatka_wysokosci zgrubna;
        zgrubna.zmien_wymiary(zk, zw);
        maska_brakow braki;
        braki.zmien_wymiary(zk, zw);
        for (std::size_t r = 1; r < zw; ++r)
            for (std::size_t c = 1; c < zk; ++c) {
                zgrubna[c][r] = static_cast<std::int32_t>(c * 1000 + r);
                if ((c + 2 * r) % 3 == 0)
                    braki.ustaw(c, r);
            }
        mapa_terenu m;
        m.kolumny = p.kolumny;
        m.wiersze = p.wiersze;
        rozciagnij_zgrubna(m, zgrubna, braki, p.krok, 4);
        ASSERT_EQ(m.wysokosci.size(), static_cast<std::size_t>(p.kolumny) + 1);
        ASSERT_EQ(m.wysokosci.liczba_wierszy(), static_cast<std::size_t>(p.wiersze) + 1);
        for (std::size_t r = 1; r <= static_cast<std::size_t>(p.wiersze); ++r)
            for (std::size_t c = 1; c <= static_cast<std::size_t>(p.kolumny); ++c) {
                const std::int32_t h = m.wysokosci[c][r];
                const std::size_t zc = static_cast<std::size_t>(h) / 1000, zr = static_cast<std::size_t>(h) % 1000;
                ASSERT_TRUE(zc >= 1 && zc < zk && zr >= 1 && zr < zw) << c << ", " << r << ": " << h;
                // No coarse point lies nearer than the one taken.
                const auto odleglosc = [K](std::size_t punkt, std::size_t z) {
                    const auto a = static_cast<double>(punkt - 1), b = static_cast<double>((z - 1) * K);
                    return std::abs(a - b);
                };
                for (std::size_t inny = 1; inny < zk; ++inny)
                    ASSERT_LE(odleglosc(c, zc), odleglosc(c, inny)) << c << ", " << r;
                for (std::size_t inny = 1; inny < zw; ++inny)
                    ASSERT_LE(odleglosc(r, zr), odleglosc(r, inny)) << c << ", " << r;
                ASSERT_EQ(m.brak_danych(c, r), braki(zc, zr)) << c << ", " << r;
            }
        // The coarse points themselves, exactly where they lie.
        for (std::size_t r = 1; r < zw; ++r)
            for (std::size_t c = 1; c < zk; ++c)
                EXPECT_EQ(m.wysokosci[(c - 1) * K + 1][(r - 1) * K + 1], zgrubna[c][r]);
        EXPECT_EQ(m.bloki.kolumn, (p.kolumny + 3) / 4);
        EXPECT_EQ(m.bloki.wierszy, (p.wiersze + 3) / 4);
        EXPECT_EQ(m.bloki.stan.size(), static_cast<std::size_t>(m.bloki.kolumn * m.bloki.wierszy));
    }
    // A coarse grid that is not every krok-th point of the map's.
    siatka_wysokosci zgrubna;
    zgrubna.zmien_wymiary(5, 5);
    mapa_terenu m;
    m.kolumny = m.wiersze = 40;
    try {
        rozciagnij_zgrubna(m, zgrubna, maska_brakow{}, 8, 16);
        FAIL() << "a coarse grid of the wrong size is taken";
    } catch (const blad_mapy& b) {
        EXPECT_EQ(b.kod(), kod_zakres);
    }
}

TEST_F(Doczytywanie, TilesOverUnreadBlocksAreDrawnAtTheCoarseStepAndAskNearestTheMiddleFirst)
{
    strumien(false);
    const auto w = widok_na(90, 40, 56);
    nagrywarka::ustaw_macierze(w.model, w.rzut);
    const auto zgrubna = klatka_();
    ASSERT_FALSE(zgrubna.empty());
    const std::int64_t x0 = bok / 2, z0 = bok / 2;
    for (const auto& p : zgrubna)
        for (const auto& v : p.wierzcholki) {
            const auto c = static_cast<std::int64_t>(v.p.x) + x0, r = static_cast<std::int64_t>(v.p.z) + z0;
            ASSERT_TRUE((c - 1) % krok == 0 && (r - 1) % krok == 0)
                << "a point between coarse ones: " << c << ", " << r;
            EXPECT_EQ(v.p.y, plik[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)]);
        }
    ASSERT_GE(zadane.size(), 8u);
    // Grid point (40, 56) is cell (39, 55), in block column 2 of 6, row 3:
    // among the blocks of the first tile asked, and the last asked farther.
    const auto pierwsze = std::vector<std::uint32_t>(zadane.begin(), zadane.begin() + 4);
    EXPECT_NE(std::find(pierwsze.begin(), pierwsze.end(), 3u * 6 + 2), pierwsze.end());
    const auto od_srodka = [](std::uint32_t nr) { return std::hypot(nr % 6 - 2.0, nr / 6 - 3.0); };
    EXPECT_GT(od_srodka(zadane.back()), od_srodka(zadane.front()));
    EXPECT_GT(doczytywanie_teraz().czekajacych_platow, 0u);
    EXPECT_EQ(doczytywanie_teraz().w_drodze, zadane.size());
    // Asked once: the next frame asks for none of them again.
    const std::set<std::uint32_t> raz(zadane.begin(), zadane.end());
    EXPECT_EQ(raz.size(), zadane.size());
    zadane.clear();
    klatka_();
    EXPECT_TRUE(zadane.empty());
    EXPECT_GT(zgrubna.size(), 0u);
    const auto cala = klatka_calej_mapy();
    EXPECT_GT(cala.size(), zgrubna.size() * 16) << "the whole map's frame draws every cell";
}

TEST_F(Doczytywanie, OnceAViewsBlocksAreInItsFrameIsTheWholeMapsAtACornerTheMiddleAndABlocksEdge)
{
    struct miejsce {
        const char* opis;
        std::int32_t c, r;
    };
    for (const bool dziury : {false, true})
        for (const char* tryb : {"wypelnienie", "siatka"})
            for (const float pochylenie : {90.0f, 60.0f})
                for (const miejsce m :
                     {miejsce{"a corner", 6, 90}, {"the middle", 48, 48}, {"a block's edge", 33, 60}}) {
                    SCOPED_TRACE(std::string(m.opis) + ", " + tryb + (dziury ? ", voids" : "") + ", pitch " +
                                 std::to_string(pochylenie));
                    testy::wyzeruj_model();
                    zadane.clear();
                    strumien(dziury);
                    tryb_rysowania = tryb;
                    const auto w = widok_na(pochylenie, m.c, m.r);
                    nagrywarka::ustaw_macierze(w.model, w.rzut);
                    const auto cala = klatka_calej_mapy();
                    zwolnij_bufory();
                    const auto przed = klatka_();
                    EXPECT_NE(przed, cala);
                    dostarczaj_az_do_konca();
                    EXPECT_EQ(doczytywanie_teraz().czekajacych_platow, 0u);
                    if (m.c < bok / 4 && pochylenie == 90.0f) {
                        EXPECT_LT(doczytywanie_teraz().wczytanych, doczytywanie_teraz().blokow / 2)
                            << "only the blocks in view are read";
                    }
                    EXPECT_EQ(klatka_(), cala);
                }
}

TEST_F(Doczytywanie, ATileWaitingForItsBlocksMeetsItsNeighboursAtTheCoarserLevel)
{
    strumien(false);
    // Four blocks read: the tiles within them at their own level, those
    // around still coarse, every edge at the coarser of its two tiles.
    for (const std::uint32_t nr : {1u * 6 + 1, 1u * 6 + 2, 2u * 6 + 1, 2u * 6 + 2})
        dostarcz(nr);
    const auto z = *zakres_terenu();
    const auto v = testy::wyznacz_w_widoku(z, widok_na(90, 40, 40), {0, 0, 615, 491});
    for (const std::uint32_t nr : v.w_widoku) {
        const plat& p = v.k.platy[nr];
        EXPECT_EQ(p.czeka, p.poziomy.poziom == 3) << nr;
        EXPECT_GE(p.poziomy.poziom, najdrobniejszy_poziom(z, v.k.obszar(z, nr))) << nr;
    }
    testy::sprawdz_krawedzie(v);
    const std::set<int>& poziomy = v.poziomy;
    EXPECT_EQ(poziomy, (std::set<int>{0, 3})) << "tiles over the block read at full detail, the rest coarse";
}

TEST_F(Doczytywanie, ABlockReadRaisesTheTerrainsHeightsWhereItsCellsRise)
{
    strumien(false);
    // A peak between coarse points, which the first picture cannot know.
    plik[45][45] = 900;
    const double x = 45 - bok / 2, z = 45 - bok / 2;
    EXPECT_GT(odleglosc_od_terenu(x, 600, z), 400.0);
    dostarcz(2 * 6 + 2);
    EXPECT_LT(odleglosc_od_terenu(x, 600, z), 1.0);
    EXPECT_GT(wysokosc_terenu_w_scenie(x, z), 800.0);
}

TEST_F(Doczytywanie, AnyLoadEndsTheStreamAndTheNewMapAsksForNothing)
{
    strumien(false);
    wczytaj(testy::mapa(4, 4, "1", {-1, 0, 0, 5, 5, 9, 9, 20}, std::vector<int>(16, 3)));
    EXPECT_TRUE(zakonczono);
    EXPECT_FALSE(model.mapa.bloki.strumien());
    klatka_();
    EXPECT_TRUE(zadane.empty());
    EXPECT_EQ(doczytywanie_teraz().blokow, 0u);
}

}  // namespace
