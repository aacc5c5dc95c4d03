// The frame benchmark's start-up table: the program's start to its first
// frame shown, on generated maps and rasters, beside F3D's on the same maps.

#include "tabele_klatek.h"

#include "pomiar_klatek.h"
#include "Okno_gl.h"
#ifdef MELVAN_GDAL
#include "klient.h"
#endif

using namespace lawka_klatek;

namespace {

// --- The start-up ---------------------------------------------------------

// What one start reports, its moments taken in the started program.
struct start {
    chwila aplikacja;       // the application object built, the import registered
    chwila okno;            // the window built: its creation sequence, the load
    chwila rysowanie;       // the first paint that draws the terrain begins
    chwila narysowana;      // the last terrain frame before the swap is drawn
    chwila pokazana;        // that frame swapped to the screen
    int klatki_terenu = 0;  // terrain frames drawn before it was shown
    double bufory_mib = 0;  // what the buffers held then
    double czytnik = 0;     // the raster reader's CPU by then, seconds
};

// The CPU of the load's raster reader: a running one's own clock, else
// what the last one reaped used; none for a text map.
double procesor_czytnika()
{
#ifdef MELVAN_GDAL
    clockid_t zegar_czytnika;
    timespec t{};
    if (const pid_t pid = czytnik::proces_czytnika();
        pid > 0 && clock_getcpuclockid(pid, &zegar_czytnika) == 0 && clock_gettime(zegar_czytnika, &t) == 0)
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    return czytnik::zuzycie_ostatniego().procesor;
#else
    return 0;
#endif
}

// Up to the first buffer swap of a frame with the terrain in it, as main
// runs the program; then the moments go to the standard output and the
// process ends at once.
}  // namespace

int pierwsza_klatka(const char* mapa, int argc, char** argv)
{
    start s;
    nic_na_dysku();
    TAplikacja aplikacja(argc, argv);
    przygotuj_sterte();
#ifdef MELVAN_GDAL
    // As main does: the raster reader, started ahead for a raster.
    czytnik::zarejestruj_czytnik(MELVAN_CZYTNIK);
    if (!QByteArray(mapa).toLower().endsWith(".ckrv"))
        czytnik::przygotuj_czytnik();
#endif
    s.aplikacja = teraz();
    const QList<QByteArray> argumenty{QByteArray(argv[0]), "'" + QByteArray(mapa) + "'"};
    TOpenGL okno(argumenty);
    TOprogzie oprogzie(&okno);
    okno.Oprogzie = &oprogzie;
    s.okno = teraz();

    // The start of every frame the surface's window is asked for; one that
    // drew the terrain is known at the end of its frame.
    struct poczatki_malowania : QObject {
        chwila ostatni;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::UpdateRequest || e->type() == QEvent::Expose)
                ostatni = teraz();
            return QObject::eventFilter(o, e);
        }
    } poczatki;
    TPowierzchnia* const powierzchnia_okna = powierzchnia(okno);
    const QAction* const teren = skladnik<QAction>(okno, "Teren1");
    powierzchnia_okna->okno_gl()->installEventFilter(&poczatki);
    QObject::connect(&okno, &TOpenGL::narysowano_klatke, [&] {
        if (!teren->isChecked())
            return;
        if (s.klatki_terenu++ == 0)
            s.rysowanie = poczatki.ostatni;
        s.narysowana = teraz();
        s.bufory_mib = static_cast<double>(obiekty::pamiec_buforow()) / mib;
    });
    QObject::connect(powierzchnia_okna, &TPowierzchnia::klatka_pokazana, [&] {
        if (s.klatki_terenu == 0)
            return;
        s.pokazana = teraz();
        std::printf("%.6f %.6f %.6f %.6f %.6f %.6f %.6f %.6f %.6f %.6f %d %.3f %.6f\n", s.aplikacja.sciana,
                    s.aplikacja.procesor, s.okno.sciana, s.okno.procesor, s.rysowanie.sciana, s.rysowanie.procesor,
                    s.narysowana.sciana, s.narysowana.procesor, s.pokazana.sciana, s.pokazana.procesor, s.klatki_terenu,
                    s.bufory_mib, procesor_czytnika());
        std::fflush(stdout);
        std::_Exit(0);
    });
    // A start that never shows the terrain (an error box waiting) fails
    // rather than holding the table up.
    QTimer::singleShot(120000, [] { std::_Exit(1); });
    okno.show();
    return aplikacja.exec();
}

