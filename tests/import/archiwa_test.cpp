// Maps packed in archives (zip, gzip, tar, gzipped tar) and several tiles
// joined into one map: each loads exactly as its unpacked form, nothing is
// unpacked to disk, and a tile that does not fit the others or does not read
// is the one an error names.

#include <cpl_conv.h>
#include <cpl_vsi.h>
#include <gdal.h>
#include <gdal_utils.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <utility>

#include <sys/stat.h>

#include "obiekty.h"
#include "rastry_testowe.h"

using namespace obiekty;
using testy::geotiff;

namespace {

namespace fs = std::filesystem;

using pliki_archiwum = std::vector<std::pair<std::string, std::string>>;  // member, bytes

using testy::stan;
using testy::stan_modelu;

// A GeoTIFF's bytes, written by GDAL in memory; where obciety, cut one byte
// into its first block of heights, so that it opens but its heights do not
// read.
std::string bajty_geotiff(const geotiff& t, bool obciety = false)
{
    // The GeoTIFF goes through GDAL's in-memory file system under one fixed name, so nothing
    // reaches disk; the file is unlinked before returning, so each call starts afresh.
    const std::string s = "/vsimem/archiwa_test.tif";
    testy::zapisz_geotiff(s, t);
    std::size_t koniec = std::string::npos;
    if (obciety) {
        GDALDatasetH z = GDALOpen(s.c_str(), GA_ReadOnly);
        // The TIFF driver reports the byte offset of block (0,0) as metadata; keeping offset + 1
        // bytes leaves exactly one byte of that block, e.g. an offset of 400 keeps 401 bytes. If
        // the file does not open or the item is missing, koniec is 0 and the result is empty.
        const char* blok = z ? GDALGetMetadataItem(GDALGetRasterBand(z, 1), "BLOCK_OFFSET_0_0", "TIFF") : nullptr;
        koniec = blok ? std::stoul(blok) + 1 : 0;
        if (z)
            GDALClose(z);
    }
    vsi_l_offset dlugosc = 0;
    // FALSE leaves the buffer with GDAL, so its bytes are copied into w before VSIUnlink releases
    // them.
    GByte* b = VSIGetMemFileBuffer(s.c_str(), &dlugosc, FALSE);
    std::string w(reinterpret_cast<const char*>(b), static_cast<std::size_t>(dlugosc));
    VSIUnlink(s.c_str());
    // Unless obciety, koniec stays npos and substr keeps the whole file.
    return w.substr(0, koniec);
}

void zapisz_zip(const std::string& sciezka, const pliki_archiwum& pliki)
{
    // A failed ASSERT in a void helper returns from the helper only; the calling test goes on with
    // whatever was written.
    void* zip = CPLCreateZip(sciezka.c_str(), nullptr);
    ASSERT_NE(zip, nullptr);
    for (const auto& [nazwa, tresc] : pliki) {
        ASSERT_EQ(CPLCreateFileInZip(zip, nazwa.c_str(), nullptr), CE_None);
        // The int cast holds for these members: the largest, a 1201 x 1201 tile of 2-byte heights,
        // is about 2.9 MB.
        ASSERT_EQ(CPLWriteFileInZip(zip, tresc.data(), static_cast<int>(tresc.size())), CE_None);
        ASSERT_EQ(CPLCloseFileInZip(zip), CE_None);
    }
    ASSERT_EQ(CPLCloseZip(zip), CE_None);
}

void zapisz_gzip(const std::string& sciezka, const std::string& tresc)
{
    // Writing through /vsigzip/ compresses on the fly into a gzip file at sciezka.
    VSILFILE* f = VSIFOpenL(("/vsigzip/" + sciezka).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // With an item size of 1, the returned count equals the number of bytes written.
    ASSERT_EQ(VSIFWriteL(tresc.data(), 1, tresc.size(), f), tresc.size());
    ASSERT_EQ(VSIFCloseL(f), 0);
}

// A tar (gzipped where gzip) made by Debian's tar from the members written
// into a folder of their own.
void zapisz_tar(const fs::path& sciezka, const pliki_archiwum& pliki, bool gzip)
{
    // Members are first written as real files under "<archive>.pliki" beside the archive. tar -C
    // then takes them by their relative names, so the paths inside the archive are exactly the
    // given names, folders included.
    const fs::path folder = sciezka.parent_path() / (sciezka.filename().string() + ".pliki");
    fs::create_directories(folder);
    // The z flag adds gzip compression, which is what the .tgz and .tar.gz entries rely on.
    std::string polecenie = "tar -C '" + folder.string() + "' -c" + (gzip ? "z" : "") + "f '" + sciezka.string() + "'";
    for (const auto& [nazwa, tresc] : pliki) {
        fs::create_directories((folder / nazwa).parent_path());
        // The temporary stream is flushed and closed at the end of this statement, before tar
        // reads the file.
        std::ofstream((folder / nazwa), std::ios::binary) << tresc;
        polecenie += " '" + nazwa + "'";
    }
    // Any non-zero status from std::system, such as a failing or missing tar, fails here.
    ASSERT_EQ(std::system(polecenie.c_str()), 0);
    // The staging folder is removed only after tar has read it.
    fs::remove_all(folder);
}

struct opakowanie {
    const char* nazwa;  // of the archive
    std::function<void(const fs::path&, const pliki_archiwum&)> zapisz;
};

// The tests write each entry under its nazwa with the same members and expect it to load the same
// way. The last two entries check that the kind is taken from the content, whatever the name says.
const opakowanie opakowania[] = {
    {"a.zip", [](const fs::path& p, const pliki_archiwum& f) { zapisz_zip(p.string(), f); }},
    {"a.tar", [](const fs::path& p, const pliki_archiwum& f) { zapisz_tar(p, f, false); }},
    {"a.tgz", [](const fs::path& p, const pliki_archiwum& f) { zapisz_tar(p, f, true); }},
    {"a.tar.gz", [](const fs::path& p, const pliki_archiwum& f) { zapisz_tar(p, f, true); }},
    // The content tells the kind, not the name.
    {"zip_bez_rozszerzenia", [](const fs::path& p, const pliki_archiwum& f) { zapisz_zip(p.string(), f); }},
    {"tgz_jako.dat", [](const fs::path& p, const pliki_archiwum& f) { zapisz_tar(p, f, true); }},
};

class Archiwa : public testy::Import {
protected:
    // Loads nazwy and returns the error's code, 0 when they load; tekst gets
    // the error's text.
    int kod_wczytania(const std::vector<std::string>& nazwy, std::string* tekst = nullptr)
    {
        // Only blad_mapy is turned into a code; any other exception propagates and fails the test.
        try {
            wczytaj_mapy(nazwy);
            return 0;
        } catch (const blad_mapy& b) {
            if (tekst)
                *tekst = b.what();
            return b.kod();
        }
    }
    int kod_wczytania(const std::string& nazwa, std::string* tekst = nullptr)
    {
        // A single name goes through the same multi-file path as a one-element list.
        return kod_wczytania(std::vector<std::string>{nazwa}, tekst);
    }
    // Gives an fs::path in the fixture's folder, for the writers that take one.
    fs::path sciezka_p(const std::string& nazwa) const { return pliki.folder() / nazwa; }
};

// --- A raster in an archive ------------------------------------------------

TEST_F(Archiwa, RasterInAnyArchiveLoadsAsTheRasterItself)
{
    // A 3 x 2 Int16 raster with one -9999 nodata cell, 30 m cells, EPSG 32634.
    geotiff t(3, 2, GDT_Int16);
    t.wartosci = {10, -9999, 7, 4, 3, 12};
    t.brak = -9999;
    t.komorka = 30.0;
    t.epsg = 32634;
    const std::string tif = bajty_geotiff(t);
    // The unpacked file loads first; its model state is what every packed form below must
    // reproduce.
    ASSERT_EQ(kod_wczytania(pliki.zapisz("teren.tif", tif)), 0);
    const stan_modelu rozpakowany = stan();

    std::vector<std::pair<std::string, std::function<void(const fs::path&)>>> przypadki = {
        {"teren.tif.gz", [&](const fs::path& p) { zapisz_gzip(p.string(), tif); }},
        {"teren_gzip", [&](const fs::path& p) { zapisz_gzip(p.string(), tif); }},
        // Beside notes, in a folder of the archive.
        {"z_opisem.zip",
         [&](const fs::path& p) {
             zapisz_zip(p.string(), {{"czytaj.txt", "opis\n"}, {"dane/teren.tif", tif}});
         }},
    };
    // o is a reference into the static opakowania array, so the lambda can capture it by reference
    // and still use it after this loop ends.
    for (const opakowanie& o : opakowania)
        przypadki.emplace_back(o.nazwa, [&](const fs::path& p) { o.zapisz(p, {{"teren.tif", tif}}); });
    for (const auto& [nazwa, zapisz] : przypadki) {
        SCOPED_TRACE(nazwa);
        zapisz(sciezka_p(nazwa));
        // The model is reset before each case, so a state left by the previous load cannot make
        // the comparison pass.
        wyzeruj_model_z_importem();
        ASSERT_EQ(kod_wczytania(sciezka(nazwa)), 0);
        EXPECT_EQ(stan(), rozpakowany);
    }
}

TEST_F(Archiwa, SrtmTileInAZipIsReadBySrtmRules)
{
    // 1201 x 1201 big-endian 16-bit heights, -32768 for voids.
    std::string hgt(1201 * 1201 * 2, '\0');
    const auto ustaw = [&](int wiersz, int kolumna, std::int16_t h) {
        // Heights are stored row by row, two bytes each, e.g. row 1, column 2 starts at byte (1 *
        // 1201 + 2) * 2 = 2406.
        const std::size_t i = (static_cast<std::size_t>(wiersz) * 1201 + static_cast<std::size_t>(kolumna)) * 2;
        // The high byte comes first (big-endian), e.g. 1500 is stored as 0x05 then 0xDC.
        hgt[i] = static_cast<char>(static_cast<std::uint16_t>(h) >> 8);
        hgt[i + 1] = static_cast<char>(static_cast<std::uint16_t>(h) & 0xFF);
    };
    ustaw(0, 0, 1500);
    ustaw(1, 2, 250);
    ustaw(1200, 1200, -5);
    ustaw(5, 5, -32768);
    // The member keeps its SRTM name in both archives, so whatever the archive is called, the tile
    // inside is what names it.
    for (const char* nazwa : {"N50E019.hgt.zip", "pobrany_kafel.zip"}) {
        SCOPED_TRACE(nazwa);
        zapisz_zip(sciezka(nazwa), {{"N50E019.hgt", hgt}});
        wyzeruj_model_z_importem();
        ASSERT_EQ(kod_wczytania(sciezka(nazwa)), 0);
        EXPECT_EQ(kolumny, 1201);
        EXPECT_EQ(wiersze, 1201);
        // The grid is indexed [column + 1][row + 1], so raster cell (row 0, column 0) lands at
        // [1][1] and the write at row 1, column 2 lands at [3][2].
        EXPECT_EQ(wysokosci[1][1], 1500);
        EXPECT_EQ(wysokosci[3][2], 250);
        // Row 1200, column 1200, the last cell, lands at [1201][1201].
        EXPECT_EQ(wysokosci[1201][1201], -5);
        // The void sinks to the lowest height.
        EXPECT_EQ(wysokosci[6][6], -5);
    }
}

// --- A text map in an archive ----------------------------------------------

TEST_F(Archiwa, PackedTextMapLoadsAndFailsExactlyAsThePlainFile)
{
    const std::string dobra = testy::mapa(2, 3, "4", {-1, 0, 0, 10, 9, 20, 19, 100}, {1, 2, 3, 4, 5, 6});
    const struct {
        const char* opis;
        std::string tresc;
    } mapy[] = {
        {"a good map", dobra},
        {"a good map, CRLF lines", "2\r\n1\r\n1\r\n0\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n"},
        {"a bad height", testy::mapa(2, 2, "1", {0, 1, 2, 3, 4, 5, 6, 7}, {1, 2}) + "x\n"},
        {"a bad header", "2\nmany\n"},
        {"too many heights", dobra + "7\n"},
        {"a text that is no map", "to nie jest mapa\n120\n"},
        {"empty", ""},
    };
    // Each content, good or bad, is loaded plain first; its code, error text and model state are
    // what every packed form must give.
    for (const auto& m : mapy) {
        SCOPED_TRACE(m.opis);
        wyzeruj_model_z_importem();
        std::string tekst_zwykly;
        const int kod_zwykly = kod_wczytania(pliki.zapisz("mapa.ckrv", m.tresc), &tekst_zwykly);
        const stan_modelu zwykly = stan();

        std::vector<std::pair<std::string, std::function<void(const fs::path&)>>> przypadki = {
            {"mapa.ckrv.gz", [&](const fs::path& p) { zapisz_gzip(p.string(), m.tresc); }},
            {"notatka.txt.zip",
             [&](const fs::path& p) {
                 zapisz_zip(p.string(), {{"notatka.txt", m.tresc}});
             }},
            {"z_opisem.zip",
             [&](const fs::path& p) {
                 // The note "1\n" reads as a number, yet the test expects mapa.ckrv to be the one
                 // loaded.
                 zapisz_zip(p.string(), {{"czytaj.txt", "1\n"}, {"mapa.ckrv", m.tresc}});
             }},
        };
        for (const opakowanie& o : opakowania)
            przypadki.emplace_back(o.nazwa, [&](const fs::path& p) { o.zapisz(p, {{"mapa.ckrv", m.tresc}}); });
        for (const auto& [nazwa, zapisz] : przypadki) {
            SCOPED_TRACE(nazwa);
            zapisz(sciezka_p(nazwa));
            // The reset keeps a previous case's state from being taken for this one's.
            wyzeruj_model_z_importem();
            std::string tekst;
            EXPECT_EQ(kod_wczytania(sciezka(nazwa), &tekst), kod_zwykly);
            EXPECT_EQ(tekst, tekst_zwykly);
            EXPECT_EQ(stan(), zwykly);
        }
    }
}

// Archives with no map, two maps or two notes, and a 7z, are all expected to be read as text, and
// fail as text that is no map.
TEST_F(Archiwa, ArchivesWithoutOneMapAreTextToTheLoader)
{
    const std::string mapa = testy::mapa(1, 1, "1", {0, 1, 2, 3, 4, 5, 6, 7}, {5});
    // 22 bytes in all: four signature bytes and 18 zeros, which the test takes as a zip with no
    // members.
    std::string pusty_zip = "PK\x05\x06";
    pusty_zip.append(18, '\0');
    const std::string pusty = pliki.zapisz("pusty.zip", pusty_zip);
    zapisz_zip(sciezka("dwie_mapy.zip"), {{"a.ckrv", mapa}, {"b.ckrv", mapa}});
    zapisz_zip(sciezka("dwie_notatki.zip"), {{"a.txt", mapa}, {"b.txt", mapa}});
    // This GDAL reads no 7z archives: one is bytes that are no text map.
    const std::string siedem = pliki.zapisz("mapa.7z", std::string("7z\xBC\xAF\x27\x1C\0\4", 8) + "xxxx");
    for (const std::string& nazwa : {pusty, sciezka("dwie_mapy.zip"), sciezka("dwie_notatki.zip"), siedem}) {
        SCOPED_TRACE(nazwa);
        wyzeruj_model_z_importem();
        std::string tekst;
        // Every one gives the same code and the same text, which names no file.
        EXPECT_EQ(kod_wczytania(nazwa, &tekst), kod_zla_liczba);
        EXPECT_EQ(tekst, tekst_bledu(kod_zla_liczba));
    }
}

TEST_F(Archiwa, DamagedGzipOfATextMapIsAReadErrorNotAShorterMap)
{
    std::vector<int> h(4000);
    for (std::size_t i = 0; i < h.size(); ++i)
        h[i] = static_cast<int>((i * 7919) % 1000);
    const std::string tresc = testy::mapa(40, 100, "1", {0, 1, 2, 3, 4, 5, 6, 7}, h);
    const std::string gz = sciezka("mapa.ckrv.gz");
    zapisz_gzip(gz, tresc);
    std::string bajty;
    {
        std::ifstream f(gz, std::ios::binary);
        bajty.assign(std::istreambuf_iterator<char>(f), {});
    }
    // With at least 200 bytes, bytes 40 to 79 lie past the gzip header, inside the compressed
    // data.
    ASSERT_GT(bajty.size(), 200u);
    std::string zepsuty = bajty;
    // Inverting 40 bytes damages the deflate stream, so decompression fails part-way instead of
    // just ending early.
    for (std::size_t i = 40; i < 80; ++i)
        zepsuty[i] = static_cast<char>(~zepsuty[i]);
    std::string tekst;
    // A read error naming the damaged file is expected, not a map built from the heights read
    // before the damage.
    EXPECT_EQ(kod_wczytania(pliki.zapisz("zepsuty.ckrv.gz", zepsuty), &tekst), kod_blad_odczytu);
    EXPECT_EQ(tekst, tekst_bledu(kod_blad_odczytu, sciezka("zepsuty.ckrv.gz")));
}

// --- Tiles -----------------------------------------------------------------

// A 4 x 4 map of 30 m cells, height 10 * row + column (rows from the north,
// both from 1), as four 2 x 2 tiles.
constexpr double bok_komorki = 30.0;
// The north-west corner of tile (0, 0) and so of the whole 4 x 4 map.
constexpr double zachod = 500000.0;
constexpr double polnoc = 5600000.0;

const std::vector<std::vector<std::int32_t>> mapa_4x4{
    {11, 12, 13, 14}, {21, 22, 23, 24}, {31, 32, 33, 34}, {41, 42, 43, 44}};

// The defaults make a tile that fits the others; each test case changes one field.
struct kafel {
    int kolumna = 0, wiersz = 0;  // of the tile, 0 or 1
    double komorka = bok_komorki;
    int epsg = 32634;
    double przesuniecie = 0.0;  // off the grid, in cells
    GDALDataType typ = GDT_Int16;
    bool polozenie = true;  // a geotransform at all
    GDALColorInterp barwa = GCI_GrayIndex;
};

std::string bajty_kafla(const kafel& k)
{
    geotiff t(2, 2, k.typ);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            t.wartosci.push_back(10 * (2 * k.wiersz + r + 1) + 2 * k.kolumna + c + 1);
    t.epsg = k.epsg;
    const std::string s = "/vsimem/archiwa_kafel.tif";
    testy::zapisz_geotiff(s, t);
    if (k.polozenie) {
        GDALDatasetH z = GDALOpen(s.c_str(), GA_Update);
        // The west edge moves by whole tiles plus przesuniecie cells, e.g. kolumna 1 with a 0.5
        // offset and 30 m cells gives 500000 + 2.5 * 30 = 500075; each tile row lies 2 cells
        // further south.
        double gt[6] = {zachod + (2 * k.kolumna + k.przesuniecie) * k.komorka,
                        k.komorka,
                        0.0,
                        polnoc - 2 * k.wiersz * k.komorka,
                        0.0,
                        -k.komorka};
        GDALSetGeoTransform(z, gt);
        GDALClose(z);
    }
    // The colour interpretation is changed only when it differs from grey.
    if (k.barwa != GCI_GrayIndex) {
        GDALDatasetH z = GDALOpen(s.c_str(), GA_Update);
        GDALSetRasterColorInterpretation(GDALGetRasterBand(z, 1), k.barwa);
        GDALClose(z);
    }
    vsi_l_offset dlugosc = 0;
    // The buffer stays GDAL's, so it is copied before the unlink, as in bajty_geotiff.
    GByte* b = VSIGetMemFileBuffer(s.c_str(), &dlugosc, FALSE);
    std::string w(reinterpret_cast<const char*>(b), static_cast<std::size_t>(dlugosc));
    VSIUnlink(s.c_str());
    return w;
}

// The four tiles, listed south-east first so that only their coordinates
// can put them in place.
pliki_archiwum cztery_kafle(const kafel& inny = {}, int ktory = -1)
{
    pliki_archiwum p;
    // Tile 0 is the south-east one (1, 1) and tile 2 the south-west one (0, 1); ktory picks the
    // tile given inny's settings, and -1 picks none.
    const std::pair<int, int> kolejnosc[] = {{1, 1}, {0, 0}, {0, 1}, {1, 0}};
    for (int i = 0; i < 4; ++i) {
        // The position is set after the copy, so inny's kolumna and wiersz never matter.
        kafel k = i == ktory ? inny : kafel{};
        k.kolumna = kolejnosc[i].first;
        k.wiersz = kolejnosc[i].second;
        p.emplace_back("kafel_" + std::to_string(i) + ".tif", bajty_kafla(k));
    }
    return p;
}

TEST_F(Archiwa, FourTilesMakeOneMapHoweverTheyCome)
{
    const pliki_archiwum kafle = cztery_kafle();
    std::vector<std::string> osobno;
    for (const auto& [nazwa, tresc] : kafle)
        osobno.push_back(pliki.zapisz(nazwa, tresc));
    {
        // A mosaic file GDAL writes itself, beside its tiles.
        GDALDatasetH vrt = GDALBuildVRT(
            sciezka("mozaika.vrt").c_str(), static_cast<int>(osobno.size()), nullptr,
            std::vector<const char*>{osobno[0].c_str(), osobno[1].c_str(), osobno[2].c_str(), osobno[3].c_str()}.data(),
            nullptr, nullptr);
        ASSERT_NE(vrt, nullptr);
        GDALClose(vrt);
    }
    // The halves are split between a zip and a tar, so a load must join tiles from two archives.
    zapisz_zip(sciezka("pol.zip"), {kafle[0], kafle[1]});
    zapisz_tar(sciezka_p("pol.tar"), {kafle[2], kafle[3]}, false);

    std::vector<std::pair<std::string, std::vector<std::string>>> przypadki = {
        {"four files", osobno},
        {"a .vrt mosaic", {sciezka("mozaika.vrt")}},
        {"a zip and a tar of two each", {sciezka("pol.zip"), sciezka("pol.tar")}},
        {"a zip and two files", {sciezka("pol.zip"), osobno[2], osobno[3]}},
    };
    // Each archive kind holds all four tiles.
    for (const opakowanie& o : opakowania) {
        o.zapisz(sciezka_p(o.nazwa), kafle);
        przypadki.push_back({o.nazwa, {sciezka(o.nazwa)}});
    }
    // The first load is the reference: every form must give mapa_4x4 and the same model state as
    // the others.
    std::optional<stan_modelu> pierwszy;
    for (const auto& [opis, nazwy] : przypadki) {
        SCOPED_TRACE(opis);
        wyzeruj_model_z_importem();
        ASSERT_EQ(kod_wczytania(nazwy), 0);
        EXPECT_EQ(testy::wiersze_siatki(), mapa_4x4);
        if (!pierwszy)
            pierwszy = stan();
        EXPECT_EQ(stan(), *pierwszy);
    }
}

TEST_F(Archiwa, GapBetweenTilesIsNodata)
{
    pliki_archiwum kafle = cztery_kafle();
    // Erasing the first tile drops the south-east one (rows 3 to 4, columns 3 to 4). Its cells
    // become nodata and take the lowest height, 11.
    kafle.erase(kafle.begin());  // no south-east tile
    zapisz_zip(sciezka("trzy.zip"), kafle);
    ASSERT_EQ(kod_wczytania(sciezka("trzy.zip")), 0);
    // Nodata sinks to the lowest height.
    EXPECT_EQ(testy::wiersze_siatki(), (std::vector<std::vector<std::int32_t>>{
                                           {11, 12, 13, 14}, {21, 22, 23, 24}, {31, 32, 11, 11}, {41, 42, 11, 11}}));
}

TEST_F(Archiwa, TilesThatDoNotFitAreRefusedByNameAndTheMapStays)
{
    // Each case changes only tile 2, the south-west one, so the error must name that tile.
    const struct {
        const char* opis;
        kafel inny;
    } przypadki[] = {
        {"another cell size", {.komorka = 60.0}},
        {"a cell size a hair off", {.komorka = bok_komorki * (1 + 1e-4)}},
        {"another coordinate system", {.epsg = 32633}},
        {"no coordinate system", {.epsg = 0}},
        {"off the grid by half a cell", {.przesuniecie = 0.5}},
        {"another cell type", {.typ = GDT_Float32}},
        {"no place at all", {.polozenie = false}},
        // Fits every rule above: GDAL's mosaic is what refuses it.
        {"another colour interpretation", {.barwa = GCI_RedBand}},
    };
    const std::string stara = testy::mapa(1, 2, "1", {0, 1, 2, 3, 4, 5, 6, 7}, {8, 9});
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.opis);
        wyzeruj_model_z_importem();
        // A known map is loaded first, so a refused join can be shown to leave it.
        ASSERT_EQ(kod_wczytania(pliki.zapisz("stara.ckrv", stara)), 0);
        const stan_modelu przed = stan();
        const pliki_archiwum kafle = cztery_kafle(p.inny, 2);
        std::vector<std::string> osobno;
        for (const auto& [nazwa, tresc] : kafle)
            osobno.push_back(pliki.zapisz(nazwa, tresc));
        zapisz_zip(sciezka("kafle.zip"), kafle);
        // The tiles are tried as four loose files and as one zip; inside the zip, the tile is
        // named as the archive path, "/", then the member.
        for (const auto& [nazwy, odmieniec] :
             {std::pair{osobno, osobno[2]},
              std::pair{std::vector{sciezka("kafle.zip")}, sciezka("kafle.zip/kafel_2.tif")}}) {
            std::string tekst;
            EXPECT_EQ(kod_wczytania(nazwy, &tekst), kod_niepasujace_kafle);
            EXPECT_EQ(tekst, "Tiles do not match - " + odmieniec);
            EXPECT_EQ(stan(), przed);
        }
        // The zip is removed so the next case writes it afresh.
        fs::remove(sciezka("kafle.zip"));
    }
}

