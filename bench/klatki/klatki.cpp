// Frame benchmark: the program's start-up to the first frame shown, and the
// real main window drawing generated maps while the view turns, each frame
// beside its floor. Prints markdown tables.
//
//   bench_klatki                          every table
//   bench_klatki --start-up [side...]     the start-up alone (default maps of
//                                         257, 2049 and 4097 a side)
//   bench_klatki --frames [frames [side...]]
//                                         the frames alone (default 11 timed
//                                         frames a row, 1201, 2049 and 4097)
//   bench_klatki --start MAP              one start of the program on MAP, to
//                                         its first frame shown (run by the
//                                         start-up table)
//   bench_klatki --map-frames FRAMES SIDE one map's rows (run by the frame
//                                         table, a process for each map)
//   bench_klatki --raster-frames [frames] a full SRTM 1" tile seen whole,
//                                         edge-on and from above, strides 1,
//                                         2 and 6, beside the floor
//   bench_klatki --lod-frames FRAMES SAMPLE
//                                         a full tile and a mosaic of nine
//                                         seen whole and near, strides 1 and
//                                         2, the cells drawn, beside the
//                                         sample map SAMPLE at stride 1
//   bench_klatki --write-map SIDE PATH    writes the benchmark's map of that
//                                         side, for profiling a --start
//
// Built with the raster import, the start-up is also measured on an SRTM 1"
// tile and a DEFLATE tiled GeoTIFF of real size.
//
// Every time is given as wall time and as CPU time over all the process's
// threads (the GL's rasteriser threads included), which repeats far better
// on a shared machine.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QOpenGLWidget>
#include <QTimer>

#include <GL/gl.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "../wspolne.h"
#include "Aplikacja.h"
#include "Okno3d.h"
#include "Oprogziefrm.h"
#include "Powierzchnia.h"
#include "bufory_terenu.h"
#include "obiekty.h"
#include "rysowanie.h"
#ifdef MELVAN_GDAL
#include "../rastry_lawki.h"
#include "import_rastra.h"
#endif

using namespace lawka;

