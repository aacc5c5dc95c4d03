// Which reader a file goes to: the raster import only for what GDAL
// recognises as a raster, the map loader for everything else, whatever the
// name; and the loader's own errors for names that open no regular file.

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "obiekty.h"
#include "rastry_testowe.h"

using namespace obiekty;

namespace {

class WyborCzytnika : public testy::Import {
protected:
    // Loads nazwa and returns the error's code, 0 when it loads.
    int kod_wczytania(const std::string& nazwa)
    {
        try {
            wczytaj_mape(nazwa);
            return 0;
        } catch (const blad_mapy& b) {
            return b.kod();
        }
    }
};

TEST_F(WyborCzytnika, TextMapUnderAnyNameLoadsAsTextMap)
{
    const std::string tresc = testy::mapa(2, 3, "4", {-1, 0, 0, 10, 9, 20, 19, 100}, {1, 2, 3, 4, 5, 6});
    for (const char* nazwa : {"volcano.txt", "gory.CKRV.bak", "bez_rozszerzenia", "mapa.tif", "mapa.asc", "N50E019.hgt",
                              "mapa.dat", "-mapa"}) {
        SCOPED_TRACE(nazwa);
        wyzeruj_model_z_importem();
        ASSERT_EQ(kod_wczytania(pliki.zapisz(nazwa, tresc)), 0);
        EXPECT_EQ(wiersze, 2);
        EXPECT_EQ(kolumny, 3);
        EXPECT_EQ(skala, 4.0);
        EXPECT_EQ(wysokosci[3][2], 6);
    }
}

TEST_F(WyborCzytnika, RasterUnderAnyNameGoesToTheImport)
{
    testy::geotiff t(3, 2, GDT_Int16);
    t.wartosci = {1, 2, 3, 4, 5, 6};
    for (const char* nazwa : {"teren.tif", "teren.dat", "teren"}) {
        SCOPED_TRACE(nazwa);
        testy::zapisz_geotiff(sciezka(nazwa), t);
        ASSERT_EQ(kod_wczytania(sciezka(nazwa)), 0);
        EXPECT_EQ(kolumny, 3);
        EXPECT_EQ(wiersze, 2);
        EXPECT_EQ(wysokosci[3][2], 6);
    }
}

struct przypadek_wyboru {
    const char* opis;
    int kod;
};

TEST_F(WyborCzytnika, NamesThatOpenNoMapGetTheLoadersErrors)
{
    const std::string folder = pliki.folder().string();
    ::mkdir((folder + "/katalog.tif").c_str(), 0700);
    const std::string smieci = pliki.zapisz("smieci.tif", std::string("\x01\x02\xff\xfe binary", 12));
    const std::string pusty = pliki.zapisz("pusty.tif", "");
    const std::string notatka = pliki.zapisz("notatka.txt", "to nie jest mapa\n120\n");
    // Pipes with no writer: any blocking read of them would never return.
    ::mkfifo((folder + "/x.tif").c_str(), 0600);
    ::mkfifo((folder + "/kolejka").c_str(), 0600);
    ::symlink((folder + "/x.tif").c_str(), (folder + "/dowiazanie.hgt").c_str());
    const struct {
        std::string nazwa;
        int kod;
    } przypadki[] = {
        {folder + "/brak.tif", kod_brak_pliku},
        {folder + "/brak", kod_brak_pliku},
        {folder + "/brak/mapa.hgt", kod_zla_nazwa},
        {"", kod_zla_nazwa},
        {folder + "/katalog.tif", kod_brak_dostepu},
        {"/dev/null", kod_brak_dostepu},
        {folder + "/x.tif", kod_brak_dostepu},
        {folder + "/kolejka", kod_brak_dostepu},
        {folder + "/dowiazanie.hgt", kod_brak_dostepu},
        // Typed virtual file names are no files of the user's.
        {"/vsizip/" + folder + "/brak.zip/a.tif", kod_zla_nazwa},
        {"/vsicurl/http://127.0.0.1:9/a.tif", kod_zla_nazwa},
        {"/vsistdin/", kod_zla_nazwa},
        // No raster GDAL knows: judged as a text map.
        {smieci, kod_zla_liczba},
        {notatka, kod_zla_liczba},
        // An empty file is an empty text map.
        {pusty, 0},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        EXPECT_EQ(kod_wczytania(p.nazwa), p.kod);
    }
}

}  // namespace
