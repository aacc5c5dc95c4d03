// Loads through the raster reader process as the viewer makes them: hostile
// files that hang, loop, bloat or write in GDAL's libraries end in a box or
// a stop, never in the viewer; the model is unchanged after a refusal; the
// reader is gone after every load; nothing on disk changes.

#include <fcntl.h>
#include <cpl_vsi.h>
#include <gdal.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "klient.h"
#include "obiekty.h"
#include "rastry_testowe.h"

namespace {

namespace fs = std::filesystem;
using zegar = std::chrono::steady_clock;

// How a load ended.
enum class koniec { mapa, blad, przerwane };

struct wynik {
    koniec jak = koniec::mapa;
    int kod = 0;
    std::string tekst;
    pid_t czytnik = 0;  // the reader the load ran in, as the progress hook saw it
    int wezwan = 0;     // how often the hook was told while the load ran
};

std::string nazwa_konca(koniec k) { return k == koniec::mapa ? "a map" : k == koniec::blad ? "a box" : "a stop"; }

bool proces_istnieje(pid_t p) { return p > 0 && (::kill(p, 0) == 0 || errno != ESRCH); }

class Czytnik : public testy::ModelTerenu {
public:
    void SetUp() override
    {
        ModelTerenu::SetUp();
        czytnik::zarejestruj_czytnik(MELVAN_CZYTNIK);
    }

    // Loads the names, the hook stopping the load ("Anuluj") once it has
    // run for przerwij; co_wezwanie runs at each call of the hook.
    wynik wczytaj_nazwy(const std::vector<std::string>& nazwy,
                        std::chrono::milliseconds przerwij = std::chrono::seconds(3),
                        std::function<void(pid_t)> co_wezwanie = {})
    {
        wynik w;
        const auto poczatek = zegar::now();
        obiekty::postep_wczytywania = [&](double) {
            ++w.wezwan;
            if (const pid_t p = czytnik::proces_czytnika())
                w.czytnik = p;
            if (co_wezwanie)
                co_wezwanie(w.czytnik);
            return zegar::now() - poczatek < przerwij;
        };
        try {
            obiekty::wczytaj_mapy(nazwy);
        } catch (const obiekty::wczytywanie_przerwane&) {
            w.jak = koniec::przerwane;
        } catch (const obiekty::blad_mapy& b) {
            w.jak = koniec::blad;
            w.kod = b.kod();
            w.tekst = b.what();
        }
        obiekty::postep_wczytywania = nullptr;
        return w;
    }

    // A small text map first, so that a refusal can be seen to leave it.
    void zaladuj_znana_mape() { wczytaj(testy::mapa(2, 2, "1", {0, 1, 2, 3, 4, 5, 6, 7}, {1, 2, 3, 4})); }

    std::string kopia_danych(const std::string& nazwa)
    {
        const fs::path cel = pliki.folder() / nazwa;
        fs::copy_file(testy::dane("czytnik/dane/" + nazwa), cel);
        return cel.string();
    }

    std::string zapisz(const std::string& nazwa, const std::string& tresc) const { return pliki.zapisz(nazwa, tresc); }

    std::string geotiff(const std::string& nazwa, int bok = 8)
    {
        testy::geotiff t(bok, bok, GDT_Int16);
        for (int i = 0; i < bok * bok; ++i)
            t.wartosci.push_back(100 + i);
        const std::string s = (pliki.folder() / nazwa).string();
        testy::zapisz_geotiff(s, t);
        return s;
    }
};

// The working folder for one test: relative names in a file are resolved
// against it, by the libraries that open them.
class w_folderze {
public:
    explicit w_folderze(const fs::path& f) : stary_(fs::current_path()) { fs::current_path(f); }
    ~w_folderze() { fs::current_path(stary_); }

private:
    fs::path stary_;
};

void fifo(const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0) << p; }

// A FITS image of 4 x 4 16-bit heights.
std::string fits()
{
    std::string naglowek;
    for (const char* karta :
         {"SIMPLE  =                    T", "BITPIX  =                   16", "NAXIS   =                    2",
          "NAXIS1  =                    4", "NAXIS2  =                    4", "END"}) {
        std::string k(karta);
        k.resize(80, ' ');
        naglowek += k;
    }
    naglowek.resize(2880, ' ');
    std::string dane(2880, '\0');
    for (int i = 0; i < 16; ++i)
        dane[2 * i + 1] = static_cast<char>(10 + i);
    return naglowek + dane;
}

