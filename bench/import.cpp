// Raster import benchmark: obiekty::wczytaj_mape of a real-size SRTM 1"
// tile (3601 x 3601 .hgt) and of a 4097 x 4097 DEFLATE tiled GeoTIFF,
// against gdal_translate -of ENVI of the same file, run as a child process;
// then a 3601 x 3601 GeoTIFF and a 10801 x 10801 mosaic (a .vrt of nine
// tiles) read by the reader process, as the viewer reads them, against the
// import in the viewer's own process. Median of the runs, CPU time over all
// threads (the reader's included) beside wall time, and peak memory.
//
//   bench_import [runs]     (default: 5)

#include <gdal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "import_rastra.h"
#include "klient.h"
#include "obiekty.h"
#include "pamiec_procesu.h"
#include "rastry_lawki.h"
#include "wspolne.h"

namespace {

using namespace lawka;

struct czasy {
    double procesor;  // seconds of CPU, every thread
    double sciana;    // wall seconds
};

double procesor_teraz()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

double sekundy(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; }

double procesor_dzieci()
{
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return sekundy(u.ru_utime) + sekundy(u.ru_stime);
}

// The load's CPU: this process's and its reader's (reaped by the end of
// the load).
czasy nasz_import(const std::string& sciezka)
{
    const double p0 = procesor_teraz() + procesor_dzieci();
    const auto s0 = std::chrono::steady_clock::now();
    obiekty::wczytaj_mape(sciezka);
    const auto s1 = std::chrono::steady_clock::now();
    return {procesor_teraz() + procesor_dzieci() - p0, std::chrono::duration<double>(s1 - s0).count()};
}

// The viewer's peak over one load, from the resident size before it, and
// its reader's (none in-process).
struct szczyty {
    double wlasny = 0.0;
    double czytnika = 0.0;
};
szczyty szczyt_importu(const std::string& sciezka)
{
    obiekty::zwolnij_model();
    proces::wyzeruj_szczyt_pamieci();
    obiekty::wczytaj_mape(sciezka);
    return {proces::pamiec_procesu("VmHWM"), static_cast<double>(czytnik::zuzycie_ostatniego().szczyt)};
}

// gdal_translate as a child; its CPU from wait4's usage.
czasy gdal_translate(const std::string& sciezka, const std::string& cel)
{
    const auto s0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execlp("gdal_translate", "gdal_translate", "-q", "-of", "ENVI", sciezka.c_str(), cel.c_str(),
               static_cast<char*>(nullptr));
        std::perror("gdal_translate");
        _exit(127);
    }
    int stan = 0;
    rusage zuzycie{};
    wait4(pid, &stan, 0, &zuzycie);
    const auto s1 = std::chrono::steady_clock::now();
    if (!WIFEXITED(stan) || WEXITSTATUS(stan) != 0) {
        std::fprintf(stderr, "gdal_translate failed (is gdal-bin installed?)\n");
        std::exit(1);
    }
    return {sekundy(zuzycie.ru_utime) + sekundy(zuzycie.ru_stime), std::chrono::duration<double>(s1 - s0).count()};
}

template <typename F>
czasy mediana_z(int razy, F&& f)
{
    std::vector<double> p, s;
    for (int i = 0; i < razy; ++i) {
        const czasy c = f();
        p.push_back(c.procesor);
        s.push_back(c.sciana);
    }
    return {mediana(p), mediana(s)};
}

}  // namespace

