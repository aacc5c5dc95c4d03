#pragma once

// What the guard's files share inside the import: a load's record, kept
// for the process, and the handler of local files that GDAL's plain paths
// go to while a load runs (pliki_lokalne.cpp).

#include <cpl_vsi_virtual.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace import_rastra {

struct stan_strazy {
    int zagniezdzenie = 0;
    struct odmowa_t {
        int kod;
        std::string nazwa;
    };
    std::optional<odmowa_t> odmowa;
    std::mutex zamek;
    std::atomic<std::uint64_t> przeczytane{0};
    std::uint64_t przy_ostatnim_slowie = 0;
    std::thread::id watek;
};

stan_strazy& stan();

// Counts n bytes read; each MiB read on the load's own thread tells the
// progress hook again.
void policz_przeczytane(std::size_t n);

// What a local name is after links: nothing there, a regular file or a
// folder off the kernel's special file systems, or anything else.
enum class rodzaj_obiektu { brak, plik, folder, zabroniony };
rodzaj_obiektu rodzaj(const char* nazwa);

// Counts the loads stopped inside GDAL; added to the times local files
// report, so that GDAL forgets what it kept of a stopped read.
extern std::atomic<long> pokolenie_odczytow;

// The handler of local files over GDAL's own (oryginal), for the process's
// life.
VSIFilesystemHandler* pliki_lokalne_nad(VSIFilesystemHandler* oryginal);

}  // namespace import_rastra