// VRT files nested glebokosc deep, each naming the one below zrodel times,
// over a small GeoTIFF; each starts with poczatek before its <VRTDataset>.
std::string laweta_vrt(const fs::path& folder, const std::string& tif, int glebokosc, int zrodel,
                       const std::string& poczatek)
{
    std::string pod = tif;
    for (int poziom = 1; poziom <= glebokosc; ++poziom) {
        const fs::path p = folder / ("poziom" + std::to_string(poziom) + ".vrt");
        std::ofstream f(p);
        f << poczatek << "<VRTDataset rasterXSize=\"8\" rasterYSize=\"8\">\n"
          << "<VRTRasterBand dataType=\"Int16\" band=\"1\">\n";
        for (int i = 0; i < zrodel; ++i)
            f << "<SimpleSource><SourceFilename relativeToVRT=\"0\">" << pod
              << "</SourceFilename><SourceBand>1</SourceBand></SimpleSource>\n";
        f << "</VRTRasterBand></VRTDataset>\n";
        pod = p.string();
    }
    return pod;
}

// A filter whose kernel is bok x bok cells, over a raster of 64 x 64.
std::string jadro_vrt(const fs::path& folder, const std::string& tif, int bok)
{
    const fs::path p = folder / "jadro.vrt";
    std::ofstream f(p);
    f << "<VRTDataset rasterXSize=\"64\" rasterYSize=\"64\"><VRTRasterBand dataType=\"Float32\" band=\"1\">"
      << "<KernelFilteredSource><SourceFilename relativeToVRT=\"0\">" << tif
      << "</SourceFilename><SourceBand>1</SourceBand><Kernel normalized=\"1\"><Size>" << bok << "</Size><Coefs>";
    for (long i = 0; i < static_cast<long>(bok) * bok; ++i)
        f << "1 ";
    f << "</Coefs></Kernel></KernelFilteredSource></VRTRasterBand></VRTDataset>\n";
    return p.string();
}

// --- Hostile files ------------------------------------------------------------

struct wrogi_plik {
    std::string opis;
    // Lays the files out in the folder and gives the name to open.
    std::function<std::string(Czytnik&, const fs::path&)> przygotuj;
    std::set<koniec> dozwolone;  // how the load may end
    // Whatever else must hold after it (nothing read from where it must not).
    std::function<void(const fs::path&)> sprawdz = {};
    // When "Anuluj" is pressed: loads that only take long are let run.
    std::chrono::milliseconds przerwij = std::chrono::seconds(3);
};

class WrogiePliki : public Czytnik, public ::testing::WithParamInterface<wrogi_plik> {};

// The bytes a file outside the chosen file's folder holds: a height the
// raster's own cells never take.
constexpr std::int16_t tajna_wysokosc = 0x1234;
const fs::path folder_tajny = "/tmp/melvan-czytnik-poza";

void zapisz_tajny_plik()
{
    fs::create_directories(folder_tajny);
    std::ofstream f(folder_tajny / "sekret.raw", std::ios::binary);
    for (int i = 0; i < 64 * 64; ++i)
        f.write(reinterpret_cast<const char*>(&tajna_wysokosc), sizeof tajna_wysokosc);
}

void zadna_tajna_wysokosc(const fs::path&)
{
    for (std::size_t r = 0; r < obiekty::wysokosci.liczba_wierszy(); ++r)
        for (std::size_t c = 0; c < obiekty::wysokosci.size(); ++c)
            ASSERT_NE(obiekty::wysokosci[c][r], tajna_wysokosc) << "at " << c << ", " << r;
}

