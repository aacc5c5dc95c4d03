// Frame benchmark: the real main window drawing generated maps, frame after
// frame, with the buffered terrain drawing and with the cell-by-cell walk.
//
//   bench_klatki [frames [side...]]  the table (default 7 timed frames a row,
//                                  maps of 257, 1201 and 2049 a side)
//   bench_klatki --start MAP       one start of the program on MAP, up to its
//                                  first frame (run by the table itself)
//
// Built with the raster import, the full run also starts the program on an
// SRTM 1" tile and a DEFLATE tiled GeoTIFF of real size. It ends turning a
// 4097 x 4097 map three whole turns at stride 1: what each turn builds.

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QOpenGLWidget>
#include <QTimer>

#include <GL/gl.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "../wspolne.h"
#include "Aplikacja.h"
#include "Okno3d.h"
#include "Oprogziefrm.h"
#include "Powierzchnia.h"
#include "bufory_terenu.h"
#include "odcinki_terenu.h"
#include "rysowanie.h"
#include "obiekty.h"
#ifdef MELVAN_GDAL
#include "../rastry_lawki.h"
#include "import_rastra.h"
#endif

using namespace lawka;

namespace {

double teraz()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct usun_przy_wyjsciu {
    std::string sciezka;
    ~usun_przy_wyjsciu() { std::remove(sciezka.c_str()); }
};

std::string plik_tymczasowy(const char* nazwa)
{
    return (std::filesystem::temp_directory_path() / (std::string("melvan-klatki-") + std::to_string(::getpid()) + "-" + nazwa)).string();
}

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

// Median milliseconds per frame: pitch 30 degrees, the yaw advancing 3
// degrees a frame, each frame finished before the next.
double klatki(TOpenGL& okno, int ile)
{
    okno.Powierzchnia->makeCurrent();
    okno.spinx = 30.0;
    std::vector<double> czasy;
    for (int n = -2; n < ile; ++n) {
        okno.spiny += 3.0;
        const double start = teraz();
        okno.RysujScene();
        glFinish();
        if (n >= 0)
            czasy.push_back(teraz() - start);
    }
    okno.Powierzchnia->doneCurrent();
    return mediana(czasy) * 1e3;
}

int pierwsza_klatka(const char* mapa, int argc, char** argv)
{
    TAplikacja aplikacja(argc, argv);
#ifdef MELVAN_GDAL
    import_rastra::zarejestruj_import_rastrow();
#endif
    const QStringList argumenty{QString::fromLocal8Bit(argv[0]), "'" + QString::fromLocal8Bit(mapa) + "'"};
    TOpenGL okno(argumenty);
    TOprogzie oprogzie(&okno);
    QObject::connect(&okno, &TOpenGL::narysowano_klatke, [&] {
        if (okno.Teren1->isChecked()) {
            std::printf("%.6f\n", teraz());
            std::fflush(stdout);
            std::_Exit(0);
        }
    });
    okno.show();
    return aplikacja.exec();
}

// Starts this program with --start on the map and returns the seconds from
// the start to the first frame that shows the map; procesor, when given,
// receives the child's CPU seconds over all its threads.
double czas_startu(const std::string& mapa, double* procesor = nullptr)
{
    int potok[2];
    if (::pipe(potok) != 0)
        return -1;
    posix_spawn_file_actions_t akcje;
    posix_spawn_file_actions_init(&akcje);
    posix_spawn_file_actions_adddup2(&akcje, potok[1], 1);
    posix_spawn_file_actions_addclose(&akcje, potok[0]);
    std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string opcja = "--start";
    char* argumenty[] = {program.data(), opcja.data(), const_cast<char*>(mapa.c_str()), nullptr};
    const double start = teraz();
    pid_t pid;
    if (posix_spawn(&pid, program.c_str(), &akcje, nullptr, argumenty, environ) != 0)
        return -1;
    ::close(potok[1]);
    char bufor[64] = {};
    const ssize_t n = ::read(potok[0], bufor, sizeof bufor - 1);
    ::close(potok[0]);
    int stan = 0;
    rusage zuzycie{};
    ::wait4(pid, &stan, 0, &zuzycie);
    if (procesor)
        *procesor = static_cast<double>(zuzycie.ru_utime.tv_sec + zuzycie.ru_stime.tv_sec) +
                    (zuzycie.ru_utime.tv_usec + zuzycie.ru_stime.tv_usec) * 1e-6;
    posix_spawn_file_actions_destroy(&akcje);
    return n > 0 ? std::atof(bufor) - start : -1;
}

// Whole turns of a map at stride 1 (pitch 30 degrees, 3 degrees a frame,
// 1920 x 1080): the tiles each turn builds, so that the second turn shows
// whether the cache holds what the view passes over, and the memory.
void obroty(TOpenGL& okno, int bok)
{
    const std::string mapa = plik_tymczasowy("obroty.ckrv");
    const usun_przy_wyjsciu sprzatanie{mapa};
    zapisz_mape(mapa, bok);
    obiekty::zwolnij_bufory();
    obiekty::wysokosci.zwolnij();
    const double przed = status_kb("VmRSS");
    wyzeruj_szczyt();
    okno.nazwa_pliku(QString::fromStdString(mapa));
    ustaw_rozmiar(okno, 1920, 1080);
    obiekty::ustaw_precyzje(1);
    obiekty::ustaw_kolorowanie(true);
    okno.Powierzchnia->makeCurrent();
    okno.spinx = 30.0;
    okno.spiny = 0;
    std::printf("turning a %d x %d map at stride 1, mesh, band colouring, 1920x1080, 120 frames a turn:", bok, bok);
    for (int obrot = 1; obrot <= 3; ++obrot) {
        const std::size_t przed_budowa = obiekty::zbudowane_platy.po_punktach + obiekty::zbudowane_platy.ogolnie;
        for (int n = 0; n < 120; ++n) {
            okno.spiny += 3.0;
            okno.RysujScene();
            glFinish();
        }
        std::printf(" turn %d builds %zu tiles;", obrot,
                    obiekty::zbudowane_platy.po_punktach + obiekty::zbudowane_platy.ogolnie - przed_budowa);
    }
    okno.Powierzchnia->doneCurrent();
    const double siatka = static_cast<double>(obiekty::wysokosci.size() * obiekty::wysokosci.liczba_wierszy() * 4);
    std::printf(" buffers held %.1f MiB; peak over the bare window's: grid %+.1f MiB\n\n",
                static_cast<double>(obiekty::pamiec_buforow()) / mib, (status_kb("VmHWM") - przed - siatka) / mib);
    obiekty::ustaw_kolorowanie(false);
    obiekty::zwolnij_bufory();
    obiekty::wysokosci.zwolnij();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 2 && std::string(argv[1]) == "--start")
        return pierwsza_klatka(argv[2], argc, argv);
    const int ile = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    std::vector<int> boki;
    for (int i = 2; i < argc; ++i)
        boki.push_back(std::atoi(argv[i]));
    if (boki.empty())
        boki = {2049, 1201, 257};
    const bool pelna = argc <= 2;

