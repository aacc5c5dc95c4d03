#include "siatka_wysokosci.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include <fcntl.h>
#include <cerrno>
#include <stdexcept>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

// The sanitizers watch heap blocks, not mappings: under them the grid is a
// heap block, so that a read outside it is caught.
#if defined(__SANITIZE_ADDRESS__)
#define SIATKA_NA_STERCIE 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SIATKA_NA_STERCIE 1
#endif
#endif

namespace obiekty {

namespace {

constexpr unsigned pieczecie_siatki = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE;

// The grid goes into its memfd this much at a time, each part of the grid
// given back once written: the two never hold more than one part twice.
constexpr std::size_t czesc_przekazania = std::size_t{16} << 20;

// Writes n bytes at offset, however the kernel splits the write.
bool zapisz_calosc(int fd, const char* p, std::size_t n, off_t offset)
{
    while (n > 0) {
        const ssize_t w = ::pwrite(fd, p, n, offset);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        p += w;
        n -= static_cast<std::size_t>(w);
        offset += w;
    }
    return true;
}

}  // namespace

void zwalniacz_siatki::operator()(std::int32_t* p) const
{
    if (mapa)
        ::munmap(p, bajtow);
    else
        std::free(p);
}

std::unique_ptr<std::int32_t[], siatka_wysokosci::zwalniacz> siatka_wysokosci::przydziel(std::size_t komorek)
{
#ifdef SIATKA_NA_STERCIE
    auto* p = static_cast<std::int32_t*>(std::calloc(komorek, sizeof(std::int32_t)));
    if (!p)
        throw std::bad_alloc();
    return {p, zwalniacz{komorek * sizeof(std::int32_t), false}};
#else
    constexpr std::size_t wielka_strona = std::size_t{2} << 20;
    const std::size_t bajtow = komorek * sizeof(std::int32_t);
    if (bajtow < wielka_strona) {
        void* p = ::mmap(nullptr, bajtow, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        return {static_cast<std::int32_t*>(p), zwalniacz{bajtow}};
    }
    // Aligned to a huge page: map one more and trim both ends.
    const std::size_t zaokraglone = (bajtow + wielka_strona - 1) / wielka_strona * wielka_strona;
    void* p = ::mmap(nullptr, zaokraglone + wielka_strona, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    auto* poczatek = static_cast<char*>(p);
    auto* wyrownany = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(poczatek) + wielka_strona - 1) &
                                              ~(std::uintptr_t{wielka_strona} - 1));
    if (wyrownany > poczatek)
        ::munmap(poczatek, static_cast<std::size_t>(wyrownany - poczatek));
    const std::size_t za_koncem =
        static_cast<std::size_t>(poczatek + zaokraglone + wielka_strona - (wyrownany + zaokraglone));
    if (za_koncem > 0)
        ::munmap(wyrownany + zaokraglone, za_koncem);
    ::madvise(wyrownany, zaokraglone, MADV_HUGEPAGE);
    return {reinterpret_cast<std::int32_t*>(wyrownany), zwalniacz{zaokraglone}};
#endif
}

void siatka_wysokosci::zmien_wymiary(std::size_t kolumny, std::size_t wiersze)
{
    if (kolumny == kolumny_ && wiersze == wiersze_)
        return;
    // At least one cell, so that column views never offset a null pointer.
    const std::size_t komorek = std::max<std::size_t>(kolumny * wiersze, 1);
    auto nowe = przydziel(komorek);
    const std::size_t wspolne_kolumny = std::min(kolumny, kolumny_);
    const std::size_t wspolne_wiersze = std::min(wiersze, wiersze_);
    if (wspolne_kolumny > 0) {
        for (std::size_t r = 0; r < wspolne_wiersze; ++r)
            std::memcpy(nowe.get() + r * kolumny, komorki_.get() + r * kolumny_,
                        wspolne_kolumny * sizeof(std::int32_t));
    }
    komorki_ = std::move(nowe);
    kolumny_ = kolumny;
    wiersze_ = wiersze;
    ++zmiany_;
}

void siatka_wysokosci::zwolnij()
{
    komorki_.reset();
    kolumny_ = 0;
    wiersze_ = 0;
    ++zmiany_;
}

int siatka_wysokosci::oddaj_wspolna()
{
    if (!komorki_)
        return -1;
    // Written in, not through a mapping of the memfd: the kernel's copy
    // costs less than a fault for each small page of shared memory.
    const std::size_t bajtow = std::max<std::size_t>(kolumny_ * wiersze_, 1) * sizeof(std::int32_t);
    const int fd = ::memfd_create("melvan3d-siatka", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return -1;
    bool dobrze = ::ftruncate(fd, static_cast<off_t>(bajtow)) == 0;
    auto* komorki = reinterpret_cast<char*>(komorki_.get());
    for (std::size_t od = 0; dobrze && od < bajtow; od += czesc_przekazania) {
        const std::size_t n = std::min(czesc_przekazania, bajtow - od);
        dobrze = zapisz_calosc(fd, komorki + od, n, static_cast<off_t>(od));
        // The part written is no longer needed here. A mapping starts on
        // a page, and each part is a whole number of pages from it.
        if (dobrze && komorki_.get_deleter().mapa && n == czesc_przekazania)
            ::madvise(komorki + od, n, MADV_DONTNEED);
    }
    zwolnij();
    if (!dobrze || ::fcntl(fd, F_ADD_SEALS, pieczecie_siatki | F_SEAL_SEAL) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void siatka_wysokosci::przyjmij_wspolna(int fd, std::size_t kolumny, std::size_t wiersze)
{
    const std::size_t komorek = std::max<std::size_t>(kolumny * wiersze, 1);
    std::size_t bajtow = 0;
    struct stat st {};
    if (__builtin_mul_overflow(komorek, sizeof(std::int32_t), &bajtow) || ::fstat(fd, &st) != 0 ||
        static_cast<std::size_t>(st.st_size) < bajtow)
        throw std::invalid_argument("grid memory smaller than its cells");
    // Sealed, or the other process could still change the cells under the
    // drawing, or shrink the file and fault this one on its next read.
    const int pieczecie = ::fcntl(fd, F_GET_SEALS);
    if (pieczecie < 0 || (static_cast<unsigned>(pieczecie) & pieczecie_siatki) != pieczecie_siatki)
        throw std::invalid_argument("grid memory not sealed");
    // Mapped whole in one call, read-only first: populating a writable
    // private mapping would copy every page. A later write copies its page.
    void* p = ::mmap(nullptr, bajtow, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    if (::mprotect(p, bajtow, PROT_READ | PROT_WRITE) != 0) {
        ::munmap(p, bajtow);
        throw std::bad_alloc();
    }
    komorki_ = std::unique_ptr<std::int32_t[], zwalniacz>(static_cast<std::int32_t*>(p), zwalniacz{bajtow, true});
    kolumny_ = kolumny;
    wiersze_ = wiersze;
    ++zmiany_;
}

void siatka_wysokosci::przejmij(siatka_wysokosci& nowa) noexcept
{
    if (&nowa == this)
        return;
    komorki_ = std::move(nowa.komorki_);
    kolumny_ = std::exchange(nowa.kolumny_, 0);
    wiersze_ = std::exchange(nowa.wiersze_, 0);
    ++zmiany_;
    ++nowa.zmiany_;
}

}  // namespace obiekty