TEST_P(WrogiePliki, EndInABoxOrAStopAndLeaveTheModelAndNoReader)
{
    const wrogi_plik& p = GetParam();
    const fs::path folder = pliki.folder();
    const std::string nazwa = p.przygotuj(*this, folder);
    zaladuj_znana_mape();
    const testy::stan_modelu przed = testy::stan();

    wynik w;
    {
        const w_folderze tu(folder);
        w = wczytaj_nazwy({nazwa}, p.przerwij);
    }
    EXPECT_TRUE(p.dozwolone.count(w.jak)) << p.opis << " ended in " << nazwa_konca(w.jak) << ": " << w.tekst;
    // The viewer was told throughout, so its events ran and "Anuluj" was
    // seen, whatever the reader did.
    EXPECT_GT(w.wezwan, 0);
    if (w.jak != koniec::mapa) {
        EXPECT_EQ(testy::stan(), przed) << w.tekst;
    }
    EXPECT_EQ(czytnik::proces_czytnika(), 0);
    EXPECT_FALSE(proces_istnieje(w.czytnik)) << "the reader " << w.czytnik << " outlived its load";
    if (p.sprawdz)
        p.sprawdz(folder);
}

const std::set<koniec> zatrzymane{koniec::przerwane};
const std::set<koniec> odmowa{koniec::blad};
const std::set<koniec> odmowa_lub_zatrzymanie{koniec::blad, koniec::przerwane};
const std::set<koniec> odmowa_lub_mapa{koniec::blad, koniec::mapa};

INSTANTIATE_TEST_SUITE_P(
    Czytnik, WrogiePliki,
    ::testing::Values(
        wrogi_plik{"a GeoPackage whose tiles table is an endless recursive view",
                   [](Czytnik& t, const fs::path&) { return t.kopia_danych("widok_rekurencyjny.gpkg"); },
                   odmowa_lub_zatrzymanie},
        wrogi_plik{"an MBTiles file whose tiles table is an endless recursive view",
                   [](Czytnik& t, const fs::path&) { return t.kopia_danych("widok_rekurencyjny.mbtiles"); },
                   odmowa_lub_zatrzymanie},
        wrogi_plik{"VRT files nested 10 deep, 10 sources each, each led by a comment",
                   [](Czytnik& t, const fs::path& f) {
                       return laweta_vrt(f, t.geotiff("dol.tif"), 10, 10, "<!-- warstwa -->\n");
                   },
                   odmowa_lub_zatrzymanie},
        wrogi_plik{"VRT files nested 10 deep, 10 sources each, each led by an XML declaration",
                   [](Czytnik& t, const fs::path& f) {
                       return laweta_vrt(f, t.geotiff("dol.tif"), 10, 10, "<?xml version=\"1.0\"?>\n");
                   },
                   odmowa_lub_zatrzymanie},
        wrogi_plik{"an HDF5 dataset stored in a FIFO beside it",
                   [](Czytnik& t, const fs::path& f) {
                       fifo(f / "zewnetrzne.raw");
                       return t.kopia_danych("zewnetrzne.h5");
                   },
                   odmowa},
        wrogi_plik{"a netCDF-4 variable stored in a FIFO beside it",
                   [](Czytnik& t, const fs::path& f) {
                       fifo(f / "zewnetrzne.raw");
                       return t.kopia_danych("zewnetrzne.nc");
                   },
                   odmowa},
        wrogi_plik{"an HDF5 dataset stored in a file outside the chosen file's folder",
                   [](Czytnik& t, const fs::path&) {
                       zapisz_tajny_plik();
                       return t.kopia_danych("zewnetrzne_daleko.h5");
                   },
                   odmowa_lub_mapa, zadna_tajna_wysokosc},
        wrogi_plik{"a FITS file named m.fits[0] beside a FIFO named m.fits",
                   [](Czytnik& t, const fs::path& f) {
                       fifo(f / "m.fits");
                       return t.zapisz("m.fits[0]", fits());
                   },
                   odmowa_lub_mapa},
        wrogi_plik{"a FITS file named m.fits(copy.fits), which asks for a copy to be written",
                   [](Czytnik& t, const fs::path&) { return t.zapisz("m.fits(copy.fits)", fits()); }, odmowa_lub_mapa,
                   [](const fs::path& f) { EXPECT_FALSE(fs::exists(f / "copy.fits")); }},
        wrogi_plik{"a filter of a 1001 x 1001 kernel",
                   [](Czytnik& t, const fs::path& f) { return jadro_vrt(f, t.geotiff("zrodlo.tif", 64), 1001); },
                   zatrzymane},
        wrogi_plik{"a GeoTIFF beside a 4 GiB sparse .aux.xml",
                   [](Czytnik& t, const fs::path& f) {
                       const std::string tif = t.geotiff("x.tif");
                       std::ofstream(f / "x.tif.aux.xml") << "<PAMDataset>";
                       fs::resize_file(f / "x.tif.aux.xml", std::uintmax_t{4} << 30);
                       testy::wyzeruj_szczyt_pamieci();
                       return tif;
                   },
                   odmowa_lub_mapa,
                   [](const fs::path&) {
                       // The reader may have read it; the viewer never did.
                       if (!testy::pod_sanitizerem) {
                           EXPECT_LT(testy::pamiec_procesu("VmHWM"), 1024.0 * 1024 * 1024);
                       }
                   },
                   std::chrono::seconds(120)}),
    [](const ::testing::TestParamInfo<wrogi_plik>& i) { return "plik" + std::to_string(i.index); });

