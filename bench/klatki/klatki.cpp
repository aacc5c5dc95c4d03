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
//   bench_klatki --whole-frames FRAMES SAMPLE
//                                         the whole frame of the window, swap
//                                         included, on the sample map SAMPLE,
//                                         beside a bare clear and swap and
//                                         the scene's floor, both clients
//   bench_klatki --streamed [seconds]    streamed rasters (a 3601² tile, a
//                                         10801² mosaic, a 40000² GeoTIFF
//                                         with overviews, a sparse 100000²
//                                         one, kept in $MELVAN_LAWKA_DANE or
//                                         /var/tmp/melvan3d-lawka): the
//                                         first picture, the viewer's peak
//                                         memory, frames while blocks stream
//                                         and the wait for full detail (at
//                                         most seconds a view, default 30)
//   bench_klatki --streamed-views RASTER SIDE SECONDS
//                                         one raster's run of views (run by
//                                         the streamed table)
//   bench_klatki --write-map SIDE PATH    writes the benchmark's map of that
//                                         side, for profiling a --start
//
// Built with the raster import, the start-up is also measured on an SRTM 1"
// tile and a DEFLATE tiled GeoTIFF of real size.
//
// Every time is given as wall time and as CPU time over all the process's
// threads (the GL's rasteriser threads included), which repeats far better
// on a shared machine.

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "../wspolne.h"
#include "tabele_klatek.h"

namespace {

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
        lawka::zapisz_mape(argv[3], std::atoi(argv[2]));
        return 0;
    }
    if (opcja == "--map-frames" && argc > 3)
        return klatki_mapy(std::max(1, std::atoi(argv[2])), std::atoi(argv[3]), argc, argv);
    if (opcja == "--whole-frames" && argc > 3)
        return klatki_calosci(std::max(1, std::atoi(argv[2])), argv[3], argc, argv);
#ifdef MELVAN_GDAL
    if (opcja == "--raster-frames")
        return klatki_rastra(argc > 2 ? std::max(1, std::atoi(argv[2])) : 5, argc, argv);
    if (opcja == "--streamed") {
        tabela_strumienia(argc > 2 ? std::max(1.0, std::atof(argv[2])) : 30.0);
        return 0;
    }
    if (opcja == "--streamed-views" && argc > 4)
        return widoki_strumienia(argv[2], std::max(1, std::atoi(argv[3])), std::atof(argv[4]), argc, argv);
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