namespace {

// Starts this program with --start on the map. The moments come back
// counted from the spawn (wall) and from the process's own start (CPU).
bool zmierz_start(const std::string& mapa, start& wynik)
{
    std::string tekst;
    double poczatek = 0;
    if (!uruchom_siebie({"--start", mapa}, tekst, &poczatek))
        return false;
    start s;
    chwila* chwile[] = {&s.aplikacja, &s.okno, &s.rysowanie, &s.narysowana, &s.pokazana};
    const char* p = tekst.c_str();
    char* dalej = nullptr;
    for (chwila* c : chwile) {
        c->sciana = std::strtod(p, &dalej) - poczatek;
        c->procesor = std::strtod(dalej, &dalej);
        if (dalej == p)
            return false;
        p = dalej;
    }
    s.klatki_terenu = static_cast<int>(std::strtol(p, &dalej, 10));
    s.bufory_mib = std::strtod(dalej, &dalej);
    s.czytnik = std::strtod(dalej, nullptr);
    if (s.klatki_terenu == 0)
        return false;
    wynik = s;
    return true;
}

struct mapa_startu {
    std::string opis, sciezka;
    int bok = 0;  // the benchmark's own map of this side; 0 for the rasters
};

// --- The peer viewer ---------------------------------------------------------

// F3D, a general 3D viewer, given the same grid as a binary PLY mesh: one
// vertex a grid point (column, row, height over the divisor), one quad a
// cell, as the filled terrain has.
void zapisz_ply(const std::string& sciezka, int bok)
{
    std::FILE* f = std::fopen(sciezka.c_str(), "wb");
    if (!f) {
        std::perror(sciezka.c_str());
        std::exit(1);
    }
    const long long punkty = static_cast<long long>(bok) * bok, komorki = static_cast<long long>(bok - 1) * (bok - 1);
    std::fprintf(f,
                 "ply\nformat binary_little_endian 1.0\nelement vertex %lld\nproperty float x\nproperty float y\n"
                 "property float z\nelement face %lld\nproperty list uchar int vertex_indices\nend_header\n",
                 punkty, komorki);
    const teren t(bok);
    std::vector<char> wiersz;
    for (int r = 1; r <= bok; ++r) {
        wiersz.clear();
        for (int c = 1; c <= bok; ++c) {
            const float xyz[3] = {static_cast<float>(c), static_cast<float>(r), static_cast<float>(t(c, r)) / 4.0f};
            wiersz.insert(wiersz.end(), reinterpret_cast<const char*>(xyz), reinterpret_cast<const char*>(xyz) + 12);
        }
        std::fwrite(wiersz.data(), 1, wiersz.size(), f);
    }
    for (int r = 0; r + 1 < bok; ++r) {
        wiersz.clear();
        for (int c = 0; c + 1 < bok; ++c) {
            const std::int32_t i = r * bok + c, czworokat[4] = {i, i + 1, i + bok + 1, i + bok};
            wiersz.push_back(4);
            wiersz.insert(wiersz.end(), reinterpret_cast<const char*>(czworokat),
                          reinterpret_cast<const char*>(czworokat) + 16);
        }
        std::fwrite(wiersz.data(), 1, wiersz.size(), f);
    }
    if (std::fclose(f) != 0) {
        std::perror(sciezka.c_str());
        std::exit(1);
    }
}

// Runs the command found on PATH, its output thrown away, to its end: its
// wall time from the spawn and its CPU time over all its threads. False
// when it could not be started or did not end well.
bool zmierz_polecenie(const std::vector<std::string>& argumenty, chwila& wynik)
{
    std::vector<std::string> kopie = argumenty;
    std::vector<char*> argv;
    for (std::string& a : kopie)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t akcje;
    posix_spawn_file_actions_init(&akcje);
    posix_spawn_file_actions_addopen(&akcje, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&akcje, 2, "/dev/null", O_WRONLY, 0);
    const double poczatek = zegar(CLOCK_MONOTONIC);
    pid_t pid;
    const bool uruchomiony = posix_spawnp(&pid, argv[0], &akcje, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&akcje);
    if (!uruchomiony)
        return false;
    int stan = 0;
    rusage uzycie{};
    ::wait4(pid, &stan, 0, &uzycie);
    const auto sekundy = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
    wynik = {zegar(CLOCK_MONOTONIC) - poczatek, sekundy(uzycie.ru_utime) + sekundy(uzycie.ru_stime)};
    return WIFEXITED(stan) && WEXITSTATUS(stan) == 0;
}

bool jest_f3d()
{
    chwila c;
    return zmierz_polecenie({"f3d", "--version"}, c);
}

// F3D's whole run on the map's mesh, rendering it once at the main window's
// first client size into a picture: median of the runs, after one to bring
// the file into the page cache.
bool zmierz_f3d(const std::string& ply, int powtorzen, chwila& wynik)
{
    const std::vector<std::string> polecenie{
        "f3d", "--output=" + ply + ".png", "--resolution=615,491", "--up=+Z", "--quiet", ply};
    chwila c;
    if (!zmierz_polecenie(polecenie, c))
        return false;
    std::vector<chwila> pomiary;
    for (int i = 0; i < powtorzen; ++i)
        if (zmierz_polecenie(polecenie, c))
            pomiary.push_back(c);
    if (pomiary.empty())
        return false;
    wynik = mediana_ms(pomiary);
    return true;
}

// The same maps in F3D, beside this program's start-up measured above.
void porownaj_z_f3d(const std::vector<std::pair<mapa_startu, chwila>>& nasze, int powtorzen)
{
    if (!jest_f3d()) {
        std::printf("F3D is not installed (tools/setup.sh --bench): no comparison.\n\n");
        return;
    }
    std::printf("The same grids in F3D, a general 3D viewer, as binary PLY meshes (a vertex a grid point, a quad a "
                "cell): its whole run, rendering the mesh once at 615×491 into a picture, median of %d, each file "
                "read once before; beside this program's start-up to its first frame shown from the table above.\n\n",
                powtorzen);
    naglowek_tabeli(
        {"map", "PLY", "F3D wall", "F3D CPU", "Melvan 3D wall", "Melvan 3D CPU", "wall ratio", "CPU ratio"});
    usun_przy_wyjsciu sprzatanie;
    for (const auto& [m, nasz] : nasze) {
        const std::string ply = plik_tymczasowy(std::to_string(m.bok) + ".ply");
        sprzatanie.sciezki.push_back(ply);
        sprzatanie.sciezki.push_back(ply + ".png");
        zapisz_ply(ply, m.bok);
        const double mb = static_cast<double>(std::filesystem::file_size(ply)) / 1e6;
        chwila obcy;
        if (!zmierz_f3d(ply, powtorzen, obcy)) {
            std::printf("| %s | %.0f MB | F3D failed | | | | | |\n", bok_do_tekstu(m.bok).c_str(), mb);
            continue;
        }
        std::printf("| %s | %.0f MB | %.0f ms | %.0f ms | %.0f ms | %.0f ms | %.2f× | %.2f× |\n",
                    bok_do_tekstu(m.bok).c_str(), mb, obcy.sciana, obcy.procesor, nasz.sciana, nasz.procesor,
                    obcy.sciana / nasz.sciana, obcy.procesor / nasz.procesor);
        std::fflush(stdout);
        std::filesystem::remove(ply);
    }
    std::printf("\n");
    std::fflush(stdout);
}

}  // namespace