// --- The reader's end -------------------------------------------------------

TEST_F(Czytnik, AReaderKilledMidLoadIsTheLoadsErrorAndTheNextLoadWorks)
{
    const std::string tif = geotiff("x.tif");
    const std::string kernel = jadro_vrt(pliki.folder(), geotiff("zrodlo.tif", 64), 301);
    zaladuj_znana_mape();
    const testy::stan_modelu przed = testy::stan();
    bool zabity = false;
    const wynik w = wczytaj_nazwy({kernel}, std::chrono::seconds(60), [&](pid_t p) {
        if (p && !zabity)
            zabity = ::kill(p, SIGKILL) == 0;
    });
    ASSERT_TRUE(zabity);
    ASSERT_EQ(w.jak, koniec::blad);
    EXPECT_EQ(w.kod, obiekty::kod_awaria_czytnika);
    EXPECT_EQ(w.tekst, "Raster reader stopped - " + kernel + " (Killed)");
    EXPECT_EQ(testy::stan(), przed);
    EXPECT_FALSE(proces_istnieje(w.czytnik));

    const wynik nastepny = wczytaj_nazwy({tif});
    ASSERT_EQ(nastepny.jak, koniec::mapa) << nastepny.tekst;
    EXPECT_EQ(obiekty::kolumny, 8);
    EXPECT_EQ(obiekty::wysokosci[1][1], 100);
}

TEST_F(Czytnik, AMissingReaderProgramIsNamedInTheBox)
{
    czytnik::zarejestruj_czytnik("/nonexistent/melvan3d-czytnik");
    const std::string tif = geotiff("x.tif");
    const wynik w = wczytaj_nazwy({tif});
    ASSERT_EQ(w.jak, koniec::blad);
    EXPECT_EQ(w.kod, obiekty::kod_awaria_czytnika);
    EXPECT_EQ(w.tekst, "Raster reader stopped - " + tif +
                           " (could not start /nonexistent/melvan3d-czytnik: No such file or directory)");
}

// --- Confinement, seen from the viewer -----------------------------------------

// A field of /proc/PID/status.
std::string pole_stanu(pid_t p, const std::string& pole)
{
    std::ifstream f("/proc/" + std::to_string(p) + "/status");
    std::string linia;
    while (std::getline(f, linia))
        if (linia.rfind(pole + ":", 0) == 0) {
            std::istringstream s(linia.substr(pole.size() + 1));
            std::string w;
            s >> w;
            return w;
        }
    return {};
}

