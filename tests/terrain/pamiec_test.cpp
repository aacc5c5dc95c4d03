// One memory budget for the map and for what the drawing builds from it: a
// header declaring a huge grid loads and is drawn without the grid made
// resident or the buffers grown past their bound, and a grid is refused
// only where it and the drawing's tables do not fit.

#include <vector>

#include "bufory_terenu.h"
#include "gl_nagrywarka.h"
#include "model_testowy.h"
#include "odcinki_terenu.h"
#include "rysowanie.h"

using namespace obiekty;

namespace {

constexpr double mib = 1024.0 * 1024.0;

class Pamiec : public testy::ModelTerenu {};

TEST_F(Pamiec, AHeaderDeclaring30000By30000IsDrawnWithinTheDrawingsBound)
{
    // 43 bytes: the header alone, so the grid is 3.4 GiB of cells never
    // written. A budget it fits on any machine, since it is never resident.
    limit_pamieci_mapy = std::size_t{4} << 30;
    wczytaj_mape(testy::dane("terrain/dane/naglowek_30000.ckrv"));
    ASSERT_EQ(kolumny, 30000);
    ASSERT_EQ(wiersze, 30000);

    testy::przygotuj_klatke_z_gory(2);
    testy::wyzeruj_szczyt_pamieci();
    const double przed = testy::pamiec_procesu("VmRSS");
    rysuj_teren();
    const double szczyt = testy::pamiec_procesu("VmHWM");
    EXPECT_EQ(nagrywarka::bledy(), 0);
    EXPECT_GT(nagrywarka::rysowan_z_tablic(), 0);
    EXPECT_FALSE(bufory_bez_pamieci());
    // The cells read are those under the view's column, far fewer than the
    // grid's; the buffers those of the part in view. Together well within
    // the drawing's bound of 512 MiB.
    if (!testy::pod_sanitizerem) {
        EXPECT_LT(szczyt - przed, 512 * mib) << (szczyt - przed) / mib << " MiB";
    }
    EXPECT_LT(static_cast<double>(zajeta_pamiec_buforow()), 64 * mib);
}

TEST_F(Pamiec, AGridIsRefusedOnlyWhereItAndTheDrawingsTablesDoNotFit)
{
    const std::string plik = testy::dane("terrain/dane/naglowek_30000.ckrv");
    const std::size_t siatka = std::size_t{30001} * 30001 * sizeof(std::int32_t);
    const std::size_t tabele = pamiec_rysowania_siatki(30001, 30001);
    EXPECT_GT(tabele, 0u);
    EXPECT_LT(tabele, siatka / 256) << "the tables grow with the grid, far slower";
    struct przypadek {
        const char* opis;
        std::size_t limit;
        bool wczytana;
    };
    for (const auto& p :
         {przypadek{"the grid alone", siatka, false}, przypadek{"the grid and the tables", siatka + tabele, true}}) {
        SCOPED_TRACE(p.opis);
        testy::wyzeruj_model();
        limit_pamieci_mapy = p.limit;
        if (p.wczytana) {
            EXPECT_NO_THROW(wczytaj_mape(plik));
            EXPECT_EQ(kolumny, 30000);
        } else {
            try {
                wczytaj_mape(plik);
                ADD_FAILURE() << "loaded";
            } catch (const blad_mapy& b) {
                EXPECT_EQ(b.kod(), kod_brak_pamieci);
                EXPECT_STREQ(b.what(), "Out of memory");
            }
            EXPECT_EQ(kolumny, 0) << "the model as before";
            EXPECT_TRUE(wysokosci.empty());
        }
    }
}

TEST_F(Pamiec, AMapTheBudgetJustAdmitsIsWalkedOnlyWhereInView)
{
    // Room for the grid and the drawing's tables, none for its arrays: the
    // map is shown, by the walk, and tiles out of view are still left out
    // (five across, two of them out).
    constexpr int R = 300, C = 1200;
    std::vector<int> h;
    for (int r = 1; r <= R; ++r)
        for (int c = 1; c <= C; ++c)
            h.push_back((c * 13 + r * 7) % 500);
    const std::string plik = pliki.zapisz("m.ckrv", testy::mapa(R, C, "5", {-100, 0, 0, 100, 100, 300, 300, 600}, h));
    limit_pamieci_mapy = std::size_t{R + 1} * (C + 1) * sizeof(std::int32_t) + pamiec_rysowania_siatki(C + 1, R + 1);
    wczytaj_mape(plik);
    ASSERT_EQ(kolumny, C);
    testy::przygotuj_klatke_z_gory(1);
    rysuj_teren();
    const auto narysowane = nagrywarka::elementy(nagrywarka::prymitywy());
    EXPECT_TRUE(bufory_bez_pamieci());
    EXPECT_EQ(nagrywarka::rysowan_z_tablic(), 0);
    nagrywarka::wyczysc();
    rysuj_teren_wprost();
    const auto wszystkie = nagrywarka::elementy(nagrywarka::prymitywy());
    EXPECT_GT(narysowane.size(), 0u);
    EXPECT_LT(narysowane.size(), wszystkie.size() * 3 / 4);
    std::size_t k = 0;
    for (const auto& e : wszystkie)
        if (k < narysowane.size() && narysowane[k] == e)
            ++k;
    EXPECT_EQ(k, narysowane.size()) << "the walk's elements in the walk's order";
}

}  // namespace