TEST_F(Archiwa, AReadErrorInOneOfThreeTilesNamesThatTile)
{
    // Three tiles in a row, west to east, as files and as one zip, read
    // whole and, the guard lowered, every k-th cell. The bad one is cut
    // short inside its heights: it opens and joins the others, and fails
    // only as GDAL reads the mosaic's cells.
    constexpr int kolumn = 200, wierszy = 400;
    // Each tile is 200 x 400 Int16 cells. Tile i starts i * 200 * 30 = 6000 * i m east, so the
    // three abut with no gap.
    const auto kafel_tif = [](int i, bool obciety) {
        geotiff t(kolumn, wierszy, GDT_Int16);
        for (int c = 0; c < kolumn * wierszy; ++c)
            t.wartosci.push_back(c % 500);
        t.epsg = 32634;
        t.komorka = bok_komorki;
        t.zachod = zachod + i * kolumn * bok_komorki;
        t.polnoc = polnoc;
        return bajty_geotiff(t, obciety);
    };
    // 800 KiB, which the assertion below shows is too little to load all 600 columns of the joined
    // map.
    constexpr std::size_t co_k = 800 * 1024;
    {
        std::vector<std::string> dobre;
        for (int i = 0; i < 3; ++i)
            dobre.push_back(pliki.zapisz("dobry_" + std::to_string(i) + ".tif", kafel_tif(i, false)));
        // The guard is set back to 0 right after the load, so the later steps load without it.
        limit_pamieci_mapy = co_k;
        ASSERT_EQ(kod_wczytania(dobre), 0);
        limit_pamieci_mapy = 0;
        ASSERT_LT(kolumny, 3 * kolumn) << "the lowered guard reads every cell";
    }
    const std::string stara = testy::mapa(1, 2, "1", {0, 1, 2, 3, 4, 5, 6, 7}, {8, 9});
    for (int zly = 0; zly < 3; ++zly) {
        SCOPED_TRACE("the bad tile at " + std::to_string(zly));
        pliki_archiwum kafle;
        std::vector<std::string> osobno;
        for (int i = 0; i < 3; ++i) {
            // The bad tile gets a name of its own, so the expected text points at that tile alone.
            kafle.emplace_back("kafel_" + std::to_string(i) + (i == zly ? "_zly.tif" : ".tif"), kafel_tif(i, i == zly));
            osobno.push_back(pliki.zapisz(kafle.back().first, kafle.back().second));
        }
        // The cut tile must still open; otherwise the error would come from opening, not from
        // reading cells.
        GDALDatasetH otwarty = GDALOpen(osobno[zly].c_str(), GA_ReadOnly);
        ASSERT_NE(otwarty, nullptr) << "the cut tile no longer opens";
        GDALClose(otwarty);
        const std::string zip = sciezka("trzy_" + std::to_string(zly) + ".zip");
        zapisz_zip(zip, kafle);
        // Each bad position is tried with and without the guard, as files and as a zip: four
        // loads.
        for (const std::size_t limit : {std::size_t{0}, co_k})
            for (const auto& [nazwy, zly_kafel] :
                 {std::pair{osobno, osobno[zly]}, std::pair{std::vector{zip}, zip + "/" + kafle[zly].first}}) {
                SCOPED_TRACE(nazwy.front() + (limit ? ", every k-th cell" : ", every cell"));
                // The old map is reloaded before every load, so przed is always that map's state.
                ASSERT_EQ(kod_wczytania(pliki.zapisz("stara.ckrv", stara)), 0);
                const stan_modelu przed = stan();
                limit_pamieci_mapy = limit;
                std::string tekst;
                EXPECT_EQ(kod_wczytania(nazwy, &tekst), kod_blad_odczytu);
                limit_pamieci_mapy = 0;
                // The text names the bad tile's file, or the zip path, "/" and its member.
                EXPECT_EQ(tekst, "Read error - " + zly_kafel);
                EXPECT_EQ(stan(), przed);
            }
    }
}

