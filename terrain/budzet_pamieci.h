#pragma once

// Where the map's memory budget comes from (budzet_pamieci_mapy in
// obiekty.h): the bounds the process really runs under, read from the
// system, and the rule that makes one number of them.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "obiekty.h"

namespace obiekty {

// The map whose grid the process holds: the model's, or, while a text load
// runs, the one it reads into, taken out of the model (czytana_mapa, set by
// the loader). The budget counts it as the map it covers.
extern const mapa_terenu* czytana_mapa;
const mapa_terenu& mapa_w_pamieci();

constexpr std::size_t bez_granicy = SIZE_MAX;

// The bounds on the process's memory at one moment, and what it uses of
// each. Bytes throughout.
struct granice_procesu {
    std::size_t fizyczna = bez_granicy;       // the machine's physical memory
    std::string grupy;                        // the text of /proc/self/cgroup
    std::filesystem::path korzen_grup;        // where the cgroup tree is mounted (/sys/fs/cgroup)
    std::size_t limit_adresow = bez_granicy;  // RLIMIT_AS
    std::size_t zajete_adresy = 0;            // VmSize
    std::size_t limit_danych = bez_granicy;   // RLIMIT_DATA
    std::size_t zajete_dane = 0;              // VmData
    // What the map and its drawing hold now: it is counted in every usage
    // above, and is part of what the budget covers, not beside it.
    std::size_t mapy = 0;
};

// The most the map and its drawing may hold, the smallest of:
// - half the physical memory;
// - for the process's cgroup and each of its ancestors, v2 (memory.max,
//   memory.current) and v1 (memory.limit_in_bytes, memory.usage_in_bytes
//   under memory/): the limit less what the cgroup uses beside the map,
//   its inactive file cache (memory.stat) left out, as the kernel reclaims
//   that before it kills;
// - RLIMIT_AS less the address space mapped beside the map, RLIMIT_DATA
//   less the data mapped beside it.
// A file that is missing or unreadable, or a limit that is no number
// ("max"), bounds nothing; an unreadable usage counts as none, so the
// limit itself still bounds.
std::size_t budzet_z_granic(const granice_procesu& g);

// The bounds as the system has them now; mapy is left 0.
granice_procesu granice_teraz();

// Reads the bounds afresh: a load calls it as it starts, so that what the
// process took since the last reading cannot let a grid through that the
// kernel would kill the process for.
void odswiez_budzet_pamieci() noexcept;

}  // namespace obiekty
