// A raster streamed through the reader process: its first picture the
// file's every k-th cell, each block asked for the file's own cells, a load
// or a reader's death mid-stream ending it with nothing of it arriving
// after, a tile failing mid-stream named in the frame's error.

#include <gdal.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <optional>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "klient.h"
#include "obiekty.h"
#include "rastry_testowe.h"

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
    testy::wyzeruj_szczyt_pamieci();
    wczytaj_mape(sparse);
    const bloki_mapy& b = model.mapa.bloki;
    ASSERT_TRUE(b.strumien());
    EXPECT_LE(static_cast<double>(wysokosci.size()) * wysokosci.liczba_wierszy() * sizeof(std::int32_t),
              512.0 * 1024 * 1024);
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
    // breaking its blocks as the file's name says.
    for (const char* jak : {"inny_blok", "wiersze_nie_po_kolei", "za_wiele_wierszy", "krotszy", "nieznany_rodzaj"}) {
        SCOPED_TRACE(jak);
        testy::wyzeruj_model();
        czytnik::zarejestruj_czytnik(FALSZYWY_CZYTNIK);
        wczytaj_mape(pliki.zapisz(std::string(jak) + ".tif", "x"));
        ASSERT_TRUE(model.mapa.bloki.strumien());
        ASSERT_EQ(kolumny, 64);
        const testy::stan_modelu przed = testy::stan();
        zadaj({5});
        const std::optional<blad_mapy> blad = blad_strumienia();
        ASSERT_TRUE(blad) << "no error";
        EXPECT_EQ(blad->kod(), kod_blad_odczytu) << blad->what();
        EXPECT_FALSE(doczytywanie.odbierz);
        EXPECT_EQ(testy::stan(), przed);
        EXPECT_EQ(model.mapa.bloki.stan[5], stan_bloku::zgrubny);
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
    czekaj_na_bloki({5});
    for (std::size_t r = 16; r < 32; ++r)
        for (std::size_t c = 16; c < 32; ++c)
            ASSERT_EQ(wysokosci[c + 1][r + 1], static_cast<std::int32_t>(c * 100 + r)) << c << ", " << r;
}

}  // namespace
