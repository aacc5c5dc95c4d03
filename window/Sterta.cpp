#include "Sterta.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

void przygotuj_sterte()
{
    constexpr std::uintptr_t rezerwa = rezerwa_sterty;
    constexpr std::uintptr_t duza_strona = std::uintptr_t{2} << 20;
    // Freed memory stays for the next frame, up to twice the reserve, so
    // the reserve itself is never handed back; blocks the driver takes and
    // gives back each frame come from the heap (up to the largest size the
    // allocator allows) instead of mappings of their own.
    // Every thread that allocates would otherwise get an arena of its own,
    // each holding 64 MiB of address space: the driver's and Qt's threads
    // alone would take a gigabyte, which under an address space limit is
    // the room a later thread needs to start.
    mallopt(M_ARENA_MAX, najwiecej_aren);
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * rezerwa));
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    // The heap grows by the reserve at once: one range that can be advised
    // now, its pages still taken only when first touched.
    mallopt(M_TOP_PAD, static_cast<int>(rezerwa));
    const auto przed = reinterpret_cast<std::uintptr_t>(sbrk(0));
    void* blok = std::malloc(std::size_t{1} << 20);
    const auto po = reinterpret_cast<std::uintptr_t>(sbrk(0));
    const auto b = reinterpret_cast<std::uintptr_t>(blok);
    // Only where the heap did grow by most of the reserve, the block at its
    // top: another allocator (a sanitizer's, a memory checker's) keeps its
    // blocks elsewhere, and a heap with room enough left does not grow.
    const bool urosla = po > przed && po - przed >= rezerwa / 2;
    const bool na_szczycie = blok && b < po && po - b <= rezerwa + (std::uintptr_t{2} << 20);
    if (urosla && na_szczycie) {
        const std::uintptr_t od = (b + duza_strona - 1) & ~(duza_strona - 1);
        const std::uintptr_t do_ = po & ~(duza_strona - 1);
        if (do_ > od)
            madvise(reinterpret_cast<void*>(od), do_ - od, MADV_HUGEPAGE);  // advice: refused, nothing is lost
    }
    std::free(blok);
    mallopt(M_TOP_PAD, 128 << 10);  // the allocator's own default
}
