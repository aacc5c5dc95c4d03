// What a raster names is checked like the file the user named: special
// files are refused without blocking, nesting and the count of sources,
// tiles and members are bounded, a refusal gives the rule broken and the
// name whole, and work inside GDAL keeps the progress hook told and stops
// when it answers false.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cpl_conv.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "gdal_wspolne.h"
#include "obiekty.h"
#include "rastry_testowe.h"
#include "straz_plikow.h"

using namespace obiekty;
namespace fs = std::filesystem;

namespace {

// A .vrt of 2 x 2 cells with one source per name, each relative to the
// .vrt's folder where wzgledne.
std::string vrt(const std::vector<std::string>& zrodla, bool wzgledne = false)
{
    std::string v = "<VRTDataset rasterXSize=\"2\" rasterYSize=\"2\"><VRTRasterBand dataType=\"Int16\" band=\"1\">";
    for (const std::string& z : zrodla)
        v += std::string("<SimpleSource><SourceFilename relativeToVRT=\"") + (wzgledne ? "1" : "0") + "\">" + z +
             "</SourceFilename><SourceBand>1</SourceBand></SimpleSource>";
    return v + "</VRTRasterBand></VRTDataset>\n";
}

int kod_wczytania(const std::function<void()>& wczytaj)
{
    try {
        wczytaj();
    } catch (const blad_mapy& b) {
        return b.kod();
    }
    return 0;
}

class Straz : public testy::Import {
public:
    std::string zapisz(const std::string& nazwa, const std::string& tresc) const
    {
        std::ofstream(sciezka(nazwa)) << tresc;
        return sciezka(nazwa);
    }
    const std::string& tif() const { return tif_; }

protected:
    void SetUp() override
    {
        testy::Import::SetUp();
        testy::geotiff t(2, 2, GDT_Int16);
        t.wartosci = {10, 20, 30, 40};
        tif_ = sciezka("komorki.tif");
        testy::zapisz_geotiff(tif_, t);
    }
    std::string tif_;
};

// A FIFO no one writes to: a read of it would wait for ever. Should the
// guard let one through, the watchdog writes after a while, so that the
// test fails instead of hanging.
class Fifo {
public:
    explicit Fifo(const std::string& sciezka) : sciezka_(sciezka)
    {
        EXPECT_EQ(::mkfifo(sciezka.c_str(), 0600), 0);
        straznik_ = std::thread([this] {
            for (int i = 0; i < 600 && !koniec_; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (koniec_)
                return;
            otwarty_ = true;
            const int fd = ::open(sciezka_.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        });
    }
    ~Fifo()
    {
        koniec_ = true;
        straznik_.join();
        EXPECT_FALSE(otwarty_) << sciezka_ << " was read";
    }
    Fifo(const Fifo&) = delete;
    Fifo& operator=(const Fifo&) = delete;

private:
    std::string sciezka_;
    std::atomic<bool> koniec_{false};
    std::atomic<bool> otwarty_{false};
    std::thread straznik_;
};

TEST_F(Straz, ASpecialFileARasterNamesIsRefusedWithoutBeingRead)
{
    const Fifo fifo(sciezka("potok"));
    fs::create_symlink(sciezka("potok"), sciezka("potok.tif"));
    struct przypadek {
        const char* opis;
        std::string plik;  // the file the user opens
    };
    const std::vector<przypadek> przypadki = {
        {"a FIFO", zapisz("fifo.vrt", vrt({sciezka("potok")}))},
        {"a link to a FIFO, relative to the .vrt", zapisz("link.vrt", vrt({"potok.tif"}, true))},
        {"a FIFO as the container of a zip", zapisz("zip.vrt", vrt({"/vsizip/{" + sciezka("potok") + "}/a.tif"}))},
        {"a FIFO inside a subdataset's syntax", zapisz("gtiff_dir.vrt", vrt({"GTIFF_DIR:1:" + sciezka("potok")}))},
        {"standard input", zapisz("stdin.vrt", vrt({"/dev/stdin"}))},
        {"a device", zapisz("zero.vrt", vrt({"/dev/zero"}))},
        {"a file of /proc", zapisz("proc.vrt", vrt({"/proc/self/environ"}))},
        {"one good source and a FIFO", zapisz("dwa.vrt", vrt({tif_, sciezka("potok")}))},
    };
    for (const przypadek& p : przypadki) {
        SCOPED_TRACE(p.opis);
        wczytaj(testy::mapa(2, 2, "1", {0, 1, 2, 3, 4, 5, 6, 7}, {1, 2, 3, 4}));
        const testy::stan_modelu przed = testy::stan();
        EXPECT_EQ(kod_wczytania([&] { wczytaj_mape(p.plik); }), kod_niedozwolony_plik);
        EXPECT_EQ(testy::stan(), przed);
    }
    // The same FIFO named by a mosaic's tile.
    testy::geotiff t(2, 2, GDT_Int16);
    t.wartosci = {1, 2, 3, 4};
    t.epsg = 4326;
    t.komorka = 1.0;
    const std::string kafel = sciezka("kafel.tif");
    testy::zapisz_geotiff(kafel, t);
    const std::string geo =
        zapisz("geo.vrt", "<VRTDataset rasterXSize=\"2\" rasterYSize=\"2\"><SRS>EPSG:4326</SRS>"
                          "<GeoTransform>2, 1, 0, 0, 0, -1</GeoTransform><VRTRasterBand dataType=\"Int16\" band=\"1\">"
                          "<SimpleSource><SourceFilename relativeToVRT=\"0\">" +
                              sciezka("potok") +
                              "</SourceFilename><SourceBand>1</SourceBand></SimpleSource>"
                              "</VRTRasterBand></VRTDataset>\n");
    EXPECT_EQ(kod_wczytania([&] { wczytaj_mapy({kafel, geo}); }), kod_niedozwolony_plik);
}

// A chain of .vrt files, each naming the next, the last the raster.
std::string lancuch(const Straz& t, int vrtow)
{
    std::string nastepny = t.tif();
    for (int i = vrtow; i >= 1; --i)
        nastepny = t.zapisz("lancuch" + std::to_string(vrtow) + "_" + std::to_string(i) + ".vrt", vrt({nastepny}));
    return nastepny;
}

// Each level names the one below ten times: 10^k sources at level k.
std::string poziomy(const Straz& t, int k)
{
    std::string nizszy = t.tif();
    for (int i = 1; i <= k; ++i)
        nizszy = t.zapisz("poziom" + std::to_string(i) + ".vrt", vrt(std::vector<std::string>(10, nizszy)));
    return nizszy;
}

TEST_F(Straz, RastersNestAtMostEightDeepAndNameAtMostTheirLimitOfSources)
{
    EXPECT_EQ(kod_wczytania([&] { wczytaj_mape(lancuch(*this, 7)); }), 0);
    EXPECT_EQ(testy::wiersze_siatki(), (std::vector<std::vector<std::int32_t>>{{10, 20}, {30, 40}}));
    EXPECT_EQ(kod_wczytania([&] { wczytaj_mape(poziomy(*this, 4)); }), 0);
}

TEST_F(Straz, EachRefusalNamesTheWholeNameAndTheBoundPassed)
{
    // The files the user opens, made when the case runs.
    using pliki_t = std::function<std::vector<std::string>()>;
    const auto zrodlo_vrt = [this](const std::string& plik, const std::string& zrodlo) -> pliki_t {
        return [=, this] { return std::vector{zapisz(plik, vrt({zrodlo}))}; };
    };
    const std::string dlugi = "/vsis3/bucket/" + std::string(300, 'a') + ".tif";
    // Two bytes a character: cut after 200 characters, not bytes.
    std::string polskie = "/vsis3/";
    for (int i = 0; i < 250; ++i)
        polskie += "\u0142";
    const std::string a = sciezka("a.vrt"), b = sciezka("b.vrt");
    zapisz("a.vrt", vrt({b}));
    zapisz("b.vrt", vrt({a}));
    const std::string za_duzo = "Too many tiles or sources (at most 4096 tiles, 65536 sources) - ";
    const struct {
        const char* opis;
        pliki_t pliki;
        std::string tekst;
    } przypadki[] = {
        {"a chain one deeper than the bound", [this] { return std::vector{lancuch(*this, 8)}; },
         "Rasters nested too deep (at most 8 nested) - " + sciezka("lancuch8_1.vrt")},
        {"two files naming each other", [=] { return std::vector{a}; }, "Raster names itself - " + a},
        {"a file naming itself", zrodlo_vrt("sam.vrt", sciezka("sam.vrt")),
         "Raster names itself - " + sciezka("sam.vrt")},
        {"a file naming itself by another name, after a good source",
         [this] {
             return std::vector{zapisz("sam2.vrt", vrt({"komorki.tif", "./sam2.vrt"}, true))};
         },
         "Raster names itself - " + sciezka("sam2.vrt")},
        {"standard input with an option", zrodlo_vrt("stdin.vrt", "/vsistdin?buffer_limit=1000"),
         "File access denied - /vsistdin?buffer_limit=1000"},
        {"an object store's file", zrodlo_vrt("s3.vrt", "/vsis3/bucket/x.tif"),
         "File access denied - /vsis3/bucket/x.tif"},
        {"a kept archive around an object store's", zrodlo_vrt("zip.vrt", "/vsizip//vsis3/bucket/a.zip/x.tif"),
         "File access denied - /vsizip//vsis3/bucket/a.zip/x.tif"},
        {"a name past 200 characters", zrodlo_vrt("dlugi.vrt", dlugi),
         "File access denied - " + dlugi.substr(0, 200) + "\u2026"},
        {"a name of two-byte characters past 200", zrodlo_vrt("polskie.vrt", polskie),
         "File access denied - " + polskie.substr(0, 7 + 2 * 193) + "\u2026"},
        {"more sources than the bound", [this] { return std::vector{poziomy(*this, 5)}; },
         za_duzo + sciezka("poziom5.vrt")},
        {"more tiles than the bound", [this] { return std::vector<std::string>(najwiecej_czesci + 1, tif_); },
         za_duzo + tif_},
        {"an archive of more members than the bound",
         [this] {
             const std::string zip = sciezka("kafle.zip");
             void* z = CPLCreateZip(zip.c_str(), nullptr);
             for (std::size_t i = 0; i <= najwiecej_czesci; ++i) {
                 // Appended: GCC 12 takes the joining of two temporary strings for an overlapping copy.
                 std::string czlonek = "k";
                 czlonek += std::to_string(i) + ".asc";
                 EXPECT_EQ(CPLCreateFileInZip(z, czlonek.c_str(), nullptr), CE_None);
                 EXPECT_EQ(CPLCloseFileInZip(z), CE_None);
             }
             EXPECT_EQ(CPLCloseZip(z), CE_None);
             return std::vector{zip};
         },
         za_duzo + sciezka("kafle.zip")},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.opis);
        const std::vector<std::string> pliki = p.pliki();
        wczytaj(testy::mapa(2, 2, "1", {0, 1, 2, 3, 4, 5, 6, 7}, {1, 2, 3, 4}));
        const testy::stan_modelu przed = testy::stan();
        try {
            wczytaj_mapy(pliki);
            ADD_FAILURE() << "loaded";
        } catch (const blad_mapy& b) {
            EXPECT_EQ(b.what(), p.tekst);
        }
        EXPECT_EQ(testy::stan(), przed);
    }
}

TEST_F(Straz, AFileSystemCutOffNamesWhatItRefusesWhole)
{
    // What no .vrt's walk sees first: a driver reaching for a name itself.
    import_rastra::zarejestruj_sterowniki();
    for (const std::string nazwa : {"/vsis3/bucket/x.tif", "/vsistdin?buffer_limit=1000", "/vsicurl?url=x"}) {
        SCOPED_TRACE(nazwa);
        try {
            import_rastra::pod_straza([&] {
                VSIStatBufL st;
                return VSIStatL(nazwa.c_str(), &st);
            });
            ADD_FAILURE() << "not refused";
        } catch (const blad_mapy& b) {
            EXPECT_EQ(b.what(), "File access denied - " + nazwa);
        }
    }
}

TEST_F(Straz, ARasterWhoseBytesReadAsBrokenXmlStillOpens)
{
    // An SRTM 3" tile whose first heights are the bytes "<a ^": every file
    // is offered to the .vrt reader, whose walk of its sources must neither
    // take such a file for one nor leave GDAL an error that ends its search
    // for the driver.
    constexpr int n = 1201;
    std::string bajty(static_cast<std::size_t>(n) * n * 2, '\0');
    const std::string poczatek = "<a ^b c";
    std::copy(poczatek.begin(), poczatek.end(), bajty.begin());
    const std::string hgt = zapisz("N49E020.hgt", bajty);
    EXPECT_EQ(kod_wczytania([&] { wczytaj_mape(hgt); }), 0);
    EXPECT_EQ(wiersze, n);
}

// Bytes no compressor shrinks.
std::string szum(std::size_t n)
{
    std::string s(n, '\0');
    std::uint64_t x = 88172645463325252ull;
    for (char& c : s) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        c = static_cast<char>(x);
    }
    return s;
}

TEST_F(Straz, WorkInsideGdalKeepsTheProgressToldAndStopsWhenItAnswersFalse)
{
    // A gzipped tar is listed by unpacking it whole, inside GDAL, before
    // any map of it is read.
    const fs::path folder = sciezka("tar");
    fs::create_directories(folder);
    std::ofstream(folder / "szum.bin", std::ios::binary) << szum(std::size_t{16} << 20);
    std::ofstream(folder / "mapa.ckrv") << testy::mapa(2, 2, "1", {0, 1, 2, 3, 4, 5, 6, 7}, {1, 2, 3, 4});
    const std::string tgz = sciezka("duzy.tgz");
    ASSERT_EQ(std::system(("tar -C '" + folder.string() + "' -czf '" + tgz + "' szum.bin mapa.ckrv").c_str()), 0);
    const auto rozmiar = static_cast<std::uint64_t>(fs::file_size(tgz));

    wczytaj(testy::mapa(2, 2, "1", {0, 1, 2, 3, 4, 5, 6, 7}, {5, 6, 7, 8}));
    const testy::stan_modelu przed = testy::stan();
    const std::uint64_t bajty_przed = import_rastra::przeczytane_bajty();
    EXPECT_EQ(testy::wczytaj_z_postepem(tgz, 1).size(), 1u);
    EXPECT_EQ(testy::stan(), przed);
    EXPECT_LT(import_rastra::przeczytane_bajty() - bajty_przed, rozmiar / 2) << "the listing went on after the stop";

    // Left to run, it loads: nothing GDAL kept of the stopped one is taken
    // for the archive's whole.
    EXPECT_GE(testy::wczytaj_z_postepem(tgz).size(), 4u);
    EXPECT_EQ(testy::wiersze_siatki(), (std::vector<std::vector<std::int32_t>>{{1, 2}, {3, 4}}));
}

TEST_F(Straz, APackedTextMapIsToldThePackedBytesRead)
{
    // Heights of many digits, so that the packed stream is several blocks.
    std::vector<int> wysokosci;
    for (int i = 0; i < 1000 * 1000; ++i)
        wysokosci.push_back(static_cast<int>((static_cast<std::uint64_t>(i) * 2654435761u) % 2000000) - 1000000);
    const std::string tresc = testy::mapa(1000, 1000, "1", {0, 1, 2, 3, 4, 5, 6, 7}, wysokosci);
    const std::string gz = sciezka("mapa.ckrv.gz");
    VSILFILE* f = VSIFOpenL(("/vsigzip/" + gz).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(VSIFWriteL(tresc.data(), 1, tresc.size(), f), tresc.size());
    ASSERT_EQ(VSIFCloseL(f), 0);

    const std::vector<double> ulamki = testy::wczytaj_z_postepem(gz);
    ASSERT_GE(ulamki.size(), 3u);
    EXPECT_EQ(ulamki.back(), 1.0);
    EXPECT_LT(ulamki.front(), 0.5) << "the packed stream's share read is not told";
    EXPECT_GT(ulamki[ulamki.size() - 2], 0.5) << "the packed stream's share read is not told";
    for (std::size_t i = 0; i + 1 < ulamki.size(); ++i)
        EXPECT_LE(ulamki[i], ulamki[i + 1]);
}

}  // namespace