    // The start first, in a fresh process, before this one holds anything.
    if (pelna) {
        const std::string mapa = plik_tymczasowy("4097.ckrv");
        const usun_przy_wyjsciu sprzatanie{mapa};
        zapisz_mape(mapa, 4097);
        czas_startu(mapa);  // once to bring the file into the page cache, as a user's recent file is
        std::vector<double> starty;
        for (int i = 0; i < 3; ++i)
            starty.push_back(czas_startu(mapa));
        std::printf("start with a 4097 x 4097 map on the command line to its first frame: %.0f ms (median of 3)\n",
                    mediana(starty) * 1e3);
#ifdef MELVAN_GDAL
        // Real-size rasters, to the first frame that shows them.
        GDALAllRegister();
        // GDAL knows an SRTM tile by its own name, so the files get a folder.
        const std::string folder = plik_tymczasowy("rastry");
        std::filesystem::create_directories(folder);
        const usun_przy_wyjsciu sprzatanie_folderu{folder};
        const std::string hgt = folder + "/N49E020.hgt", tif = folder + "/teren.tif";
        const usun_przy_wyjsciu sprzatanie_hgt{hgt}, sprzatanie_tif{tif};
        zapisz_hgt(hgt, 3601);
        zapisz_geotiff(tif, 4097);
        for (const auto& [opis, plik] : {std::pair{"an SRTM 1\" tile, 3601 x 3601 .hgt,", hgt},
                                         std::pair{"a 4097 x 4097 DEFLATE tiled GeoTIFF,", tif}}) {
            czas_startu(plik);
            std::vector<double> sciana, procesor;
            for (int i = 0; i < 3; ++i) {
                double p = 0;
                sciana.push_back(czas_startu(plik, &p));
                procesor.push_back(p);
            }
            std::printf("start with %s to its first frame: %.0f ms wall, %.0f ms CPU (median of 3)\n", opis,
                        mediana(sciana) * 1e3, mediana(procesor) * 1e3);
        }
#endif
    }

    TAplikacja aplikacja(argc, argv);
    TOpenGL okno(QStringList{QString::fromLocal8Bit(argv[0])});
    okno.show();
    okno.AutoRun->stop();
    okno.Timer1->stop();
    QApplication::processEvents();
    okno.Teren1->setChecked(true);

