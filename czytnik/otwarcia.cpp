// The reader's own open, fopen and their kin, in place of the C library's
// for every library in the process: GDAL's drivers hand names to libraries
// that open files themselves (libhdf5's external storage, cfitsio's
// extended names), past every hook GDAL offers. Once the reader serves a
// request, such an open reaches only what the guard let GDAL open, and the
// system's own files; it never opens anything but a regular file or a
// folder, so a FIFO cannot block it. Landlock, under it, refuses every
// write whatever this lets through.

#include "otwarcia.h"

#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace czytnik {

namespace {

std::atomic<bool> pilnowane{false};

std::mutex& zamek()
{
    static std::mutex z;
    return z;
}
std::set<std::string>& przepuszczone()
{
    static std::set<std::string> p;
    return p;
}

// What the libraries read of the system: their data, settings, the
// process's own state. Not /proc as a whole: another process's memory is
// no file of the user's either.
bool systemowy(std::string_view p)
{
    static constexpr std::string_view drzewa[] = {"/usr/",      "/lib/",    "/lib64/",     "/lib32/",
                                                  "/etc/",      "/sys/",    "/proc/self/", "/proc/thread-self/",
                                                  "/proc/sys/", "/var/lib/"};
    static constexpr std::string_view pliki[] = {"/dev/null",     "/dev/urandom",  "/dev/random",
                                                 "/proc/meminfo", "/proc/cpuinfo", "/proc/stat"};
    for (std::string_view d : drzewa)
        if (p.substr(0, d.size()) == d)
            return true;
    for (std::string_view f : pliki)
        if (p == f)
            return true;
    return false;
}

// The name after links, as the set keeps it; empty where it resolves to
// nothing.
std::string kanoniczna(const char* nazwa)
{
    char bufor[PATH_MAX];
    return ::realpath(nazwa, bufor) ? std::string(bufor) : std::string();
}

int surowe_otwarcie(int folder, const char* nazwa, int flagi, mode_t tryb)
{
    return static_cast<int>(::syscall(SYS_openat, folder, nazwa, flagi | O_LARGEFILE, tryb));
}

// The name is resolved against folder (AT_FDCWD: the working folder).
bool wolno(int folder, const char* nazwa)
{
    if (!pilnowane.load(std::memory_order_relaxed) || !nazwa)
        return true;
    std::string pelna;
    if (nazwa[0] == '/' || folder == AT_FDCWD) {
        pelna = kanoniczna(nazwa);
    } else {
        const std::string przez_fd = "/proc/self/fd/" + std::to_string(folder);
        const std::string f = kanoniczna(przez_fd.c_str());
        pelna = f.empty() ? f : kanoniczna((f + "/" + nazwa).c_str());
    }
    // A name that resolves to nothing opens nothing; the open says so.
    if (pelna.empty())
        return true;
    if (systemowy(pelna))
        return true;
    const std::lock_guard<std::mutex> z(zamek());
    return przepuszczone().count(pelna) > 0;
}

// Opens only a regular file or a folder: the open itself does not wait
// (a FIFO opens at once), and what is neither is closed again.
int otworz(int folder, const char* nazwa, int flagi, mode_t tryb)
{
    if (!wolno(folder, nazwa)) {
        errno = EACCES;
        return -1;
    }
    if (!pilnowane.load(std::memory_order_relaxed))
        return surowe_otwarcie(folder, nazwa, flagi, tryb);
    const int fd = surowe_otwarcie(folder, nazwa, flagi | O_NONBLOCK, tryb);
    if (fd < 0)
        return fd;
    struct stat st {};
    const bool dobry = ::fstat(fd, &st) == 0 && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode) ||
                                                 (S_ISCHR(st.st_mode) && systemowy(kanoniczna(nazwa))));
    if (!dobry) {
        ::close(fd);
        errno = EACCES;
        return -1;
    }
    if (!(flagi & O_NONBLOCK))
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

mode_t tryb_z(int flagi, va_list& a)
{
    return (flagi & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(a, int)) : 0;
}

int flagi_trybu(const char* tryb)
{
    int flagi = 0;
    switch (tryb[0]) {
    case 'r': flagi = std::strchr(tryb, '+') ? O_RDWR : O_RDONLY; break;
    case 'w': flagi = (std::strchr(tryb, '+') ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC; break;
    case 'a': flagi = (std::strchr(tryb, '+') ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND; break;
    default: return -1;
    }
    if (std::strchr(tryb, 'e'))
        flagi |= O_CLOEXEC;
    if (std::strchr(tryb, 'x'))
        flagi |= O_EXCL;
    return flagi;
}

FILE* otworz_strumien(const char* nazwa, const char* tryb)
{
    const int flagi = flagi_trybu(tryb);
    if (flagi < 0) {
        errno = EINVAL;
        return nullptr;
    }
    const int fd = otworz(AT_FDCWD, nazwa, flagi, 0666);
    if (fd < 0)
        return nullptr;
    FILE* f = ::fdopen(fd, tryb);
    if (!f)
        ::close(fd);
    return f;
}

}  // namespace

void pilnuj_otwarc() { pilnowane = true; }

void przepusc_plik(const char* nazwa)
{
    std::string pelna = kanoniczna(nazwa);
    if (pelna.empty())
        return;
    const std::lock_guard<std::mutex> z(zamek());
    przepuszczone().insert(std::move(pelna));
}

}  // namespace czytnik

// The C library's names, which the reader's executable exports for every
// library it loads (otwarcia.lista).
extern "C" {

int open(const char* nazwa, int flagi, ...)
{
    va_list a;
    va_start(a, flagi);
    const mode_t tryb = czytnik::tryb_z(flagi, a);
    va_end(a);
    return czytnik::otworz(AT_FDCWD, nazwa, flagi, tryb);
}

int openat(int folder, const char* nazwa, int flagi, ...)
{
    va_list a;
    va_start(a, flagi);
    const mode_t tryb = czytnik::tryb_z(flagi, a);
    va_end(a);
    return czytnik::otworz(folder, nazwa, flagi, tryb);
}

// The checked forms callers built with _FORTIFY_SOURCE use.
int __open_2(const char* nazwa, int flagi) { return czytnik::otworz(AT_FDCWD, nazwa, flagi, 0); }
int __openat_2(int folder, const char* nazwa, int flagi) { return czytnik::otworz(folder, nazwa, flagi, 0); }

FILE* fopen(const char* nazwa, const char* tryb) { return czytnik::otworz_strumien(nazwa, tryb); }

// The large-file forms are the same calls: every open here takes large
// files (O_LARGEFILE).
int open64(const char*, int, ...) __attribute__((alias("open")));
int openat64(int, const char*, int, ...) __attribute__((alias("openat")));
int __open64_2(const char*, int) __attribute__((alias("__open_2")));
int __openat64_2(int, const char*, int) __attribute__((alias("__openat_2")));
FILE* fopen64(const char*, const char*) __attribute__((alias("fopen")));

}  // extern "C"