namespace {

// --- Clocks -------------------------------------------------------------------

double zegar(clockid_t ktory)
{
    timespec t{};
    clock_gettime(ktory, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A moment: the monotonic clock, shared by every process of the machine, and
// the CPU this process has used so far over all its threads.
struct chwila {
    double sciana = 0, procesor = 0;
};

chwila teraz() { return {zegar(CLOCK_MONOTONIC), zegar(CLOCK_PROCESS_CPUTIME_ID)}; }

chwila operator-(chwila a, chwila b) { return {a.sciana - b.sciana, a.procesor - b.procesor}; }

// Medians of each clock apart, in milliseconds.
chwila mediana_ms(const std::vector<chwila>& pomiary)
{
    std::vector<double> sciana, procesor;
    for (const chwila& c : pomiary) {
        sciana.push_back(c.sciana);
        procesor.push_back(c.procesor);
    }
    return {mediana(sciana) * 1e3, mediana(procesor) * 1e3};
}

// Files and folders removed when it goes.
struct usun_przy_wyjsciu {
    std::vector<std::string> sciezki;
    usun_przy_wyjsciu() = default;
    usun_przy_wyjsciu(const usun_przy_wyjsciu&) = delete;
    usun_przy_wyjsciu& operator=(const usun_przy_wyjsciu&) = delete;
    ~usun_przy_wyjsciu()
    {
        for (const std::string& s : sciezki)
            std::filesystem::remove_all(s);
    }
};

std::string plik_tymczasowy(const std::string& nazwa)
{
    return (std::filesystem::temp_directory_path() /
            ("melvan-klatki-" + std::to_string(::getpid()) + "-" + nazwa))
        .string();
}

std::string bok_do_tekstu(int bok) { return std::to_string(bok) + "²"; }

// A markdown table's header: its columns, then the line under them.
void naglowek_tabeli(std::initializer_list<const char*> kolumny)
{
    for (const char* k : kolumny)
        std::printf("| %s ", k);
    std::printf("|\n");
    for (std::size_t i = 0; i < kolumny.size(); ++i)
        std::printf("|---");
    std::printf("|\n");
}

// --- The start-up ---------------------------------------------------------

// What one start reports, its moments taken in the started program.
struct start {
    chwila aplikacja;   // the application object built, the import registered
    chwila okno;        // the window built: its creation sequence, the load
    chwila rysowanie;   // the first paint that draws the terrain begins
    chwila narysowana;  // the last terrain frame before the swap is drawn
    chwila pokazana;    // that frame swapped to the screen
    int klatki_terenu = 0;     // terrain frames drawn before it was shown
    double bufory_mib = 0;     // what the buffers held then
};

// Up to the first buffer swap of a frame with the terrain in it, as main
// runs the program; then the moments go to the standard output and the
// process ends at once.
int pierwsza_klatka(const char* mapa, int argc, char** argv)
{
    start s;
    TAplikacja aplikacja(argc, argv); przygotuj_sterte();
#ifdef MELVAN_GDAL
    import_rastra::zarejestruj_import_rastrow();
#endif
    s.aplikacja = teraz();
    const QList<QByteArray> argumenty{QByteArray(argv[0]), "'" + QByteArray(mapa) + "'"};
    TOpenGL okno(argumenty);
    TOprogzie oprogzie(&okno);
    okno.Oprogzie = &oprogzie;
    s.okno = teraz();

    // The start of every paint the surface receives; a paint that drew the
    // terrain is known at the end of its frame.
    struct poczatki_malowania : QObject {
        chwila ostatni;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                ostatni = teraz();
            return QObject::eventFilter(o, e);
        }
    } poczatki;
    okno.Powierzchnia->installEventFilter(&poczatki);
    QObject::connect(&okno, &TOpenGL::narysowano_klatke, [&] {
        if (!okno.Teren1->isChecked())
            return;
        if (s.klatki_terenu++ == 0)
            s.rysowanie = poczatki.ostatni;
        s.narysowana = teraz();
        s.bufory_mib = static_cast<double>(obiekty::pamiec_buforow()) / mib;
    });
    QObject::connect(okno.Powierzchnia, &QOpenGLWidget::frameSwapped, [&] {
        if (s.klatki_terenu == 0)
            return;
        s.pokazana = teraz();
        std::printf("%.6f %.6f %.6f %.6f %.6f %.6f %.6f %.6f %.6f %.6f %d %.3f\n", s.aplikacja.sciana,
                    s.aplikacja.procesor, s.okno.sciana, s.okno.procesor, s.rysowanie.sciana, s.rysowanie.procesor,
                    s.narysowana.sciana, s.narysowana.procesor, s.pokazana.sciana, s.pokazana.procesor,
                    s.klatki_terenu, s.bufory_mib);
        std::fflush(stdout);
        std::_Exit(0);
    });
    // A start that never shows the terrain (an error box waiting) fails
    // rather than holding the table up.
    QTimer::singleShot(120000, [] { std::_Exit(1); });
    okno.show();
    return aplikacja.exec();
}

// Runs this program with the arguments and returns what it wrote to its
// standard output; poczatek gets the moment just before the spawn. False
// when it could not be started or did not end well.
bool uruchom_siebie(const std::vector<std::string>& argumenty, std::string& wyjscie, double* poczatek = nullptr)
{
    int potok[2];
    if (::pipe(potok) != 0)
        return false;
    posix_spawn_file_actions_t akcje;
    posix_spawn_file_actions_init(&akcje);
    posix_spawn_file_actions_adddup2(&akcje, potok[1], 1);
    posix_spawn_file_actions_addclose(&akcje, potok[0]);
    std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
    std::vector<std::string> kopie = argumenty;
    std::vector<char*> argv{program.data()};
    for (std::string& a : kopie)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    if (poczatek)
        *poczatek = zegar(CLOCK_MONOTONIC);
    pid_t pid;
    const bool uruchomiony = posix_spawn(&pid, program.c_str(), &akcje, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&akcje);
    ::close(potok[1]);
    wyjscie.clear();
    char bufor[4096];
    for (ssize_t n; uruchomiony && (n = ::read(potok[0], bufor, sizeof bufor)) > 0;)
        wyjscie.append(bufor, static_cast<std::size_t>(n));
    ::close(potok[0]);
    if (!uruchomiony)
        return false;
    int stan = 0;
    ::waitpid(pid, &stan, 0);
    return WIFEXITED(stan) && WEXITSTATUS(stan) == 0;
}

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
    s.bufory_mib = std::strtod(dalej, nullptr);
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
    const std::vector<std::string> polecenie{"f3d", "--output=" + ply + ".png", "--resolution=615,491", "--up=+Z",
                                             "--quiet", ply};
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
    naglowek_tabeli({"map", "PLY", "F3D wall", "F3D CPU", "Melvan 3D wall", "Melvan 3D CPU", "wall ratio", "CPU ratio"});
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
    naglowek_tabeli({"map", "file", "wall", "CPU", "wall / first", "CPU / first", "terrain frames drawn before it",
                     "buffers"});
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

// --- The frames -----------------------------------------------------------

// Makes the surface exactly w x h and waits until Qt has taken the size in.
void ustaw_rozmiar(TOpenGL& okno, int w, int h)
{
    const QSize brak = QSize(w, h) - okno.Powierzchnia->size();
    okno.resize(okno.size() + brak);
    for (int i = 0; i < 200 && okno.Powierzchnia->size() != QSize(w, h); ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    okno.Powierzchnia->repaint();
    QApplication::processEvents();
}

constexpr double pochylenie = 30.0;  // pitch, degrees
constexpr double obrot_na_klatke = 3.0;  // yaw, degrees a frame
constexpr int klatki_rozgrzewki = 2;

struct wiersz_klatek {
    QSize klient;
    int krok;
    const char* tryb;
    std::vector<chwila> klatki, podloga;
};

// One finished frame of the view as it stands, and right after it its
// floor: the frame's GL commands, its glDrawElements ranges with their
// arrays, captured once in a display list and replayed with nothing else
// done. szczyt gets the peak resident size over the frame itself, the
// list's memory left out.
void klatka_i_podloga(TOpenGL& okno, chwila& klatka, chwila& podloga, double& szczyt)
{
    const chwila start = teraz();
    okno.RysujScene();
    glFinish();
    const chwila koniec = teraz();
    szczyt = std::max(szczyt, pamiec_procesu("VmHWM"));
    const GLuint lista = glGenLists(1);
    glNewList(lista, GL_COMPILE_AND_EXECUTE);
    okno.RysujScene();
    glEndList();
    glFinish();
    const chwila przed = teraz();
    glCallList(lista);
    glFinish();
    const chwila po = teraz();
    glDeleteLists(lista, 1);
    wyzeruj_szczyt_pamieci();
    klatka = koniec - start;
    podloga = po - przed;
}

// The view turning: frame after frame, each beside its floor.
void klatki_i_podloga(TOpenGL& okno, int ile, wiersz_klatek& w, double& szczyt, double nachylenie = pochylenie)
{
    okno.Powierzchnia->makeCurrent();
    okno.widok.spinx = nachylenie;
    okno.widok.spiny = 0;
    wyzeruj_szczyt_pamieci();
    for (int n = -klatki_rozgrzewki; n < ile; ++n) {
        okno.widok.spiny += obrot_na_klatke;
        chwila klatka, podloga;
        klatka_i_podloga(okno, klatka, podloga, szczyt);
        if (n >= 0) {
            w.klatki.push_back(klatka);
            w.podloga.push_back(podloga);
        }
    }
    okno.Powierzchnia->doneCurrent();
}

// Whole turns of the view from no buffers at all, at the first row's
// client, stride and mode: the frames that build tiles as they come into
// view beside their floors, then the same turn again with every tile
// built. One line a turn after "T", on the standard output.
void pelne_obroty(TOpenGL& okno, int bok)
{
    constexpr int obrotow = 2;
    const int klatek = static_cast<int>(360.0 / obrot_na_klatke);
    okno.Powierzchnia->makeCurrent();
    obiekty::zwolnij_bufory();
    okno.widok.spinx = pochylenie;
    okno.widok.spiny = 0;
    double szczyt = 0;
    for (int o = 1; o <= obrotow; ++o) {
        chwila razem{}, razem_podlogi{};
        double najgorszy = 0;
        std::vector<double> stosunki;
        int budujacych = 0;
        for (int n = 0; n < klatek; ++n) {
            okno.widok.spiny += obrot_na_klatke;
            const std::size_t bufory = obiekty::pamiec_buforow();
            chwila klatka, podloga;
            klatka_i_podloga(okno, klatka, podloga, szczyt);
            budujacych += obiekty::pamiec_buforow() > bufory;
            razem = {razem.sciana + klatka.sciana, razem.procesor + klatka.procesor};
            razem_podlogi = {razem_podlogi.sciana + podloga.sciana, razem_podlogi.procesor + podloga.procesor};
            stosunki.push_back(klatka.procesor / podloga.procesor);
            najgorszy = std::max(najgorszy, stosunki.back());
        }
        std::printf("T| %s | %d | %d | %.2f s | %.2f s | %.2f s | %.2f s | %.2f× | %.2f× | %.2f× | %.2f× | %.0f MiB |\n",
                    bok_do_tekstu(bok).c_str(), o, budujacych, razem.procesor, razem.sciana, razem_podlogi.procesor,
                    razem_podlogi.sciana, razem.procesor / razem_podlogi.procesor, razem.sciana / razem_podlogi.sciana,
                    mediana(stosunki), najgorszy, static_cast<double>(obiekty::pamiec_buforow()) / mib);
    }
    okno.Powierzchnia->doneCurrent();
}

// The window shown as the frame rows want it: no maximise, no redraw timer
// (the rows draw their own frames), the terrain on, band colouring on, the
// light off.
void przygotuj_okno(TOpenGL& okno)
{
    okno.show();
    okno.AutoRun->stop();
    okno.Timer1->stop();
    QApplication::processEvents();
    okno.Teren1->setChecked(true);
    obiekty::ustaw_kolorowanie(true);
    okno.Ustawowietlenie1->setChecked(false);
}

// One map's rows, and its line of the memory table after "M", on the
// standard output.
int klatki_mapy(int ile, int bok, int argc, char** argv)
{
    TAplikacja aplikacja(argc, argv); przygotuj_sterte();
    TOpenGL okno(QStringList{QString::fromLocal8Bit(argv[0])});
    przygotuj_okno(okno);

    const std::string mapa = plik_tymczasowy(std::to_string(bok) + ".ckrv");
    usun_przy_wyjsciu sprzatanie;
    sprzatanie.sciezki.push_back(mapa);
    zapisz_mape(mapa, bok);
    const double przed = pamiec_procesu("VmRSS");
    wyzeruj_szczyt_pamieci();
    okno.nazwa_pliku(QString::fromStdString(mapa));

    std::vector<wiersz_klatek> wiersze;
    for (const QSize klient : {QSize(615, 491), QSize(1920, 1080)})
        for (const int krok : {1, 2})
            for (const char* tryb : {"siatka", "wypelnienie"})
                wiersze.push_back({klient, krok, tryb, {}, {}});
    double szczyt_krok_1 = 0, szczyt_krok_2 = 0;
    for (wiersz_klatek& w : wiersze) {
        if (okno.Powierzchnia->size() != w.klient)
            ustaw_rozmiar(okno, w.klient.width(), w.klient.height());
        obiekty::ustaw_precyzje(w.krok);
        obiekty::ustaw_tryb_rysowania(w.tryb);
        klatki_i_podloga(okno, ile, w, w.krok == 1 ? szczyt_krok_1 : szczyt_krok_2);
    }
    ustaw_rozmiar(okno, wiersze.front().klient.width(), wiersze.front().klient.height());
    obiekty::ustaw_precyzje(wiersze.front().krok);
    obiekty::ustaw_tryb_rysowania(wiersze.front().tryb);
    pelne_obroty(okno, bok);
    for (const wiersz_klatek& w : wiersze) {
        const chwila k = mediana_ms(w.klatki), p = mediana_ms(w.podloga);
        std::printf("| %s | %d | %s | %d×%d | %.1f ms | %.1f ms | %.1f ms | %.1f ms | %.2f× | %.2f× |\n",
                    bok_do_tekstu(bok).c_str(), w.krok, std::string(w.tryb) == "siatka" ? "mesh" : "fill",
                    w.klient.width(), w.klient.height(), k.procesor, k.sciana, p.procesor, p.sciana,
                    k.procesor / p.procesor, k.sciana / p.sciana);
    }
    const double siatka = static_cast<double>(obiekty::wysokosci.size() * obiekty::wysokosci.liczba_wierszy() * 4);
    std::printf("M| %s | %.1f MiB | %.1f MiB | grid %+.1f MiB |\n", bok_do_tekstu(bok).c_str(), siatka / mib,
                (szczyt_krok_1 - przed) / mib, (szczyt_krok_1 - przed - siatka) / mib);
    std::fflush(stdout);
    std::_Exit(0);  // the window and the GL need no tidying
}

#ifdef MELVAN_GDAL
// A full SRTM 1" tile seen whole: the start view (edge-on) and from above,
// the yaw turning, strides 1, 2 and 6, mesh, both clients; the table's
// rows on the standard output.
int klatki_rastra(int ile, int argc, char** argv)
{
    const std::string folder = plik_tymczasowy("kafel");
    std::filesystem::create_directories(folder);
    const std::string hgt = folder + "/N49E020.hgt";
    zapisz_hgt(hgt, 3601);
    TAplikacja aplikacja(argc, argv); przygotuj_sterte();
    import_rastra::zarejestruj_import_rastrow();
    // Loaded as the program's start loads it.
    TOpenGL okno(QList<QByteArray>{QByteArray(argv[0]), "'" + QByteArray::fromStdString(hgt) + "'"});
    przygotuj_okno(okno);

    std::printf("A 3601² SRTM 1″ tile seen whole: the view turning (the yaw advancing %.0f° a frame from the start "
                "view's distance), edge-on as at start and from above, mesh, band colouring on, light off; median of "
                "%d frames after %d of warm-up, each beside its floor as above.\n\n",
                obrot_na_klatke, ile, klatki_rozgrzewki);
    naglowek_tabeli({"view", "stride", "client", "frame CPU", "frame wall", "floor CPU", "floor wall", "CPU ratio",
                     "wall ratio"});
    std::fflush(stdout);
    double szczyt = 0;
    for (const QSize klient : {QSize(615, 491), QSize(1920, 1080)}) {
        ustaw_rozmiar(okno, klient.width(), klient.height());
        for (const double nachylenie : {0.0, 90.0})
            for (const int krok : {1, 2, 6}) {
                wiersz_klatek w{klient, krok, "siatka", {}, {}};
                obiekty::ustaw_precyzje(krok);
                obiekty::ustaw_tryb_rysowania(w.tryb);
                klatki_i_podloga(okno, ile, w, szczyt, nachylenie);
                const chwila k = mediana_ms(w.klatki), p = mediana_ms(w.podloga);
                std::printf("| %s | %d | %d×%d | %.1f ms | %.1f ms | %.1f ms | %.1f ms | %.2f× | %.2f× |\n",
                            nachylenie == 0.0 ? "start (edge-on)" : "from above", krok, klient.width(),
                            klient.height(), k.procesor, k.sciana, p.procesor, p.sciana, k.procesor / p.procesor,
                            k.sciana / p.sciana);
                std::fflush(stdout);
            }
    }
    std::printf("\n");
    std::fflush(stdout);
    std::filesystem::remove_all(folder);
    std::_Exit(0);  // the window and the GL need no tidying
}

// A raster's level of detail: a full tile and a mosaic of nine seen whole
// (the start view's distance, pitched 30°) and zoomed in (as near as the
// near plane lets, pitched 30°), the yaw turning, strides 1 and 2, mesh,
// both clients; beside the bundled sample map at stride 1 in the same
// client. The cells drawn are the frame's median; the buffers' memory is
// beside what the same view holds drawn in full.
int klatki_szczegolow(int ile, const char* probka, int argc, char** argv)
{
    const std::string folder = plik_tymczasowy("mozaika");
    std::filesystem::create_directories(folder);
    std::vector<std::string> kafle;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            kafle.push_back(folder + "/N" + std::to_string(49 + r) + "E0" + std::to_string(20 + c) + ".hgt");
            zapisz_hgt(kafle.back(), 3601);
        }
    TAplikacja aplikacja(argc, argv);
    import_rastra::zarejestruj_import_rastrow();
    TOpenGL okno(QList<QByteArray>{QByteArray(argv[0])});
    przygotuj_okno(okno);

    std::printf("Level of detail: the view turning (the yaw advancing %.0f° a frame), pitched 30°, mesh, band "
                "colouring on, light off; median of %d frames after %d of warm-up, each beside its floor as above. "
                "\"whole\" is the start view's distance; \"near\" is as near as the near plane lets. Cells: the "
                "frame's drawn cells (a coarse tile's lattice cells one each) and the window's pixels per cell. "
                "Sample: the frame over that of the bundled 256² sample map at stride 1 in the same client "
                "(CPU). Buffers: the bytes the last view's tiles hold, built alone, beside the same view drawn in full.\n\n",
                obrot_na_klatke, ile, klatki_rozgrzewki);
    naglowek_tabeli({"map", "view", "stride", "client", "cells", "pixels a cell", "frame CPU", "frame wall",
                     "floor CPU", "CPU ratio", "over sample", "buffers", "in full"});
    std::fflush(stdout);
    struct mapa {
        const char* nazwa;
        QList<QByteArray> pliki;
    };
    std::vector<mapa> mapy{{"sample 256²", {QByteArray(probka)}}, {"tile 3601²", {}}, {"mosaic 10801²", {}}};
    mapy[1].pliki.push_back(QByteArray::fromStdString(kafle[4]));
    for (const std::string& k : kafle)
        mapy[2].pliki.push_back(QByteArray::fromStdString(k));
    std::map<int, double> probki;  // the sample's frame CPU by client width
    for (const mapa& m : mapy) {
        okno.otworz_mapy(m.pliki);
        QApplication::processEvents();
        const bool probka_mapy = &m == &mapy.front();
        for (const QSize klient : {QSize(615, 491), QSize(1920, 1080)}) {
            ustaw_rozmiar(okno, klient.width(), klient.height());
            for (const bool blisko : {false, true}) {
                if (probka_mapy && blisko)
                    continue;
                for (const int krok : {1, 2}) {
                    if (probka_mapy && krok != 1)
                        continue;
                    wiersz_klatek w{klient, krok, "siatka", {}, {}};
                    obiekty::ustaw_precyzje(krok);
                    obiekty::ustaw_tryb_rysowania(w.tryb);
                    // Near: the map's centre just past the near plane.
                    okno.widok.Odleglosc = blisko ? static_cast<std::int32_t>(100 - obiekty::widok_blisko_mapy() * 1.5)
                                            : static_cast<std::int32_t>(-800);
                    std::vector<double> komorki;
                    okno.Powierzchnia->makeCurrent();
                    okno.widok.spinx = pochylenie;
                    okno.widok.spiny = 0;
                    double szczyt = 0;
                    for (int n = -klatki_rozgrzewki; n < ile; ++n) {
                        okno.widok.spiny += obrot_na_klatke;
                        chwila klatka, podloga;
                        klatka_i_podloga(okno, klatka, podloga, szczyt);
                        if (n >= 0) {
                            w.klatki.push_back(klatka);
                            w.podloga.push_back(podloga);
                            komorki.push_back(static_cast<double>(obiekty::komorki_klatki()));
                        }
                    }
                    // The last view's buffers alone, and drawn in full.
                    obiekty::zwolnij_bufory();
                    okno.RysujScene();
                    const std::size_t bufory = obiekty::pamiec_buforow();
                    const bool szczegoly = obiekty::poziomy_szczegolow;
                    obiekty::poziomy_szczegolow = false;
                    okno.RysujScene();
                    glFinish();
                    const std::size_t w_pelni = obiekty::pamiec_buforow();
                    obiekty::poziomy_szczegolow = szczegoly;
                    obiekty::zwolnij_bufory();
                    okno.Powierzchnia->doneCurrent();
                    const chwila k = mediana_ms(w.klatki), p = mediana_ms(w.podloga);
                    if (probka_mapy)
                        probki[klient.width()] = k.procesor;
                    const double c = mediana(komorki);
                    std::printf("| %s | %s | %d | %d×%d | %.0f | %.1f | %.1f ms | %.1f ms | %.1f ms | %.2f× | %.2f× | "
                                "%.1f MiB | %.1f MiB |\n",
                                m.nazwa, blisko ? "near" : "whole", krok, klient.width(), klient.height(), c,
                                static_cast<double>(klient.width()) * klient.height() / std::max(1.0, c), k.procesor,
                                k.sciana, p.procesor, k.procesor / p.procesor, k.procesor / probki[klient.width()],
                                static_cast<double>(bufory) / mib, static_cast<double>(w_pelni) / mib);
                    std::fflush(stdout);
                }
            }
        }
    }
    std::printf("\n");
    std::fflush(stdout);
    std::filesystem::remove_all(folder);
    std::_Exit(0);  // the window and the GL need no tidying
}
#endif

// Each map in a process of its own, so that its memory is all its own.
void tabela_klatek(int ile, const std::vector<int>& boki)
{
    std::printf("Frames: the view turning (pitch %.0f°, the yaw advancing %.0f° a frame from the start view's "
                "distance), band colouring on, light off; each frame finished with glFinish; median of %d frames "
                "after %d of warm-up. The floor replays each of the same frames, captured once in a display "
                "list, with nothing else done, right after the frame; the ratio is the frame's over its floor.\n\n",
                pochylenie, obrot_na_klatke, ile, klatki_rozgrzewki);
    naglowek_tabeli({"map", "stride", "mode", "client", "frame CPU", "frame wall", "floor CPU", "floor wall",
                     "CPU ratio", "wall ratio"});
    std::fflush(stdout);
    std::string pamiec, obroty;
    for (const int bok : boki) {
        std::string wyjscie;
        if (!uruchom_siebie({"--map-frames", std::to_string(ile), std::to_string(bok)}, wyjscie)) {
            std::printf("| %s | | | | the run failed | | | | | |\n", bok_do_tekstu(bok).c_str());
            continue;
        }
        std::size_t od = 0;
        for (std::size_t koniec; (koniec = wyjscie.find('\n', od)) != std::string::npos; od = koniec + 1) {
            const std::string linia = wyjscie.substr(od, koniec - od);
            if (linia.rfind("M|", 0) == 0)
                pamiec += linia.substr(1) + "\n";
            else if (linia.rfind("T|", 0) == 0)
                obroty += linia.substr(1) + "\n";
            else if (linia.rfind("| ", 0) == 0)
                std::printf("%s\n", linia.c_str());
        }
        std::fflush(stdout);
    }
    std::printf("\nPeak memory of the frames at stride 1 (both clients, both modes, the floors' lists left out), "
                "over the bare window's, each map in a fresh process:\n\n");
    naglowek_tabeli({"map", "grid", "peak over the bare window", "of it beside the grid"});
    std::printf("%s\n", pamiec.c_str());
    std::printf("Whole turns from no buffers (stride 1, mesh, 615×491, the yaw advancing %.0f° a frame, each "
                "frame beside its floor as above): the first turn builds each tile as it comes into view, the "
                "second finds them built:\n\n",
                obrot_na_klatke);
    naglowek_tabeli({"map", "turn", "frames that built", "turn CPU", "turn wall", "floors CPU", "floors wall",
                     "CPU ratio", "wall ratio", "median frame CPU ratio", "worst frame CPU ratio", "buffers after"});
    std::printf("%s\n", obroty.c_str());
    std::fflush(stdout);
}

std::vector<int> boki_z(int argc, char** argv, int od, std::vector<int> domyslne)
{
    std::vector<int> boki;
    for (int i = od; i < argc; ++i)
        boki.push_back(std::atoi(argv[i]));
    return boki.empty() ? domyslne : boki;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string opcja = argc > 1 ? argv[1] : "";
    if (opcja == "--start" && argc > 2)
        return pierwsza_klatka(argv[2], argc, argv);
    if (opcja == "--write-map" && argc > 3) {
        zapisz_mape(argv[3], std::atoi(argv[2]));
        return 0;
    }
    if (opcja == "--map-frames" && argc > 3)
        return klatki_mapy(std::max(1, std::atoi(argv[2])), std::atoi(argv[3]), argc, argv);
#ifdef MELVAN_GDAL
    if (opcja == "--raster-frames")
        return klatki_rastra(argc > 2 ? std::max(1, std::atoi(argv[2])) : 5, argc, argv);
    if (opcja == "--lod-frames" && argc > 3)
        return klatki_szczegolow(std::max(1, std::atoi(argv[2])), argv[3], argc, argv);
#endif
    const bool start_up = opcja != "--frames", ramki = opcja != "--start-up";

    // The start-up first, before anything else has run on the machine's
    // page cache and memory.
    if (start_up)
        tabela_startu(opcja == "--start-up" ? boki_z(argc, argv, 2, {257, 2049, 4097})
                                            : std::vector<int>{257, 2049, 4097});
    if (ramki)
        tabela_klatek(opcja == "--frames" && argc > 2 ? std::max(1, std::atoi(argv[2])) : 11,
                      opcja == "--frames" ? boki_z(argc, argv, 3, {1201, 2049, 4097})
                                          : std::vector<int>{1201, 2049, 4097});
    return 0;
}
