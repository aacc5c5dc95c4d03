// Raster import benchmark: obiekty::wczytaj_mape of a real-size SRTM 1"
// tile (3601 x 3601 .hgt) and of a 4097 x 4097 DEFLATE tiled GeoTIFF,
// against gdal_translate -of ENVI of the same file, run as a child process.
// Median of the runs, CPU time over all threads beside wall time.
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
#include "obiekty.h"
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

czasy nasz_import(const std::string& sciezka)
{
    const double p0 = procesor_teraz();
    const auto s0 = std::chrono::steady_clock::now();
    obiekty::wczytaj_mape(sciezka);
    const auto s1 = std::chrono::steady_clock::now();
    return {procesor_teraz() - p0, std::chrono::duration<double>(s1 - s0).count()};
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

    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("melvan-import-" + std::to_string(getpid()));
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

    std::printf("Raster import, median of %d runs (CPU: all threads; peer: gdal_translate -of ENVI to %s)\n\n",
                razy, wyjscie.c_str());
    std::printf("| file | size | ours CPU | ours wall | gdal_translate CPU | gdal_translate wall | CPU ratio | wall ratio |\n");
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

    obiekty::zwolnij_model();
    std::error_code blad;
    std::filesystem::remove(cel, blad);
    std::filesystem::remove(cel.substr(0, cel.size() - 4) + ".hdr", blad);
    std::filesystem::remove(cel + ".aux.xml", blad);
    std::filesystem::remove_all(folder, blad);
    return 0;
}
