// The map loader: the file's reading rules, the grid it leaves, its errors.

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <vector>

#include "model_testowy.h"

using namespace obiekty;
using testy::mapa;

namespace {

const std::vector<int> pasma{-100, 0, 20, 400, 300, 1000, 1000, 2000};

// The grid as [column][row], for comparing whole grids at once.
std::vector<std::vector<int>> siatka_jako_tablica()
{
    std::vector<std::vector<int>> t(wysokosci.size());
    for (std::size_t c = 0; c < wysokosci.size(); ++c)
        for (std::size_t r = 0; r < wysokosci[c].size(); ++r)
            t[c].push_back(wysokosci[c][r]);
    return t;
}

void oczekuj_zgodnej_siatki()
{
    EXPECT_EQ(static_cast<std::int64_t>(wysokosci.size()), std::int64_t{kolumny} + 1);
    EXPECT_EQ(static_cast<std::int64_t>(wysokosci.liczba_wierszy()), std::int64_t{wiersze} + 1);
}

// A 1 x 1 map with the height 5 whose header line numer (1 to 11) is linia
// and whose other header lines hold 1 (the sizes and the scale) or 0.
std::string mapa_z_linia(int numer, const std::string& linia)
{
    std::string s;
    for (int n = 1; n <= 11; ++n)
        s += (n == numer ? linia : n <= 3 ? "1" : "0") + "\n";
    return s + "5\n";
}

int kod_bledu(const std::string& sciezka)
{
    try {
        wczytaj_mape(sciezka);
    } catch (const blad_mapy& b) {
        return b.kod();
    }
    return 0;
}

}  // namespace

class Wczytywanie : public testy::ModelTerenu {};

TEST_F(Wczytywanie, TwoByTwoMapFillsCellsInFileOrderAndLeavesRowAndColumnZero)
{
    wczytaj(mapa(2, 2, "0.5", pasma, {11, 12, 21, 22}));
    EXPECT_EQ(wiersze, 2);
    EXPECT_EQ(kolumny, 2);
    EXPECT_EQ(skala, 0.5);
    EXPECT_EQ(
        (std::vector<int>{depresje_od, depresje_do, doliny_od, doliny_do, wyzyny_od, wyzyny_do, gory_od, gory_do}),
        pasma);
    // Row 1 is columns 1..C of the first heights, then row 2.
    EXPECT_EQ(siatka_jako_tablica(), (std::vector<std::vector<int>>{{0, 0, 0}, {0, 11, 21}, {0, 12, 22}}));
}