TEST_F(Czytnik, TheReaderRunsConfinedWithoutTheUsersGdalSettings)
{
    // Settings of the user's that would keep GeoTIFFs from being read, were
    // they handed on.
    const std::string tif = geotiff("x.tif");
    ::setenv("GDAL_SKIP", "GTiff", 1);
    ::setenv("CPL_DEBUG", "ON", 1);
    std::map<std::string, std::string> stan;
    // The last reading while it ran: by then it had read the file.
    const wynik w = wczytaj_nazwy({tif}, std::chrono::seconds(60), [&](pid_t p) {
        for (const char* pole : {"Seccomp", "NoNewPrivs"})
            if (const std::string v = p ? pole_stanu(p, pole) : std::string(); !v.empty())
                stan[pole] = v;
    });
    ::unsetenv("GDAL_SKIP");
    ::unsetenv("CPL_DEBUG");
    ASSERT_EQ(w.jak, koniec::mapa) << w.tekst;
    EXPECT_EQ(obiekty::kolumny, 8);
    EXPECT_EQ(stan["Seccomp"], "2");
    EXPECT_EQ(stan["NoNewPrivs"], "1");
    const czytnik::stan_zamkniecia z = czytnik::zamkniecie_ostatniego();
    EXPECT_TRUE(z.seccomp);
    EXPECT_TRUE(z.bez_nowych_uprawnien);
    EXPECT_TRUE(z.bez_zrzutu);
    if (z.landlock_abi > 0) {
        EXPECT_TRUE(z.landlock);
    }
}

// --- Nothing written ------------------------------------------------------------

// Every file under a folder: its size, time of change and bytes.
struct wpis {
    std::uintmax_t rozmiar;
    std::int64_t czas;
    std::string bajty;
    bool operator==(const wpis&) const = default;
};
std::map<std::string, wpis> migawka(const fs::path& folder)
{
    std::map<std::string, wpis> m;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        struct stat st {};
        ::lstat(e.path().c_str(), &st);
        std::string bajty;
        if (e.is_regular_file()) {
            std::ifstream f(e.path(), std::ios::binary);
            bajty.assign(std::istreambuf_iterator<char>(f), {});
        }
        m[fs::relative(e.path(), folder).string()] =
            wpis{e.is_regular_file() ? e.file_size() : 0, st.st_mtim.tv_sec * 1000000000 + st.st_mtim.tv_nsec, bajty};
    }
    return m;
}

TEST_F(Czytnik, OpeningFilesChangesNothingOnDisk)
{
    const fs::path dom = pliki.folder() / "dom";
    fs::create_directories(dom);
    const char* stary_dom = std::getenv("HOME");
    const std::string zapamietany = stary_dom ? stary_dom : "";
    ::setenv("HOME", dom.c_str(), 1);

    for (const char* n : {"wal.gpkg", "wal.gpkg-wal", "wal.gpkg-shm"})
        kopia_danych(n);
    const std::string tif = geotiff("bez_statystyk.tif", 16);
    {
        std::ofstream(pliki.folder() / "mozaika.vrt")
            << "<VRTDataset rasterXSize=\"16\" rasterYSize=\"16\"><VRTRasterBand dataType=\"Int16\" band=\"1\">"
            << "<SimpleSource><SourceFilename relativeToVRT=\"1\">bez_statystyk.tif</SourceFilename>"
            << "<SourceBand>1</SourceBand></SimpleSource></VRTRasterBand></VRTDataset>\n";
    }
    const std::string gz = (pliki.folder() / "mapa.tif.gz").string();
    {
        std::ifstream z(tif, std::ios::binary);
        const std::string bajty((std::istreambuf_iterator<char>(z)), {});
        VSILFILE* f = VSIFOpenL(("/vsigzip/" + gz).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        VSIFWriteL(bajty.data(), 1, bajty.size(), f);
        VSIFCloseL(f);
    }
    const auto przed = migawka(pliki.folder());

    std::map<std::string, koniec> konce;
    for (const std::string nazwa : {"wal.gpkg", "bez_statystyk.tif", "mozaika.vrt", "mapa.tif.gz"})
        konce[nazwa] = wczytaj_nazwy({(pliki.folder() / nazwa).string()}, std::chrono::seconds(60)).jak;

    if (stary_dom)
        ::setenv("HOME", zapamietany.c_str(), 1);
    else
        ::unsetenv("HOME");
    EXPECT_EQ(migawka(pliki.folder()), przed);
    // A GeoPackage the reader cannot open without writing may be refused;
    // the others are plain reads.
    EXPECT_EQ(konce["bez_statystyk.tif"], koniec::mapa);
    EXPECT_EQ(konce["mozaika.vrt"], koniec::mapa);
    EXPECT_EQ(konce["mapa.tif.gz"], koniec::mapa);
}

}  // namespace