bool zmierz_pierwszy_obraz(const std::string& mapa, pierwszy_obraz& wynik)
{
    start s;
    if (!zmierz_start(mapa, s))
        return false;
    wynik = {s.pokazana.sciana * 1e3, s.pokazana.procesor * 1e3, s.czytnik * 1e3};
    return true;
}

void tabela_startu(const std::vector<int>& boki)
{
    constexpr int powtorzen = 5;
    std::vector<mapa_startu> mapy;
    usun_przy_wyjsciu sprzatanie;
    for (const int bok : boki) {
        const std::string sciezka = plik_tymczasowy(std::to_string(bok) + ".ckrv");
        sprzatanie.sciezki.push_back(sciezka);
        zapisz_mape(sciezka, bok);
        mapy.push_back({bok_do_tekstu(bok) + " `.ckrv`", sciezka, bok});
    }
#ifdef MELVAN_GDAL
    {
        GDALAllRegister();
        // GDAL knows an SRTM tile by its own name, so the files get a folder.
        const std::string folder = plik_tymczasowy("rastry");
        std::filesystem::create_directories(folder);
        sprzatanie.sciezki.push_back(folder);
        const std::string hgt = folder + "/N49E020.hgt", tif = folder + "/teren.tif";
        zapisz_hgt(hgt, 3601);
        zapisz_geotiff(tif, 4097);
        mapy.push_back({"3601² SRTM 1″ `.hgt`", hgt});
        mapy.push_back({"4097² GeoTIFF, DEFLATE tiled", tif});
    }
#endif

    std::printf("Start-up: from the spawn of the program (wall) or its own start (CPU) to the first buffer swap "
                "of a frame with the terrain in it; median of %d, each map started once before to bring its "
                "file into the page cache.\n\n",
                powtorzen);
    naglowek_tabeli(
        {"map", "file", "wall", "CPU", "wall / first", "CPU / first", "terrain frames drawn before it", "buffers"});
    struct wiersz_faz {
        std::string opis;
        chwila aplikacja, okno, do_rysowania, rysowanie, do_pokazania;
    };
    std::vector<wiersz_faz> fazy;
    chwila pierwsza{};
    std::vector<std::pair<mapa_startu, chwila>> nasze;
    for (const mapa_startu& m : mapy) {
        start s;
        if (!zmierz_start(m.sciezka, s)) {
            std::printf("| %s | | the start failed | | | | | |\n", m.opis.c_str());
            continue;
        }
        std::vector<start> starty;
        for (int i = 0; i < powtorzen; ++i)
            if (zmierz_start(m.sciezka, s))
                starty.push_back(s);
        if (starty.empty()) {
            std::printf("| %s | | the start failed | | | | | |\n", m.opis.c_str());
            continue;
        }
        const auto z_kazdego = [&](auto jak) {
            std::vector<chwila> v;
            for (const start& p : starty)
                v.push_back(jak(p));
            return mediana_ms(v);
        };
        const chwila calosc = z_kazdego([](const start& p) { return p.pokazana; });
        if (pierwsza.sciana == 0)
            pierwsza = calosc;
        if (m.bok > 0)
            nasze.push_back({m, calosc});
        std::vector<double> klatki, bufory;
        for (const start& p : starty) {
            klatki.push_back(p.klatki_terenu);
            bufory.push_back(p.bufory_mib);
        }
        const double mb = static_cast<double>(std::filesystem::file_size(m.sciezka)) / 1e6;
        std::printf("| %s | %.1f MB | %.0f ms | %.0f ms | %.2f× | %.2f× | %.0f | %.0f MiB |\n", m.opis.c_str(), mb,
                    calosc.sciana, calosc.procesor, calosc.sciana / pierwsza.sciana,
                    calosc.procesor / pierwsza.procesor, mediana(klatki), mediana(bufory));
        std::fflush(stdout);
        fazy.push_back({m.opis, z_kazdego([](const start& p) { return p.aplikacja; }),
                        z_kazdego([](const start& p) { return p.okno - p.aplikacja; }),
                        z_kazdego([](const start& p) { return p.rysowanie - p.okno; }),
                        z_kazdego([](const start& p) { return p.narysowana - p.rysowanie; }),
                        z_kazdego([](const start& p) { return p.pokazana - p.narysowana; })});
    }
    std::printf("\nWhere the start-up goes, wall / CPU (medians of each step apart): the program and the "
                "application object; the window with its creation sequence, which loads the map; from there to "
                "the first paint that draws the terrain (showing the window, the GL context); the terrain frames "
                "up to the last before the swap; from its end to the swap (the rasteriser finishing, the "
                "window's composition).\n\n");
    naglowek_tabeli({"map", "program", "window and load", "to the paint", "painting", "to the swap"});
    for (const wiersz_faz& f : fazy) {
        std::printf("| %s |", f.opis.c_str());
        for (const chwila& c : {f.aplikacja, f.okno, f.do_rysowania, f.rysowanie, f.do_pokazania})
            std::printf(" %.0f / %.0f ms |", c.sciana, c.procesor);
        std::printf("\n");
    }
    std::printf("\n");
    std::fflush(stdout);
    porownaj_z_f3d(nasze, powtorzen);
}
