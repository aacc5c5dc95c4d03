// A raster streamed through the reader process: its first picture the
// file's every k-th cell, each block and window asked for the file's own
// cells, a load or a reader's death mid-stream ending it with nothing of it
// arriving after, a tile failing mid-stream named in the frame's error.

#include <gdal.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "doczytywanie.h"
#include "klient.h"
#include "obiekty.h"
#include "protokol.h"
#include "rastry_testowe.h"
#include "sesja.h"

namespace {

namespace fs = std::filesystem;
using namespace obiekty;

// Just past what is read whole, tiled, a void in it.
constexpr int C = 4200, R = 4100;
constexpr double brak = -32768;

double wartosc(int c, int r)
{
    if ((c - 1000) * (c - 1000) + (r - 700) * (r - 700) < 300 * 300)
        return brak;
    return (c * 7 + r * 13) % 2000 - 300;
}

// Calls the frame's take of what arrived until blocks nr are all in.
void czekaj_na_bloki(const std::vector<std::uint32_t>& nr)
{
    const auto koniec = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        ASSERT_TRUE(doczytywanie.odbierz) << "the stream ended";
        doczytywanie.odbierz();
        bool wszystkie = true;
        for (const std::uint32_t n : nr)
            wszystkie &= model.mapa.bloki.stan[n] == stan_bloku::wczytany;
        if (wszystkie)
            return;
        ASSERT_LT(std::chrono::steady_clock::now(), koniec) << "the blocks never came";
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Calls the frame's take of what arrived until windows nr are all whole;
// every window told whole on the way.
std::vector<std::uint32_t> czekaj_na_okna(const std::vector<std::uint32_t>& nr)
{
    std::vector<std::uint32_t> wczytane;
    const auto koniec = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        if (!doczytywanie.odbierz) {
            ADD_FAILURE() << "the stream ended";
            return wczytane;
        }
        doczytywanie.odbierz();
        for (const std::uint32_t n : wez_wczytane_okna())
            wczytane.push_back(n);
        if (std::ranges::all_of(nr, [&](std::uint32_t n) { return std::ranges::count(wczytane, n) == 1; }))
            return wczytane;
        if (std::chrono::steady_clock::now() >= koniec) {
            ADD_FAILURE() << "the windows never came";
            return wczytane;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Window nr, whole, holds the file's cells (plik; brak where it has none)
// at its step, a cell without data the stream's floor podloga.
void sprawdz_okno(std::uint32_t nr, const std::function<double(int, int)>& plik, std::int32_t podloga)
{
    const auto o = model.mapa.bloki.okna.find(nr);
    ASSERT_NE(o, model.mapa.bloki.okna.end()) << "window " << nr;
    const okno_szczegolow& s = o->second;
    ASSERT_TRUE(s.wczytane);
    ASSERT_EQ(s.wysokosci.size(), s.okno.komorek());
    ASSERT_EQ(s.braki.size(), s.okno.komorek());
    for (std::size_t r = 0; r < s.okno.h; ++r)
        for (std::size_t c = 0; c < s.okno.w; ++c) {
            const int x = static_cast<int>(s.okno.x0 + c * s.okno.krok),
                      y = static_cast<int>(s.okno.y0 + r * s.okno.krok);
            const double w = plik(x, y);
            const std::size_t i = r * s.okno.w + c;
            ASSERT_EQ(s.braki[i], w == brak ? 1 : 0) << x << ", " << y;
            ASSERT_EQ(s.wysokosci[i], w == brak ? podloga : w) << x << ", " << y;
        }
}

// The error the stream ends with, the frame's take of what arrived called
// until one comes or the wait runs out; nothing where none came.
std::optional<blad_mapy> blad_strumienia(std::chrono::seconds najdluzej = std::chrono::seconds(60))
{
    const auto koniec = std::chrono::steady_clock::now() + najdluzej;
    try {
        while (doczytywanie.odbierz && std::chrono::steady_clock::now() < koniec) {
            doczytywanie.odbierz();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    } catch (const blad_mapy& b) {
        return b;
    }
    return std::nullopt;
}

class Strumien : public testy::ModelTerenu {
public:
    static void SetUpTestSuite()
    {
        folder_ = fs::temp_directory_path() / ("melvan3d-strumien-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        testy::geotiff t(C, R, GDT_Int16);
        t.wartosc = wartosc;
        t.brak = brak;
        t.komorka = 30.0;
        t.epsg = 32634;
        t.polnoc = 5600000;
        t.zachod = 500000;
        t.opcje = {"TILED=YES"};
        testy::zapisz_geotiff((folder_ / "duzy.tif").string(), t);
    }
    static void TearDownTestSuite() { fs::remove_all(folder_); }

    void SetUp() override
    {
        ModelTerenu::SetUp();
        czytnik::zarejestruj_czytnik(MELVAN_CZYTNIK);
    }

    static std::string duzy() { return (folder_ / "duzy.tif").string(); }

    // The stream's floor, which the grid's points without data hold: the
    // void's middle's.
    static std::int32_t podloga()
    {
        const std::size_t f = static_cast<std::size_t>(model.mapa.bloki.krok_siatki);
        EXPECT_TRUE(brak_danych(1000 / f + 1, 700 / f + 1));
        return wysokosci[1000 / f + 1][700 / f + 1];
    }

    // Asks for blocks nr, as frames would.
    static void zadaj(const std::vector<std::uint32_t>& nr)
    {
        for (const std::uint32_t n : nr) {
            ASSERT_TRUE(doczytywanie.zadaj(n));
            model.mapa.bloki.stan[n] = stan_bloku::zadany;
        }
    }

    static inline fs::path folder_;
};

TEST_F(Strumien, TheFirstPictureIsTheFilesEveryKthCellAndABlockItsOwnCellsAtACornerTheMiddleAndAnEdge)
{
    struct przypadek {
        std::size_t budzet;  // the map's memory budget (0: the machine's)
        int krok;            // the grid's step it leaves
        std::int32_t zgrubny;
    };
    for (const przypadek p : {przypadek{0, 1, 8}, {40u << 20, 2, 4}}) {
        SCOPED_TRACE("every " + std::to_string(p.krok) + " cells");
        testy::wyzeruj_model();
        czytnik::zarejestruj_czytnik(MELVAN_CZYTNIK);
        limit_pamieci_mapy = p.budzet;
        wczytaj_mape(duzy());
        const bloki_mapy& b = model.mapa.bloki;
        ASSERT_TRUE(b.strumien());
        const std::size_t f = static_cast<std::size_t>(p.krok);
        const std::size_t kolumn = (C + f - 1) / f, wierszy = (R + f - 1) / f;
        EXPECT_EQ(kolumny, static_cast<std::int32_t>(kolumn));
        EXPECT_EQ(wiersze, static_cast<std::int32_t>(wierszy));
        ASSERT_EQ(b.krok_zgrubny, p.zgrubny) << "about 1024 coarse points along the longer side";
        // Point (c + 1, r + 1) of the grid holds the raster's cell (c f, r f).
        const auto sprawdz = [&](std::size_t c, std::size_t r, const std::string& gdzie) {
            const double w = wartosc(static_cast<int>(c * f), static_cast<int>(r * f));
            ASSERT_EQ(brak_danych(c + 1, r + 1), w == brak) << gdzie << c << ", " << r;
            if (w != brak) {
                ASSERT_EQ(wysokosci[c + 1][r + 1], w) << gdzie << c << ", " << r;
            }
        };
        const std::size_t K = static_cast<std::size_t>(b.krok_zgrubny);
        for (std::size_t r = 0; r < wierszy; r += K)
            for (std::size_t c = 0; c < kolumn; c += K)
                sprawdz(c, r, "coarse ");
        EXPECT_NE(czytnik::proces_czytnika(), 0) << "the reader stays while it streams";
        // A corner, a block in the void's edge, the last block: partial both ways.
        const std::uint32_t ostatni = static_cast<std::uint32_t>(b.kolumn * b.wierszy - 1);
        const std::uint32_t w_srodku =
            static_cast<std::uint32_t>(700 / f / static_cast<std::size_t>(b.bok) * static_cast<std::size_t>(b.kolumn) +
                                       1000 / f / static_cast<std::size_t>(b.bok));
        const std::vector<std::uint32_t> bloki{0, w_srodku, ostatni};
        zadaj(bloki);
        czekaj_na_bloki(bloki);
        for (const std::uint32_t nr : bloki) {
            const std::size_t x0 = nr % static_cast<std::uint32_t>(b.kolumn) * static_cast<std::size_t>(b.bok);
            const std::size_t y0 = nr / static_cast<std::uint32_t>(b.kolumn) * static_cast<std::size_t>(b.bok);
            for (std::size_t r = y0; r < std::min<std::size_t>(y0 + b.bok, wierszy); ++r)
                for (std::size_t c = x0; c < std::min<std::size_t>(x0 + b.bok, kolumn); ++c)
                    sprawdz(c, r, "block " + std::to_string(nr) + " at ");
        }
        EXPECT_EQ(doczytywanie_teraz().wczytanych, 3u);
        EXPECT_EQ(b.krok_siatki, p.krok);
        EXPECT_EQ(b.kolumn_rastra, static_cast<std::uint32_t>(C));
        EXPECT_EQ(b.wierszy_rastra, static_cast<std::uint32_t>(R));
    }
}

TEST_F(Strumien, ALoadMidStreamEndsItAndNothingOfTheOldRasterReachesTheNewMap)
{
    wczytaj_mape(duzy());
    ASSERT_TRUE(model.mapa.bloki.strumien());
    const pid_t czytnik = czytnik::proces_czytnika();
    zadaj({0, 1, 2, 3, 4, 5, 6, 7});
    wczytaj(testy::mapa(3, 3, "1", {-1, 0, 0, 5, 5, 9, 9, 20}, {1, 2, 3, 4, 5, 6, 7, 8, 9}));
    const testy::stan_modelu po = testy::stan();
    EXPECT_FALSE(doczytywanie.odbierz);
    EXPECT_FALSE(model.mapa.bloki.strumien());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // A frame of the new map takes nothing.
    rysuj_teren();
    EXPECT_EQ(testy::stan(), po);
    EXPECT_NE(::kill(czytnik, 0), 0) << "the old reader is gone";
}

TEST_F(Strumien, AReaderThatDiesMidStreamIsTheFramesErrorAndTheMapStaysAsRead)
{
    wczytaj_mape(duzy());
    ASSERT_TRUE(model.mapa.bloki.strumien());
    zadaj({0});
    czekaj_na_bloki({0});
    const testy::stan_modelu przed = testy::stan();
    zadaj({1, 2});
    ASSERT_EQ(::kill(czytnik::proces_czytnika(), SIGKILL), 0);
    const std::optional<blad_mapy> blad = blad_strumienia();
    ASSERT_TRUE(blad) << "no error";
    EXPECT_EQ(blad->kod(), kod_awaria_czytnika) << blad->what();
    EXPECT_FALSE(doczytywanie.odbierz);
    EXPECT_EQ(doczytywanie_teraz().w_drodze, 0u) << "what was asked is asked again by no one";
    EXPECT_EQ(model.mapa.bloki.stan[0], stan_bloku::wczytany);
    const testy::stan_modelu po = testy::stan();
    EXPECT_EQ(po.wartosci, przed.wartosci);
}

TEST_F(Strumien, EveryBlockOfA40000SquareRasterReadKeepsTheGridWithinItsBoundAndTheViewerUnderAGigabyte)
{
    // Sparse: its blocks read as zeros, so that it fits any disk.
    const std::string sparse = (folder_ / "rzadki.tif").string();
    testy::geotiff t(40000, 40000, GDT_Int16);
    t.opcje = {"TILED=YES", "SPARSE_OK=TRUE"};
    testy::zapisz_geotiff(sparse, t);
    static std::string slowo;
    slowo.clear();
    pokaz_informacje = [](const std::string& tekst) { slowo = tekst; };
    testy::wyzeruj_szczyt_pamieci();
    wczytaj_mape(sparse);
    const bloki_mapy& b = model.mapa.bloki;
    ASSERT_TRUE(b.strumien());
    EXPECT_EQ(slowo, "") << "a view coming near reads its own cells: no word of the grid's step";
    EXPECT_LE(static_cast<double>(wysokosci.size()) * wysokosci.liczba_wierszy() * sizeof(std::int32_t),
              512.0 * 1024 * 1024);
    EXPECT_EQ(b.krok_siatki, 4) << "10000 points each way, the step a power of two";
    // All of it, as a view passing over every corner of it would ask.
    std::uint32_t nastepny = 0;
    const auto koniec = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (doczytywanie_teraz().wczytanych < b.stan.size()) {
        ASSERT_LT(std::chrono::steady_clock::now(), koniec) << doczytywanie_teraz().wczytanych << " blocks";
        while (nastepny < b.stan.size() && doczytywanie.zadaj(nastepny))
            model.mapa.bloki.stan[nastepny++] = stan_bloku::zadany;
        doczytywanie.odbierz();
    }
    if (!testy::pod_sanitizerem) {
        EXPECT_LT(testy::pamiec_procesu("VmHWM"), 1024.0 * 1024 * 1024) << "bytes";
    }
}

// The raster's two halves as tiles of one mosaic, one above the other.
std::vector<std::string> zapisz_kafle(const fs::path& folder)
{
    fs::create_directories(folder);
    std::vector<std::string> kafle;
    for (int i = 0; i < 2; ++i) {
        testy::geotiff t(C, R / 2, GDT_Int16);
        t.wartosc = [i](int c, int r) { return wartosc(c, r + i * (R / 2)); };
        t.brak = brak;
        t.komorka = 30.0;
        t.epsg = 32634;
        t.polnoc = 5600000 - 30.0 * (R / 2) * i;
        t.zachod = 500000;
        t.opcje = {"TILED=YES"};
        kafle.push_back((folder / ("kafel" + std::to_string(i) + ".tif")).string());
        testy::zapisz_geotiff(kafle.back(), t);
    }
    return kafle;
}

TEST_F(Strumien, ABlockAcrossTwoTilesOfAMosaicHoldsTheCellsOfBoth)
{
    wczytaj_mapy(zapisz_kafle(folder_ / "mozaika"));
    const bloki_mapy& b = model.mapa.bloki;
    ASSERT_TRUE(b.strumien());
    // Row R / 2 starts the second tile: the block over it, in the middle.
    const std::size_t by = (R / 2) / static_cast<std::size_t>(b.bok), bx = 1000 / static_cast<std::size_t>(b.bok);
    ASSERT_NE((R / 2) % b.bok, 0) << "the tiles' edge should cross the block";
    const auto nr = static_cast<std::uint32_t>(by * static_cast<std::size_t>(b.kolumn) + bx);
    zadaj({nr});
    czekaj_na_bloki({nr});
    for (std::size_t r = by * b.bok; r < (by + 1) * b.bok; ++r)
        for (std::size_t c = bx * b.bok; c < (bx + 1) * b.bok; ++c) {
            const double w = wartosc(static_cast<int>(c), static_cast<int>(r));
            ASSERT_EQ(brak_danych(c + 1, r + 1), w == brak) << c << ", " << r;
            if (w != brak) {
                ASSERT_EQ(wysokosci[c + 1][r + 1], w) << c << ", " << r;
            }
        }
}

TEST_F(Strumien, ATileThatFailsMidStreamIsNamedInTheFramesError)
{
    // Two tiles of one mosaic; the second spoilt after the first picture.
    const std::vector<std::string> kafle = zapisz_kafle(folder_ / "kafle");
    wczytaj_mapy(kafle);
    const bloki_mapy& b = model.mapa.bloki;
    ASSERT_TRUE(b.strumien());
    fs::resize_file(kafle[1], 1000);
    const std::uint32_t w_drugim = static_cast<std::uint32_t>(b.kolumn * b.wierszy - 1);
    zadaj({w_drugim});
    const std::optional<blad_mapy> blad = blad_strumienia();
    ASSERT_TRUE(blad) << "no error";
    EXPECT_EQ(blad->kod(), kod_blad_odczytu) << blad->what();
    EXPECT_NE(std::string(blad->what()).find("kafel1.tif"), std::string::npos) << blad->what();
    EXPECT_FALSE(doczytywanie.odbierz);
}

TEST_F(Strumien, AReaderThatSendsOtherThanWasAskedEndsTheStreamWithAReadErrorAndWritesNothing)
{
    // The stand-in streams a 64 x 64 raster, cell (c, r) of height 100 c + r,
    // breaking its blocks' and windows' rows as the file's name says. The
    // window: the raster's last rows and columns, not a whole packet's rows.
    const okno_rastra okno{40, 3, 24, 61};
    for (const char* jak : {"inny_numer", "wiersze_nie_po_kolei", "za_wiele_wierszy", "krotszy", "nieznany_rodzaj"})
        for (const bool czy_okno : {false, true}) {
            SCOPED_TRACE(std::string(jak) + (czy_okno ? ", a window" : ", a block"));
            testy::wyzeruj_model();
            czytnik::zarejestruj_czytnik(FALSZYWY_CZYTNIK);
            wczytaj_mape(pliki.zapisz(std::string(jak) + ".tif", "x"));
            ASSERT_TRUE(model.mapa.bloki.strumien());
            ASSERT_EQ(kolumny, 64);
            const testy::stan_modelu przed = testy::stan();
            if (czy_okno) {
                ASSERT_TRUE(zadaj_okno(okno));
            } else {
                zadaj({5});
            }
            const std::optional<blad_mapy> blad = blad_strumienia();
            ASSERT_TRUE(blad) << "no error";
            EXPECT_EQ(blad->kod(), kod_blad_odczytu) << blad->what();
            EXPECT_FALSE(doczytywanie.odbierz);
            EXPECT_EQ(testy::stan(), przed);
            EXPECT_EQ(model.mapa.bloki.stan[5], stan_bloku::zgrubny);
            EXPECT_TRUE(model.mapa.bloki.okna.empty()) << "the window will not come";
            EXPECT_TRUE(wez_wczytane_okna().empty());
        }
    // A raster of the most columns and rows a count holds: refused as it
    // comes, the model as it was, its coarse grid's size found without
    // overflow.
    testy::wyzeruj_model();
    czytnik::zarejestruj_czytnik(FALSZYWY_CZYTNIK);
    const testy::stan_modelu pusty = testy::stan();
    try {
        wczytaj_mape(pliki.zapisz("ogromny.tif", "x"));
        FAIL() << "taken";
    } catch (const blad_mapy& b) {
        // Too large for the budget, before anything is allocated.
        EXPECT_EQ(b.kod(), kod_brak_pamieci) << b.what();
    }
    EXPECT_EQ(testy::stan(), pusty);
    EXPECT_FALSE(doczytywanie.odbierz);
    // Sent as the reader sends it, the block is taken.
    testy::wyzeruj_model();
    czytnik::zarejestruj_czytnik(FALSZYWY_CZYTNIK);
    wczytaj_mape(pliki.zapisz("dobry.tif", "x"));
    zadaj({5});
    const std::optional<std::uint32_t> nr = zadaj_okno(okno);
    ASSERT_TRUE(nr);
    czekaj_na_bloki({5});
    for (std::size_t r = 16; r < 32; ++r)
        for (std::size_t c = 16; c < 32; ++c)
            ASSERT_EQ(wysokosci[c + 1][r + 1], static_cast<std::int32_t>(c * 100 + r)) << c << ", " << r;
    czekaj_na_okna({*nr});
    sprawdz_okno(
        *nr, [](int c, int r) { return c * 100.0 + r; }, 0);
}

TEST_F(Strumien, ARasterMessageWhoseGridStepOrCellsDisagreeWithItsGridEndsTheLoadWithAReadError)
{
    // The stand-in's 64 points span 63 f + 1 of the raster's cells, f its
    // grid's step, or one cell more or less where the name says so.
    struct przypadek {
        const char* jak;
        std::int32_t krok;  // 0: refused
    };
    for (const przypadek p : {przypadek{"krok_siatki_2", 2},
                              {"krok_siatki_1024", 1024},
                              {"krok_siatki_0", 0},
                              {"krok_siatki_3", 0},
                              {"krok_siatki_2048", 0},
                              {"kolumny_rastra_zle", 0},
                              {"wiersze_rastra_zle", 0}}) {
        SCOPED_TRACE(p.jak);
        testy::wyzeruj_model();
        czytnik::zarejestruj_czytnik(FALSZYWY_CZYTNIK);
        const testy::stan_modelu pusty = testy::stan();
        const std::string plik = pliki.zapisz(std::string(p.jak) + ".tif", "x");
        if (p.krok == 0) {
            try {
                wczytaj_mape(plik);
                ADD_FAILURE() << "taken";
            } catch (const blad_mapy& b) {
                EXPECT_EQ(b.kod(), kod_blad_odczytu) << b.what();
            }
            EXPECT_EQ(testy::stan(), pusty);
            EXPECT_FALSE(doczytywanie.odbierz);
            EXPECT_FALSE(model.mapa.bloki.strumien());
            continue;
        }
        wczytaj_mape(plik);
        const bloki_mapy& b = model.mapa.bloki;
        ASSERT_TRUE(b.strumien());
        EXPECT_EQ(b.krok_siatki, p.krok);
        EXPECT_EQ(b.kolumn_rastra, 63u * static_cast<std::uint32_t>(p.krok) + 1);
        EXPECT_EQ(b.wierszy_rastra, 63u * static_cast<std::uint32_t>(p.krok) + 1);
    }
}

TEST_F(Strumien, AWindowHoldsTheFilesOwnCellsAtACornerByAVoidAtTheLastRowAndColumnAndAcrossTwoTilesAtItsStep)
{
    const std::vector<std::string> mozaika = zapisz_kafle(folder_ / "okna");
    struct przypadek {
        const char* gdzie;
        bool z_kafli;
        okno_rastra okno;
    };
    // The two largest read in strips of rows, the void's crossed by one.
    for (const przypadek& p :
         {przypadek{"a corner", false, {0, 0, 300, 200}},
          {"by the void", false, {600, 350, 2100, 700}},
          {"the last rows and columns, as wide as a window goes", false, {C - 4096, R - 300, 4096, 300}},
          {"across two tiles", true, {900, R / 2 - 100, 300, 200}},
          {"every other cell, by the void, to the last column", false, {C - 1201, 349, 601, 400, 2}},
          {"every 16th cell, across two tiles", true, {5, R / 2 - 800, 100, 100, 16}}}) {
        SCOPED_TRACE(p.gdzie);
        testy::wyzeruj_model();
        czytnik::zarejestruj_czytnik(MELVAN_CZYTNIK);
        if (p.z_kafli)
            wczytaj_mapy(mozaika);
        else
            wczytaj_mape(duzy());
        ASSERT_TRUE(model.mapa.bloki.strumien());
        const std::optional<std::uint32_t> nr = zadaj_okno(p.okno);
        ASSERT_TRUE(nr) << "not asked";
        czekaj_na_okna({*nr});
        sprawdz_okno(*nr, wartosc, podloga());
    }
}

TEST_F(Strumien, WhereTheGridHoldsEveryFthCellFIsAPowerOfTwoAndAWindowTheFilesCellsAtStepOne)
{
    // 100000 x 100000 and sparse: a patch of 300 x 300 written, the rest
    // read as 0.
    constexpr int X = 51100, Y = 51200, bok_latki = 300;
    const auto w_rzadkim = [](int c, int r) -> double {
        return c >= X && c < X + bok_latki && r >= Y && r < Y + bok_latki ? (c * 3 + r * 5) % 1000 - 200 : 0;
    };
    const std::string rzadki = (folder_ / "rzadki-100000.tif").string();
    {
        testy::geotiff t(100000, 100000, GDT_Int16);
        t.opcje = {"TILED=YES", "SPARSE_OK=TRUE", "BIGTIFF=YES"};
        testy::zapisz_geotiff(rzadki, t);
        GDALDatasetH z = GDALOpen(rzadki.c_str(), GA_Update);
        ASSERT_NE(z, nullptr);
        std::vector<std::int16_t> latka;
        for (int r = Y; r < Y + bok_latki; ++r)
            for (int c = X; c < X + bok_latki; ++c)
                latka.push_back(static_cast<std::int16_t>(w_rzadkim(c, r)));
        ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(z, 1), GF_Write, X, Y, bok_latki, bok_latki, latka.data(), bok_latki,
                               bok_latki, GDT_Int16, 0, 0),
                  CE_None);
        GDALClose(z);
    }
    struct przypadek {
        std::string plik;
        std::size_t budzet;  // the map's memory budget (0: the machine's)
        std::uint32_t kolumn, wierszy;
        std::int32_t krok;
        okno_rastra okno;
        std::function<double(int, int)> wartosci;
    };
    for (const przypadek& p : {przypadek{duzy(), 40u << 20, C, R, 2, {701, 301, 301, 201}, wartosc},
                               przypadek{rzadki, 0, 100000, 100000, 16, {X - 100, Y - 50, 400, 351}, w_rzadkim}}) {
        SCOPED_TRACE(p.plik);
        testy::wyzeruj_model();
        czytnik::zarejestruj_czytnik(MELVAN_CZYTNIK);
        limit_pamieci_mapy = p.budzet;
        wczytaj_mape(p.plik);
        const bloki_mapy& b = model.mapa.bloki;
        ASSERT_TRUE(b.strumien());
        ASSERT_EQ(b.krok_siatki, p.krok);
        EXPECT_EQ(b.kolumn_rastra, p.kolumn);
        EXPECT_EQ(b.wierszy_rastra, p.wierszy);
        const std::size_t f = static_cast<std::size_t>(p.krok);
        EXPECT_EQ(kolumny, static_cast<std::int32_t>((p.kolumn + f - 1) / f));
        EXPECT_EQ(wiersze, static_cast<std::int32_t>((p.wierszy + f - 1) / f));
        const std::optional<std::uint32_t> nr = zadaj_okno(p.okno);
        ASSERT_TRUE(nr);
        // Grid points p (from 1) whose cells (p - 1) f lie in the window,
        // and the blocks that hold them.
        const okno_rastra& o = p.okno;
        const std::size_t c0 = (o.x0 + f - 1) / f + 1, c1 = (o.x0 + o.w - 1) / f + 1;
        const std::size_t r0 = (o.y0 + f - 1) / f + 1, r1 = (o.y0 + o.h - 1) / f + 1;
        const std::size_t B = static_cast<std::size_t>(b.bok);
        std::vector<std::uint32_t> bloki;
        for (std::size_t by = (r0 - 1) / B; by <= (r1 - 1) / B; ++by)
            for (std::size_t bx = (c0 - 1) / B; bx <= (c1 - 1) / B; ++bx)
                bloki.push_back(static_cast<std::uint32_t>(by * static_cast<std::size_t>(b.kolumn) + bx));
        zadaj(bloki);
        czekaj_na_bloki(bloki);
        czekaj_na_okna({*nr});
        sprawdz_okno(*nr, p.wartosci, p.krok == 2 ? podloga() : 0);
        const okno_szczegolow& s = b.okna.at(*nr);
        for (std::size_t r = r0; r <= r1; ++r)
            for (std::size_t c = c0; c <= c1; ++c) {
                const std::size_t i = ((r - 1) * f - o.y0) * o.w + (c - 1) * f - o.x0;
                ASSERT_EQ(wysokosci[c][r], s.wysokosci[i]) << c << ", " << r;
                ASSERT_EQ(!brak_danych.empty() && brak_danych(c, r), s.braki[i] != 0) << c << ", " << r;
            }
    }
}

TEST_F(Strumien, AWindowDroppedOnItsWayIsWrittenNowhereAndTheStreamGoesOn)
{
    wczytaj_mape(duzy());
    ASSERT_TRUE(model.mapa.bloki.strumien());
    const std::optional<std::uint32_t> porzucone = zadaj_okno({0, 0, 1000, 1000});
    ASSERT_TRUE(porzucone);
    zwolnij_okno(*porzucone);
    const okno_rastra drugie{2000, 1900, 300, 200};
    const std::optional<std::uint32_t> nastepne = zadaj_okno(drugie);
    ASSERT_TRUE(nastepne);
    // Two on their way, the dropped one among them: no third yet.
    EXPECT_FALSE(zadaj_okno({0, 0, 10, 10}));
    zadaj({0});
    czekaj_na_bloki({0});
    for (std::size_t r = 0; r < static_cast<std::size_t>(model.mapa.bloki.bok); ++r)
        for (std::size_t c = 0; c < static_cast<std::size_t>(model.mapa.bloki.bok); ++c)
            ASSERT_EQ(wysokosci[c + 1][r + 1], wartosc(static_cast<int>(c), static_cast<int>(r))) << c << ", " << r;
    const std::vector<std::uint32_t> wczytane = czekaj_na_okna({*nastepne});
    EXPECT_EQ(std::ranges::count(wczytane, *porzucone), 0);
    EXPECT_EQ(model.mapa.bloki.okna.size(), 1u);
    sprawdz_okno(*nastepne, wartosc, podloga());
    // Both come: another may be asked.
    const std::optional<std::uint32_t> trzecie = zadaj_okno({0, 0, 10, 10});
    ASSERT_TRUE(trzecie);
    czekaj_na_okna({*trzecie});
    sprawdz_okno(*trzecie, wartosc, podloga());
}

TEST_F(Strumien, AWindowNotWhollyInsideTheRasterEmptyOrTooLargeIsNeverSentAndTheReaderRefusesIt)
{
    const std::vector<okno_rastra> zle = {
        {C - 10, 0, 20, 20},        // past the last column
        {0, R - 1, 10, 2},          // past the last row
        {0, 0, 0, 10},              // empty
        {0, 0, 10, 0},              //
        {0, 0, 4097, 1},            // wider than a window goes
        {0, 0, 4096, 4097},         // more cells than a window holds
        {0xFFFFFFF0u, 0, 0x20, 1},  // its end past 32 bits
        {0, 0xFFFFFFF0u, 1, 0x20},  //
        {C - 10, 0, 6, 1, 2},       // every other cell, past the last column
        {0, 0, 10, 10, 0},          // no step
        {0, 0, 10, 10, 65},         // a step longer than a window takes
    };
    // The client sends none: the stream goes on.
    wczytaj_mape(duzy());
    ASSERT_TRUE(model.mapa.bloki.strumien());
    for (const okno_rastra& o : zle)
        EXPECT_FALSE(zadaj_okno(o)) << o.x0 << ", " << o.y0 << ", " << o.w << " x " << o.h;
    EXPECT_TRUE(model.mapa.bloki.okna.empty());
    zadaj({0});
    czekaj_na_bloki({0});

    // The reader asked for them all the same: each a read error, and the
    // next window inside answered.
    testy::wyzeruj_model();
    czytnik::zarejestruj_czytnik(MELVAN_CZYTNIK);
    czytnik::wewnetrzne::sesja s;
    s.wyslij_zadanie(czytnik::rodzaj::wczytaj, {duzy()}, duzy());
    int fd = -1;
    const czytnik::wiadomosc raster = s.czekaj(duzy(), &fd);
    if (fd >= 0)
        ::close(fd);
    ASSERT_EQ(raster.jaka(), czytnik::rodzaj::raster);
    const auto zadaj_wprost = [&](std::uint32_t nr, const okno_rastra& o) {
        ASSERT_TRUE(s.wyslij_teraz(czytnik::wiadomosc(czytnik::rodzaj::okno)
                                       .dodaj(nr)
                                       .dodaj(o.x0)
                                       .dodaj(o.y0)
                                       .dodaj(o.w)
                                       .dodaj(o.h)
                                       .dodaj(o.krok),
                                   duzy()));
    };
    // The answer after the grid's mask.
    const auto odpowiedz = [&] {
        for (;;)
            if (czytnik::wiadomosc m = s.czekaj(duzy()); m.jaka() != czytnik::rodzaj::maska)
                return m;
    };
    for (std::uint32_t i = 0; i < zle.size(); ++i) {
        SCOPED_TRACE(i);
        zadaj_wprost(i, zle[i]);
        try {
            const czytnik::wiadomosc m = odpowiedz();
            ADD_FAILURE() << "answered with " << static_cast<int>(m.jaka());
        } catch (const blad_mapy& b) {
            EXPECT_EQ(b.kod(), kod_blad_odczytu) << b.what();
        }
    }
    zadaj_wprost(99, {C - 5, R - 3, 5, 3});
    czytnik::wiadomosc m = odpowiedz();
    ASSERT_EQ(m.jaka(), czytnik::rodzaj::komorki_okna);
    EXPECT_EQ(m.wez<std::uint32_t>(), 99u);
    EXPECT_EQ(m.wez<std::uint32_t>(), 0u);
    EXPECT_EQ(m.wez<std::uint32_t>(), 3u);
}

TEST_F(Strumien, AWindowOnItsWayWhenTheStreamOrALoadEndsItIsGoneAndAWholeOneStays)
{
    for (const bool wczytanie : {false, true}) {
        SCOPED_TRACE(wczytanie ? "a load that fails" : "the stream ended");
        testy::wyzeruj_model();
        czytnik::zarejestruj_czytnik(MELVAN_CZYTNIK);
        wczytaj_mape(duzy());
        ASSERT_TRUE(model.mapa.bloki.strumien());
        const std::optional<std::uint32_t> cale = zadaj_okno({0, 0, 64, 64});
        ASSERT_TRUE(cale);
        czekaj_na_okna({*cale});
        const std::optional<std::uint32_t> w_drodze = zadaj_okno({100, 100, 64, 64});
        ASSERT_TRUE(w_drodze);
        ASSERT_TRUE(model.mapa.bloki.okna.contains(*w_drodze));
        if (wczytanie) {
            // The stand-in's raster refused: the map stays.
            czytnik::zarejestruj_czytnik(FALSZYWY_CZYTNIK);
            EXPECT_THROW(wczytaj_mape(pliki.zapisz("krok_siatki_3.tif", "x")), blad_mapy);
        } else {
            doczytywanie.zakoncz();
        }
        EXPECT_FALSE(doczytywanie.odbierz);
        EXPECT_TRUE(model.mapa.bloki.strumien()) << "the map stays";
        EXPECT_FALSE(model.mapa.bloki.okna.contains(*w_drodze));
        EXPECT_TRUE(model.mapa.bloki.okna.contains(*cale));
    }
}

}  // namespace