    obiekty::ustaw_kolorowanie(true);
    std::printf("%-6s %-6s %-4s %-5s %-9s %10s %10s %7s\n", "map", "stride", "mode", "light", "client", "buffered",
                "walk", "ratio");
    for (const int bok : boki) {
        const std::string mapa = plik_tymczasowy(std::to_string(bok).c_str());
        const usun_przy_wyjsciu sprzatanie{mapa};
        zapisz_mape(mapa, bok);
        obiekty::zwolnij_bufory();
        obiekty::wysokosci.zwolnij();
        // Memory freed by an earlier map may be reused without showing in
        // the resident size, so only the first map's figure is the whole
        // truth.
        const double przed = status_kb("VmRSS");
        wyzeruj_szczyt();
        okno.nazwa_pliku(QString::fromStdString(mapa));
        // The viewer's own memory first: every stride-1 setting drawn from the
        // buffers at both sizes, before the walk has grown the GL's own pools.
        for (const QSize klient : {QSize(615, 491), QSize(1920, 1080)}) {
            ustaw_rozmiar(okno, klient.width(), klient.height());
            for (const char* tryb : {"siatka", "wypelnienie"})
                for (const bool swiatlo : {false, true}) {
                    obiekty::ustaw_precyzje(1);
                    obiekty::ustaw_tryb_rysowania(tryb);
                    okno.Ustawowietlenie1->setChecked(swiatlo);
                    okno.spiny = 0;
                    klatki(okno, ile);
                }
        }
        const double szczyt_krok_1 = status_kb("VmHWM");
        for (const QSize klient : {QSize(615, 491), QSize(1920, 1080)}) {
            ustaw_rozmiar(okno, klient.width(), klient.height());
            for (const int krok : {1, 2})
                for (const char* tryb : {"siatka", "wypelnienie"})
                    for (const bool swiatlo : {false, true}) {
                        obiekty::ustaw_precyzje(krok);
                        obiekty::ustaw_tryb_rysowania(tryb);
                        okno.Ustawowietlenie1->setChecked(swiatlo);
                        okno.spiny = 0;
                        obiekty::rysuj_z_buforow = true;
                        const double szybko = klatki(okno, ile);
                        okno.spiny = 0;
                        obiekty::rysuj_z_buforow = false;
                        const double wprost = klatki(okno, ile);
                        obiekty::rysuj_z_buforow = true;
                        std::printf("%-6d %-6d %-4s %-5s %4dx%-4d %7.1f ms %7.1f ms %6.1fx\n", bok, krok,
                                    std::string(tryb) == "siatka" ? "mesh" : "fill", swiatlo ? "on" : "off",
                                    klient.width(), klient.height(), szybko, wprost, wprost / szybko);
                        std::fflush(stdout);
                    }
        }
        const double bajty_siatki = static_cast<double>(obiekty::wysokosci.size() * obiekty::wysokosci.liczba_wierszy() * 4);
        std::printf("  %d x %d: grid %.1f MiB; the buffered drawing's peak at stride 1 over the bare window's: %.1f MiB "
                    "= grid %+.1f MiB; with the walk too: grid %+.1f MiB\n\n",
                    bok, bok, bajty_siatki / mib, (szczyt_krok_1 - przed) / mib, (szczyt_krok_1 - przed - bajty_siatki) / mib,
                    (status_kb("VmHWM") - przed - bajty_siatki) / mib);
    }
    obiekty::ustaw_kolorowanie(false);
    obiekty::ustaw_precyzje(2);
    obiekty::ustaw_tryb_rysowania("siatka");
    okno.Ustawowietlenie1->setChecked(false);
    okno.spinx = okno.spiny = 0;
    if (pelna) {
        // What the start is made of: the load, and the first frame of the
        // start view (edge-on, default stride and mode) with nothing built.
        const std::string mapa = plik_tymczasowy("4097.ckrv");
        const usun_przy_wyjsciu sprzatanie{mapa};
        zapisz_mape(mapa, 4097);
        ustaw_rozmiar(okno, 615, 491);
        const double start = teraz();
        okno.nazwa_pliku(QString::fromStdString(mapa));
        const double wczytana = teraz();
        okno.Powierzchnia->makeCurrent();
        okno.RysujScene();
        glFinish();
        okno.Powierzchnia->doneCurrent();
        const double pierwsza = teraz() - wczytana;
        const double zbudowane = static_cast<double>(obiekty::pamiec_buforow()) / mib;
        okno.Powierzchnia->makeCurrent();
        obiekty::rysuj_z_buforow = false;
        const double przed_przejsciem = teraz();
        okno.RysujScene();
        glFinish();
        const double przejscie = teraz() - przed_przejsciem;
        obiekty::rysuj_z_buforow = true;
        okno.Powierzchnia->doneCurrent();
        std::printf("  of which loading the map %.0f ms, the first frame %.0f ms (buffers built: %.0f MiB; the same "
                    "frame by the cell-by-cell walk: %.0f ms)\n\n",
                    (wczytana - start) * 1e3, pierwsza * 1e3, zbudowane, przejscie * 1e3);
        obiekty::zwolnij_bufory();
        obiekty::wysokosci.zwolnij();
        obroty(okno, 4097);
    }

    return 0;
}