TEST_F(Archiwa, ACellSizeWithinRoundingJoins)
{
    // Tile 3, the north-east one, has cells of 30 * (1 + 1e-9) = 30.00000003 m, close enough to
    // join; the 1e-4 case above is refused.
    const pliki_archiwum kafle = cztery_kafle({.komorka = bok_komorki * (1 + 1e-9)}, 3);
    zapisz_zip(sciezka("kafle.zip"), kafle);
    ASSERT_EQ(kod_wczytania(sciezka("kafle.zip")), 0);
    EXPECT_EQ(testy::wiersze_siatki(), mapa_4x4);
}

TEST_F(Archiwa, AFileWithNoRasterAmongTilesIsNamed)
{
    const pliki_archiwum kafle = cztery_kafle();
    const std::string kafel = pliki.zapisz(kafle[0].first, kafle[0].second);
    const std::string tekst_mapy = pliki.zapisz("mapa.ckrv", testy::mapa(1, 1, "1", {0, 1, 2, 3, 4, 5, 6, 7}, {5}));
    const std::string notatka = pliki.zapisz("notatka.txt", "to nie jest mapa\n");
    for (const std::string& obcy : {tekst_mapy, notatka}) {
        SCOPED_TRACE(obcy);
        std::string tekst;
        // A text map or a note beside a GeoTIFF tile cannot join it; the error names the foreign
        // file, not the tile.
        EXPECT_EQ(kod_wczytania({kafel, obcy}, &tekst), kod_nieobslugiwany_format);
        EXPECT_EQ(tekst, tekst_bledu(kod_nieobslugiwany_format, obcy));
    }
}