int main(int argc, char** argv)
{
    const int razy = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    GDALAllRegister();
    import_rastra::zarejestruj_import_rastrow();

    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("melvan-import-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path wyjscie =
        std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm") : folder;
    const std::string cel = (wyjscie / ("melvan-envi-" + std::to_string(getpid()) + ".bin")).string();

    struct plik {
        const char* opis;
        std::string sciezka;
    };
    const std::vector<plik> pliki{{"SRTM 1\" tile, 3601 x 3601 Int16 .hgt", (folder / "N49E020.hgt").string()},
                                  {"4097 x 4097 Int16 GeoTIFF, DEFLATE, 256 tiles", (folder / "teren.tif").string()}};
    zapisz_hgt(pliki[0].sciezka, 3601);
    zapisz_geotiff(pliki[1].sciezka, 4097);

    std::printf("Raster import, median of %d runs (CPU: all threads; peer: gdal_translate -of ENVI to %s)\n\n", razy,
                wyjscie.c_str());
    std::printf(
        "| file | size | ours CPU | ours wall | gdal_translate CPU | gdal_translate wall | CPU ratio | wall ratio |\n");
    std::printf("|---|---|---|---|---|---|---|---|\n");
    for (const plik& p : pliki) {
        nasz_import(p.sciezka);  // the file in the page cache, GDAL's drivers warm
        const czasy nasze = mediana_z(razy, [&] { return nasz_import(p.sciezka); });
        const czasy obce = mediana_z(razy, [&] { return gdal_translate(p.sciezka, cel); });
        std::printf("| %s | %.1f MB | %.0f ms | %.0f ms | %.0f ms | %.0f ms | %.2f× | %.2f× |\n", p.opis,
                    static_cast<double>(std::filesystem::file_size(p.sciezka)) / 1e6, nasze.procesor * 1e3,
                    nasze.sciana * 1e3, obce.procesor * 1e3, obce.sciana * 1e3, obce.procesor / nasze.procesor,
                    obce.sciana / nasze.sciana);
    }
    std::printf("\nRatios are gdal_translate's time over ours (above 1: ours is faster).\n");

    // The reader process against the import in this process, on the same
    // files: one run, the two interleaved.
    const std::string tif = (folder / "N49E020.tif").string();
    zapisz_geotiff(tif, 3601);
    const std::vector<plik> duze{
        {"3601 x 3601 Int16 GeoTIFF, DEFLATE, 256 tiles", tif},
        {"10801 x 10801 mosaic, .vrt of 9 SRTM 1\" tiles", zapisz_mozaike(folder.string(), 3, 3601)}};
    const auto w_procesie = [] { import_rastra::zarejestruj_import_rastrow(); };
    // The reader started ahead and ready, as the program has it for the map
    // on its command line; its start's CPU is counted with the load's.
    const auto przez_czytnik = [] {
        czytnik::zarejestruj_czytnik();
        czytnik::przygotuj_czytnik();
        usleep(300000);
    };
    std::printf("\nThe reader process (as the viewer reads) against the import in the viewer's own process, "
                "median of %d runs; peaks: the viewer's VmHWM over the load, the reader's largest resident size\n\n",
                razy);
    std::printf("| file | in-process CPU | in-process wall | in-process peak | reader CPU | of it the reader's start | "
                "reader wall | viewer peak | reader peak | CPU ratio | wall ratio |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (const plik& p : duze) {
        w_procesie();
        nasz_import(p.sciezka);
        przez_czytnik();
        nasz_import(p.sciezka);
        std::vector<double> wp, ws, cp, cs, st;
        for (int i = 0; i < razy; ++i) {
            w_procesie();
            const czasy a = nasz_import(p.sciezka);
            przez_czytnik();
            const czasy b = nasz_import(p.sciezka);
            wp.push_back(a.procesor);
            ws.push_back(a.sciana);
            cp.push_back(b.procesor);
            cs.push_back(b.sciana);
            st.push_back(czytnik::zuzycie_ostatniego().start);
        }
        w_procesie();
        const szczyty sw = szczyt_importu(p.sciezka);
        przez_czytnik();
        const szczyty sc = szczyt_importu(p.sciezka);
        const double mib = 1024.0 * 1024.0;
        std::printf("| %s | %.0f ms | %.0f ms | %.0f MiB | %.0f ms | %.0f ms | %.0f ms | %.0f MiB | %.0f MiB | %.2f× | "
                    "%.2f× |\n",
                    p.opis, mediana(wp) * 1e3, mediana(ws) * 1e3, sw.wlasny / mib, mediana(cp) * 1e3, mediana(st) * 1e3,
                    mediana(cs) * 1e3, sc.wlasny / mib, sc.czytnika / mib, mediana(cp) / mediana(wp),
                    mediana(cs) / mediana(ws));
    }
    std::printf("\nRatios are the reader's over the in-process import's. The reader's CPU includes its own "
                "start (loading GDAL's libraries and drivers, which the viewer's own process no longer does).\n");

    obiekty::zwolnij_model();
    std::error_code blad;
    std::filesystem::remove(cel, blad);
    std::filesystem::remove(cel.substr(0, cel.size() - 4) + ".hdr", blad);
    std::filesystem::remove(cel + ".aux.xml", blad);
    std::filesystem::remove_all(folder, blad);
    return 0;
}
