// A text map's load told through the progress hook, and stopped by it: the
// fractions it is told, and what a stopped load leaves.

#include <string>
#include <vector>

#include "model_testowy.h"

using namespace obiekty;
using testy::mapa;

namespace {

const std::vector<int> pasma{-100, 0, 20, 400, 300, 1000, 1000, 2000};

using testy::stan;
using testy::stan_modelu;

// A map of several of the reader's blocks, each height telling its place.
constexpr int wierszy = 600, kolumn = 1000;
std::string duza_mapa()
{
    std::vector<int> h;
    h.reserve(wierszy * kolumn);
    for (int i = 0; i < wierszy * kolumn; ++i)
        h.push_back(100000 + i);
    return mapa(wierszy, kolumn, "2", pasma, h);
}

// The map before: taller and narrower, so that the load re-dimensions the
// grid and keeps the cells the two share.
std::string mapa_przed() { return mapa(700, 50, "5", {1, 2, 3, 4, 5, 6, 7, 8}, std::vector<int>(700 * 50, 7)); }

using testy::wczytaj_z_postepem;

class Postep : public testy::ModelTerenu {};

TEST_F(Postep, IsToldRisingFractionsOfTheBytesEndingAtOneOnceABlock)
{
    const std::string tresc = duza_mapa();
    const std::vector<double> ulamki = wczytaj_z_postepem(pliki.zapisz("duza.ckrv", tresc));
    EXPECT_EQ(wiersze, wierszy);
    EXPECT_EQ(wysokosci[kolumn][wierszy], 100000 + wierszy * kolumn - 1);
    ASSERT_GE(ulamki.size(), 4u);
    // Once for each of the reader's blocks of 1 MiB, and at the end.
    EXPECT_LE(ulamki.size(), tresc.size() / (1 << 20) + 2);
    for (std::size_t i = 0; i + 1 < ulamki.size(); ++i) {
        EXPECT_GT(ulamki[i], 0.0);
        EXPECT_LT(ulamki[i], 1.0) << "1 only once the end is reached";
        EXPECT_LE(ulamki[i], ulamki[i + 1]);
    }
    EXPECT_EQ(ulamki.back(), 1.0);

    // A map of one block: told at its end.
    EXPECT_EQ(wczytaj_z_postepem(pliki.zapisz("mala.ckrv", mapa(2, 2, "1", pasma, {1, 2, 3, 4}))).back(), 1.0);
}

// Stopped at call k, the load has read the bytes told before that call, and
// has stored every height whose line ended within them: just what the same
// file cut after that line end loads. The first call comes before any byte
// is read, and the last at the end, after every height.
class Przerwanie : public Postep, public ::testing::WithParamInterface<int> {};

TEST_P(Przerwanie, LeavesTheModelAsTheFileCutWhereItStoppedLoads)
{
    const std::string tresc = duza_mapa();
    const std::string sciezka = pliki.zapisz("duza.ckrv", tresc);
    wczytaj(mapa_przed());
    const std::vector<double> ulamki = wczytaj_z_postepem(sciezka);
    const auto k =
        static_cast<std::size_t>(GetParam() > 0 ? GetParam() : static_cast<int>(ulamki.size()) + GetParam() + 1);
    ASSERT_LE(k, ulamki.size());

    wczytaj(mapa_przed());
    const stan_modelu przed = stan();
    EXPECT_EQ(wczytaj_z_postepem(sciezka, k).size(), k) << "no word after the load was stopped";
    const stan_modelu przerwany = stan();

    const auto przeczytane = k == 1 ? std::size_t{0} : static_cast<std::size_t>(ulamki[k - 2] * tresc.size() + 0.5);
    if (przeczytane == 0) {
        EXPECT_EQ(przerwany, przed);
        return;
    }
    const std::size_t koniec_linii = tresc.rfind('\n', przeczytane - 1);
    ASSERT_NE(koniec_linii, std::string::npos);
    wczytaj(mapa_przed());
    wczytaj(tresc.substr(0, koniec_linii + 1), "ucieta.ckrv");
    EXPECT_EQ(przerwany, stan()) << "stopped after " << przeczytane << " bytes";
    EXPECT_NE(przerwany, przed);
}

// The first call, the second and third (in the heights), the last (at the
// end).
INSTANTIATE_TEST_SUITE_P(Wywolania, Przerwanie, ::testing::Values(1, 2, 3, -1));

TEST_F(Postep, StoppedInTheHeaderKeepsTheValuesReadAndAGridThatMatchesThem)
{
    // The scale stands after more than a block of blank lines.
    const std::string tresc =
        "600\n1000\n" + std::string(1'500'000, '\n') + mapa(0, 0, "2", pasma, {1, 2, 3}).substr(4);
    const std::string sciezka = pliki.zapisz("naglowek.ckrv", tresc);
    wczytaj(mapa_przed());
    wczytaj_z_postepem(sciezka, 2);
    EXPECT_EQ(wiersze, 600);
    EXPECT_EQ(kolumny, 1000);
    EXPECT_EQ(skala, 5.0) << "the scale was never read";
    EXPECT_EQ(gory_do, 8);
    ASSERT_EQ(wysokosci.size(), 1001u);
    ASSERT_EQ(wysokosci.liczba_wierszy(), 601u);
    EXPECT_EQ(wysokosci[50][600], 7) << "a cell the two grids share keeps its value";
    EXPECT_EQ(wysokosci[51][1], 0) << "a new cell starts at 0";
}

}  // namespace