TEST_F(Wczytywanie, NonSquareMapIsStoredColumnByRow)
{
    wczytaj(mapa(2, 3, "1", pasma, {1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(siatka_jako_tablica(), (std::vector<std::vector<int>>{{0, 0, 0}, {0, 1, 4}, {0, 2, 5}, {0, 3, 6}}));
}

// How one integer line reads, shown through the first band value.
struct przypadek_liczby {
    std::string linia;
    bool dobra;
    std::int32_t wartosc;
};

class LiniaCalkowita : public testy::ModelTerenu, public ::testing::WithParamInterface<przypadek_liczby> {};

TEST_P(LiniaCalkowita, ReadsByTheTextRules)
{
    const auto& p = GetParam();
    const int kod = kod_bledu(pliki.zapisz("m.ckrv", mapa_z_linia(4, p.linia)));
    EXPECT_EQ(kod, p.dobra ? 0 : kod_zla_liczba);
    EXPECT_EQ(depresje_od, p.wartosc);
    EXPECT_EQ(wysokosci[1][1], p.dobra ? 5 : 0);
}

INSTANTIATE_TEST_SUITE_P(Wczytywanie, LiniaCalkowita,
                         ::testing::Values(przypadek_liczby{"120 m", true, 120}, przypadek_liczby{"  -35", true, -35},
                                           przypadek_liczby{"\t\v\f\x01\x1f 7", true, 7},
                                           przypadek_liczby{"3.5", false, 0}, przypadek_liczby{"12abc", false, 0},
                                           przypadek_liczby{"-", false, 0}, przypadek_liczby{"+", false, 0},
                                           przypadek_liczby{"+7", true, 7},
                                           przypadek_liczby{"-2147483648", true, -2147483647 - 1},
                                           przypadek_liczby{"2147483647x", false, 0},
                                           przypadek_liczby{"2147483648", false, 0},
                                           przypadek_liczby{"-2147483649", false, 0}, przypadek_liczby{"$1F", true, 31},
                                           przypadek_liczby{"0x10", true, 16}, przypadek_liczby{"X10", true, 16},
                                           przypadek_liczby{"-$10", true, -16}, przypadek_liczby{"$FFFFFFFF", true, -1},
                                           przypadek_liczby{"$100000000", false, 0}, przypadek_liczby{"0x", false, 0},
                                           // Only the first 32 characters of a run make the value.
                                           przypadek_liczby{std::string(32, '0') + "123", true, 0},
                                           przypadek_liczby{std::string(31, '0') + "1x9", true, 1},
                                           // A carriage return alone ends no line: "3" is part of line 1's rest.
                                           przypadek_liczby{"2\r3", true, 2},
                                           przypadek_liczby{"\xEF\xBB\xBF"
                                                            "2",
                                                            false, 0}));

struct przypadek_skali {
    std::string linia;
    bool dobra;
    double wartosc;
};

class LiniaSkali : public testy::ModelTerenu, public ::testing::WithParamInterface<przypadek_skali> {};

TEST_P(LiniaSkali, ReadsWithAPointWhateverTheLocale)
{
    const auto& p = GetParam();
    const int kod = kod_bledu(pliki.zapisz("m.ckrv", mapa_z_linia(3, p.linia)));
    EXPECT_EQ(kod, p.dobra ? 0 : kod_zla_liczba);
    EXPECT_EQ(skala, p.wartosc);
}

INSTANTIATE_TEST_SUITE_P(Wczytywanie, LiniaSkali,
                         ::testing::Values(przypadek_skali{"0.5", true, 0.5}, przypadek_skali{"2,5", false, 0.0},
                                           przypadek_skali{".5", true, 0.5}, przypadek_skali{"5.", true, 5.0},
                                           przypadek_skali{"+1e3", true, 1000.0},
                                           przypadek_skali{"-2.5E-1", true, -0.25},
                                           przypadek_skali{"40 metres", true, 40.0}, przypadek_skali{"7", true, 7.0},
                                           przypadek_skali{".", false, 0.0}, przypadek_skali{"e5", false, 0.0},
                                           przypadek_skali{"1e", false, 0.0}, przypadek_skali{"inf", false, 0.0},
                                           przypadek_skali{"nan", false, 0.0}, przypadek_skali{"0x10", false, 0.0},
                                           // 64 characters make the value; the 65th, a digit, is dropped.
                                           przypadek_skali{"1." + std::string(62, '0') + "5", true, 1.0}));

TEST_F(Wczytywanie, BlankLinesAndCarriageReturnsBetweenValuesChangeNothing)
{
    wczytaj("\n\n  \r\n2\r\n\r\n2\r\n1\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n\n\n1\r\n2\r\n3\r\n4\r\n");
    EXPECT_EQ(wiersze, 2);
    EXPECT_EQ(kolumny, 2);
    EXPECT_EQ(siatka_jako_tablica(), (std::vector<std::vector<int>>{{0, 0, 0}, {0, 1, 3}, {0, 2, 4}}));
}

TEST_F(Wczytywanie, ByteTwentySixEndsTheFileWhereItStands)
{
    const std::string zwykla = mapa(2, 2, "1", pasma, {1, 2, 3, 4});

    wczytaj(zwykla + "\x1a");
    const auto bez = siatka_jako_tablica();
    EXPECT_EQ(bez, (std::vector<std::vector<int>>{{0, 0, 0}, {0, 1, 3}, {0, 2, 4}}));

    // The heights stop at the byte 26; what follows it on a later read is
    // never reached because the end-of-file test sees it first.
    testy::wyzeruj_model();
    wczytaj(mapa(2, 2, "1", pasma, {1, 2}) + "\x1a"
                                             "3\n4\n");
    EXPECT_EQ(siatka_jako_tablica(), (std::vector<std::vector<int>>{{0, 0, 0}, {0, 1, 0}, {0, 2, 0}}));

    // A value's characters end before it, and the line skip steps over it,
    // so reading goes on with the bytes after it.
    testy::wyzeruj_model();
    wczytaj(mapa(2, 2, "1", pasma, {1}) + "2\x1a"
                                          "3\n4\n");
    EXPECT_EQ(siatka_jako_tablica(), (std::vector<std::vector<int>>{{0, 0, 0}, {0, 1, 3}, {0, 2, 4}}));

    // A value due where only blanks stand before the byte 26 reads as 0.
    testy::wyzeruj_model();
    wczytaj("2\n2\n   \x1a\n0\n0\n0\n0\n0\n0\n0\n0\n9\n");
    EXPECT_EQ(skala, 0.0);
    EXPECT_EQ(wysokosci[1][1], 9);
}

TEST_F(Wczytywanie, TrailingBytesCauseOneMoreReadOfZero)
{
    // The first map leaves 7 in every cell, so a stored 0 shows.
    wczytaj(mapa(2, 2, "1", pasma, {7, 7, 7, 7}));

    wczytaj(mapa(2, 2, "1", pasma, {1, 2}) + "\n");
    EXPECT_EQ(siatka_jako_tablica(), (std::vector<std::vector<int>>{{0, 0, 0}, {0, 1, 0}, {0, 2, 7}}));

    // A last height without a line end loads like one with it.
    wczytaj(mapa(2, 2, "1", pasma, {7, 7, 7, 7}));
    std::string bez_konca = mapa(2, 2, "1", pasma, {1, 2});
    bez_konca.pop_back();
    wczytaj(bez_konca);
    EXPECT_EQ(siatka_jako_tablica(), (std::vector<std::vector<int>>{{0, 0, 0}, {0, 1, 7}, {0, 2, 7}}));
}

TEST_F(Wczytywanie, FileEndingAfterTheHeaderStoresOneZero)
{
    wczytaj(mapa(2, 2, "1", pasma, {7, 7, 7, 7}));
    wczytaj(mapa(2, 2, "1", pasma, {}));
    EXPECT_EQ(siatka_jako_tablica(), (std::vector<std::vector<int>>{{0, 0, 0}, {0, 0, 7}, {0, 7, 7}}));
}

TEST_F(Wczytywanie, ReDimensioningKeepsCommonCellsAndStartsNewOnesAtZero)
{
    wczytaj(mapa(3, 3, "1", pasma, {11, 12, 13, 21, 22, 23, 31, 32, 33}));
    // Two rows of four columns, only the first row's heights given.
    wczytaj(mapa(2, 4, "1", pasma, {1, 2, 3, 4}));
    EXPECT_EQ(siatka_jako_tablica(),
              (std::vector<std::vector<int>>{{0, 0, 0}, {0, 1, 21}, {0, 2, 22}, {0, 3, 23}, {0, 4, 0}}));
}

TEST_F(Wczytywanie, MoreHeightsThanCellsAreReadButNotStored)
{
    wczytaj(mapa(1, 2, "1", pasma, {1, 2, 3, 4, 5}));
    EXPECT_EQ(siatka_jako_tablica(), (std::vector<std::vector<int>>{{0, 0}, {0, 1}, {0, 2}}));

    // They are still checked as numbers.
    EXPECT_EQ(kod_bledu(pliki.zapisz("zla.ckrv", mapa(1, 2, "1", pasma, {1, 2, 3}) + "koniec\n")), kod_zla_liczba);
}

TEST_F(Wczytywanie, HeaderWithoutCellsLeavesAMatchingGridAndWritesNothing)
{
    for (const auto& [w, k] : std::vector<std::pair<int, int>>{{0, 0}, {-1, 5}, {5, -1}, {0, 3}, {3, 0}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(k));
        wczytaj(mapa(w, k, "1", pasma, {1, 2, 3, 4, 5, 6, 7, 8}));
        oczekuj_zgodnej_siatki();
        for (std::size_t c = 0; c < wysokosci.size(); ++c)
            for (std::size_t r = 0; r < wysokosci[c].size(); ++r)
                EXPECT_EQ(wysokosci[c][r], 0);
    }
}

TEST_F(Wczytywanie, EmptyFileReadsEveryHeaderValueAsZero)
{
    wczytaj(mapa(2, 2, "1", pasma, {1, 2, 3, 4}));
    wczytaj("");
    EXPECT_EQ(wiersze, 0);
    EXPECT_EQ(kolumny, 0);
    EXPECT_EQ(skala, 0.0);
    EXPECT_EQ(gory_do, 0);
    oczekuj_zgodnej_siatki();
}

// A load that fails in the header: the header values read so far are
// assigned, and the grid still matches wiersze and kolumny.
struct przypadek_naglowka {
    const char* opis;
    std::string tresc;
    int kod;
    std::int32_t wiersze, kolumny;
};

// A header of a square grid larger than the machine's memory.
std::string za_duza_siatka(const char* skala)
{
    const std::string bok = std::to_string(testy::bok_za_duzej_siatki());
    return bok + "\n" + bok + "\n" + skala + "\n";
}

class BladNaglowka : public testy::ModelTerenu, public ::testing::WithParamInterface<przypadek_naglowka> {};

TEST_P(BladNaglowka, LeavesAGridThatMatchesTheHeader)
{
    const auto& p = GetParam();
    wczytaj(mapa(3, 4, "1", pasma, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(kod_bledu(pliki.zapisz("zla.ckrv", p.tresc)), p.kod);
    EXPECT_EQ(wiersze, p.wiersze);
    EXPECT_EQ(kolumny, p.kolumny);
    oczekuj_zgodnej_siatki();
    // Cells common to the old and the new dimensions keep their values.
    if (wiersze >= 1 && kolumny >= 1) {
        EXPECT_EQ(wysokosci[1][1], 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Wczytywanie, BladNaglowka,
    ::testing::Values(przypadek_naglowka{"BadRows", "x\n", kod_zla_liczba, 0, 4},
                      przypadek_naglowka{"BadColumns", "6\nx\n", kod_zla_liczba, 6, 0},
                      przypadek_naglowka{"BadScale", "6\n7\n2,5\n", kod_zla_liczba, 6, 7},
                      przypadek_naglowka{"NegativeRows", "-2\n4\n1\n", kod_zakres, 3, 4},
                      przypadek_naglowka{"NegativeColumns", "3\n-7\n1\n", kod_zakres, 3, 4},
                      przypadek_naglowka{"LargestIntegerWrapsToNegative", "2147483647\n2147483647\n1\n", kod_zakres, 3,
                                         4},
                      przypadek_naglowka{"HugeGrid", za_duza_siatka("1"), kod_brak_pamieci, 3, 4},
                      // The failed read's dimensions would be impossible: the old ones stay.
                      przypadek_naglowka{"BadScaleAfterHugeSizes", za_duza_siatka("x"), kod_zla_liczba, 3, 4},
                      przypadek_naglowka{"BadColumnsAfterNegativeRows", "-5\nx\n", kod_zla_liczba, 3, 4}),
    [](const auto& info) { return std::string(info.param.opis); });

TEST_F(Wczytywanie, BadBandValueHasReplacedItsOldValueAndLaterOnesStay)
{
    wczytaj(mapa(2, 2, "1", pasma, {1, 2, 3, 4}));
    EXPECT_EQ(kod_bledu(pliki.zapisz("zla.ckrv", "2\n2\n4\n-7\n-3\nabc\n")), kod_zla_liczba);
    EXPECT_EQ(skala, 4.0);
    EXPECT_EQ(depresje_od, -7);
    EXPECT_EQ(depresje_do, -3);
    EXPECT_EQ(doliny_od, 0);
    EXPECT_EQ(doliny_do, 400);
    oczekuj_zgodnej_siatki();
}

TEST_F(Wczytywanie, BadHeightIsNotStoredAndEarlierOnesAre)
{
    wczytaj(mapa(2, 2, "1", pasma, {7, 7, 7, 7}));
    EXPECT_EQ(kod_bledu(pliki.zapisz("zla.ckrv", mapa(2, 2, "1", pasma, {1}) + "2.5\n3\n")), kod_zla_liczba);
    EXPECT_EQ(siatka_jako_tablica(), (std::vector<std::vector<int>>{{0, 0, 0}, {0, 1, 7}, {0, 7, 7}}));
}

TEST_F(Wczytywanie, ErrorsCarryTheirTextsAndCodes)
{
    const std::string dobra = pliki.zapisz("dobra.ckrv", mapa(1, 1, "1", pasma, {5}));
    const std::string folder = pliki.folder().string();
    ::mkfifo((folder + "/kolejka.ckrv").c_str(), 0600);

    struct przypadek {
        std::string nazwa;
        int kod;
        std::string tekst;
    };
    const std::string dluga = folder + "/" + std::string(260, 'a');
    const std::vector<przypadek> przypadki{
        {folder + "/brak.ckrv", kod_brak_pliku, "The specified file was not found"},
        {folder + "/brak/mapa.ckrv", kod_zla_nazwa, "Invalid file name - " + folder + "/brak/mapa.ckrv"},
        {dobra + "/mapa.ckrv", kod_zla_nazwa, "Invalid file name - " + dobra + "/mapa.ckrv"},
        {dluga, kod_zla_nazwa, "Invalid file name - " + dluga},
        {"", kod_zla_nazwa, "Invalid file name - "},
        {folder, kod_brak_dostepu, "File access denied"},
        // A pipe is refused at once instead of hanging the reader.
        {folder + "/kolejka.ckrv", kod_brak_dostepu, "File access denied"},
        {pliki.zapisz("bom.ckrv", "\xEF\xBB\xBF" + mapa(1, 1, "1", pasma, {5})), kod_zla_liczba,
         "Invalid numeric input"},
        {pliki.zapisz("duza.ckrv", za_duza_siatka("1")), kod_brak_pamieci, "Out of memory"},
        {pliki.zapisz("ujemna.ckrv", "-2\n3\n1\n"), kod_zakres, "Range check error"},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        try {
            wczytaj_mape(p.nazwa);
            ADD_FAILURE() << "no error";
        } catch (const blad_mapy& b) {
            EXPECT_EQ(b.kod(), p.kod);
            EXPECT_EQ(std::string(b.what()), p.tekst);
        }
    }
}

TEST_F(Wczytywanie, FileThatCannotBeOpenedLeavesTheModelUnchanged)
{
    wczytaj(mapa(2, 2, "3", pasma, {1, 2, 3, 4}));
    const auto przed = siatka_jako_tablica();
    EXPECT_EQ(kod_bledu(pliki.folder().string() + "/brak.ckrv"), kod_brak_pliku);
    EXPECT_EQ(siatka_jako_tablica(), przed);
    EXPECT_EQ(skala, 3.0);
    EXPECT_EQ(gory_do, 2000);
}

TEST_F(Wczytywanie, UnreadableFileIsAccessDenied)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    const std::string sciezka = pliki.zapisz("zamknieta.ckrv", mapa(1, 1, "1", pasma, {5}));
    ::chmod(sciezka.c_str(), 0);
    EXPECT_EQ(kod_bledu(sciezka), kod_brak_dostepu);
}

TEST_F(Wczytywanie, NoFileHandleLeftIsTooManyOpenFiles)
{
    const std::string sciezka = pliki.zapisz("m.ckrv", mapa(1, 1, "1", pasma, {5}));
    rlimit stary{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &stary), 0);
    rlimit nowy = stary;
    nowy.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &nowy), 0);
    std::vector<int> otwarte;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY)) >= 0;)
        otwarte.push_back(fd);
    // Looked at only once descriptors are free again: the sanitizers' own
    // checks need one.
    std::exception_ptr blad;
    try {
        wczytaj_mape(sciezka);
    } catch (...) {
        blad = std::current_exception();
    }
    for (int fd : otwarte)
        ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &stary);
    ASSERT_TRUE(blad);
    try {
        std::rethrow_exception(blad);
    } catch (const blad_mapy& b) {
        EXPECT_EQ(b.kod(), kod_za_duzo_plikow);
        EXPECT_STREQ(b.what(), "Too many open files");
    }

    // Every load releases its file, failed or not.
    const std::string zla = pliki.zapisz("zla.ckrv", "x\n");
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(kod_bledu(sciezka), 0);
        EXPECT_EQ(kod_bledu(zla), kod_zla_liczba);
    }
    // Back under the low limit: a leak of even one descriptor per load
    // would have used them all up by now.
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &nowy), 0);
    EXPECT_EQ(kod_bledu(sciezka), 0);
    ::setrlimit(RLIMIT_NOFILE, &stary);
}

TEST_F(Wczytywanie, LongLinesAndValuesAcrossReadBlocksLoadWhole)
{
    // Lines far longer than the reader's block, and heights straddling
    // block ends, read exactly as short ones.
    std::string tresc = "2 " + std::string(3'000'000, 'z') + "\n2\n1\n0\n0\n0\n0\n0\n0\n0\n0\n";
    std::vector<int> oczekiwane;
    for (int i = 0; i < 4; ++i) {
        tresc += std::string(700'001, ' ') + std::to_string(1000 + i) + "\n";
        oczekiwane.push_back(1000 + i);
    }
    wczytaj(tresc);
    EXPECT_EQ(siatka_jako_tablica(), (std::vector<std::vector<int>>{{0, 0, 0}, {0, 1000, 1002}, {0, 1001, 1003}}));
}
