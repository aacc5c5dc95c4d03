#pragma once

// What the frame benchmark's tables share: the clocks, temporary files, the
// tables' heads and this program run again as a child.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QOpenGLContext>
#include <QTimer>

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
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

namespace lawka_klatek {

using namespace lawka;

// --- The window -------------------------------------------------------------

// The window's component of that objectName, as the window tests find them;
// a window without it ends the benchmark.
template <typename T>
T* skladnik(const TOpenGL& okno, const char* nazwa)
{
    T* s = okno.findChild<T*>(QString::fromLatin1(nazwa));
    if (!s) {
        std::fprintf(stderr, "the window has no %s\n", nazwa);
        std::exit(1);
    }
    return s;
}

inline TPowierzchnia* powierzchnia(const TOpenGL& okno) { return skladnik<TPowierzchnia>(okno, "Powierzchnia"); }

// --- Clocks -------------------------------------------------------------------

inline double zegar(clockid_t ktory)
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

inline chwila teraz() { return {zegar(CLOCK_MONOTONIC), zegar(CLOCK_PROCESS_CPUTIME_ID)}; }

inline chwila operator-(chwila a, chwila b) { return {a.sciana - b.sciana, a.procesor - b.procesor}; }

// Medians of each clock apart, in milliseconds.
inline chwila mediana_ms(const std::vector<chwila>& pomiary)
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

inline std::string plik_tymczasowy(const std::string& nazwa)
{
    return (std::filesystem::temp_directory_path() / ("melvan-klatki-" + std::to_string(::getpid()) + "-" + nazwa))
        .string();
}

inline std::string bok_do_tekstu(int bok) { return std::to_string(bok) + "²"; }

// A markdown table's header: its columns, then the line under them.
inline void naglowek_tabeli(std::initializer_list<const char*> kolumny)
{
    for (const char* k : kolumny)
        std::printf("| %s ", k);
    std::printf("|\n");
    for (std::size_t i = 0; i < kolumny.size(); ++i)
        std::printf("|---");
    std::printf("|\n");
}

// Runs this program with the arguments and returns what it wrote to its
// standard output; poczatek gets the moment just before the spawn. False
// when it could not be started or did not end well.
inline bool uruchom_siebie(const std::vector<std::string>& argumenty, std::string& wyjscie, double* poczatek = nullptr)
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

}  // namespace lawka_klatek