TEST_F(Archiwa, AFileTheLoaderRefusesAmongTilesIsNamedAndOneFileKeepsItsText)
{
    const pliki_archiwum kafle = cztery_kafle();
    const std::string kafel = pliki.zapisz(kafle[0].first, kafle[0].second);
    const std::string stara = pliki.zapisz("stara.ckrv", testy::mapa(1, 2, "1", {0, 1, 2, 3, 4, 5, 6, 7}, {8, 9}));
    fs::create_directory(sciezka_p("folder"));
    // A named pipe, which the loader is expected to refuse as denied access.
    ASSERT_EQ(::mkfifo(sciezka("kolejka").c_str(), 0600), 0);
    const struct {
        const char* opis;
        std::string nazwa;
        int kod;
        std::string tekst;  // of the loader for the file alone
        bool nazwany;       // the text names the file already
    } przypadki[] = {
        {"a missing file", sciezka("N50E020.hgt"), kod_brak_pliku, "The specified file was not found", false},
        {"a folder", sciezka("folder"), kod_brak_dostepu, "File access denied", false},
        {"a pipe", sciezka("kolejka"), kod_brak_dostepu, "File access denied", false},
        {"a missing folder", sciezka("brak/N50E020.hgt"), kod_zla_nazwa,
         "Invalid file name - " + sciezka("brak/N50E020.hgt"), true},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.opis);
        // The old map is reloaded for every case, so przed is taken from a loaded state each time.
        ASSERT_EQ(kod_wczytania(stara), 0);
        const stan_modelu przed = stan();
        std::string tekst;
        EXPECT_EQ(kod_wczytania(p.nazwa, &tekst), p.kod);
        EXPECT_EQ(tekst, p.tekst);
        // Where the loader's own text already names the path, it is kept as is; otherwise " - "
        // and the path are added, e.g. "The specified file was not found - <path>".
        const std::string nazwany = p.nazwany ? p.tekst : p.tekst + " - " + p.nazwa;
        for (const std::vector<std::string>& nazwy :
             {std::vector{kafel, p.nazwa}, std::vector{p.nazwa, kafel, kafel}}) {
            tekst.clear();
            EXPECT_EQ(kod_wczytania(nazwy, &tekst), p.kod);
            EXPECT_EQ(tekst, nazwany);
            EXPECT_EQ(stan(), przed);
        }
    }
}

// --- Nothing on disk -------------------------------------------------------

std::set<fs::path> zawartosc(const fs::path& folder)
{
    std::set<fs::path> w;
    // Every file and folder at any depth, so a file unpacked anywhere below shows up.
    for (const auto& p : fs::recursive_directory_iterator(folder))
        w.insert(p.path());
    return w;
}

TEST_F(Archiwa, NothingIsUnpackedToDisk)
{
    const fs::path tymczasowy = sciezka_p("tymczasowy");
    fs::create_directories(tymczasowy);
    // GDAL's temporary folder is pointed into a watched folder, so any temporary unpacking would
    // land there.
    CPLSetConfigOption("CPL_TMPDIR", tymczasowy.c_str());
    const pliki_archiwum kafle = cztery_kafle();
    zapisz_zip(sciezka("kafle.zip"), kafle);
    zapisz_tar(sciezka_p("kafle.tgz"), kafle, true);
    zapisz_gzip(sciezka("kafel.tif.gz"), kafle[0].second);
    zapisz_gzip(sciezka("mapa.ckrv.gz"), testy::mapa(1, 1, "1", {0, 1, 2, 3, 4, 5, 6, 7}, {5}));
    zapisz_zip(sciezka("mapa.zip"), {{"mapa.ckrv", testy::mapa(1, 1, "1", {0, 1, 2, 3, 4, 5, 6, 7}, {5})}});
    // The snapshot is taken after every archive is written and includes the empty temporary
    // folder, so only what the loads create can differ.
    const std::set<fs::path> przed = zawartosc(pliki.folder());
    for (const char* nazwa : {"kafle.zip", "kafle.tgz", "kafel.tif.gz", "mapa.ckrv.gz", "mapa.zip"}) {
        SCOPED_TRACE(nazwa);
        EXPECT_EQ(kod_wczytania(sciezka(nazwa)), 0);
    }
    // A zip and a gzip in one load, tiles from both joined.
    EXPECT_EQ(kod_wczytania({sciezka("kafle.zip"), sciezka("kafel.tif.gz")}), 0);
    // Clearing the option stops it from reaching later tests.
    CPLSetConfigOption("CPL_TMPDIR", nullptr);
    EXPECT_EQ(zawartosc(pliki.folder()), przed);
    EXPECT_TRUE(fs::is_empty(tymczasowy));
}

}  // namespace
