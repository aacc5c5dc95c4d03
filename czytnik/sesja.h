#pragma once

// One raster reader process and its socket, as the viewer's side sees it
// (klient.cpp for the loads, strumien_klienta.cpp for a raster streamed):
// started, asked, waited for with the progress hook told, killed.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "klient.h"
#include "obiekty.h"
#include "protokol.h"

extern char** environ;

namespace czytnik::wewnetrzne {

// While the reader works, the progress hook is told at least this often.
inline constexpr int odstep_postepu_ms = 50;
// A reader killed is waited for this long; one the kernel still holds
// (a read of a hung device) is reaped later.
inline constexpr int czekanie_na_koniec_ms = 1000;
// After its socket closed, a reader has this long to end on its own
// before it is killed, so that its own end (a signal, a status) is told.
inline constexpr int czekanie_na_wlasny_koniec_ms = 200;
inline constexpr std::size_t najdluzszy_tekst = 4096;

inline std::string sciezka_programu;
inline stan_zamkniecia ostatnie;
inline zuzycie_czytnika zuzycie;
inline std::vector<pid_t> do_zebrania;

// The variables the reader keeps of the viewer's: the locale, the time
// zone, where GDAL and PROJ keep their data, and the sanitizers' settings.
// Every other (GDAL's and CPL's options, proxies, plugin and library paths)
// stays behind.
inline bool zmienna_przekazywana(std::string_view z)
{
    static constexpr std::string_view nazwy[] = {
        "LANG=",         "LANGUAGE=",      "TZ=",          "GDAL_DATA=", "PROJ_DATA=", "PROJ_LIB=",
        "ASAN_OPTIONS=", "UBSAN_OPTIONS=", "LSAN_OPTIONS="};
    if (z.substr(0, 3) == "LC_")
        return true;
    for (std::string_view n : nazwy)
        if (z.substr(0, n.size()) == n)
            return true;
    return false;
}

inline void zbierz_pozostale()
{
    std::erase_if(do_zebrania, [](pid_t p) { return ::waitpid(p, nullptr, WNOHANG) != 0; });
}

inline bool czekaj_na_pidfd(int pidfd, int ms)
{
    if (pidfd < 0)
        return false;
    pollfd p{pidfd, POLLIN, 0};
    int r;
    do
        r = ::poll(&p, 1, ms);
    while (r < 0 && errno == EINTR);
    return r > 0;
}

inline std::string opis_konca(int status)
{
    if (WIFSIGNALED(status)) {
        const char* nazwa = ::strsignal(WTERMSIG(status));
        return nazwa ? nazwa : "signal " + std::to_string(WTERMSIG(status));
    }
    if (WIFEXITED(status))
        return "exit status " + std::to_string(WEXITSTATUS(status));
    return "stopped";
}

[[noreturn]] inline void blad_czytnika(const std::string& nazwa, const std::string& przyczyna)
{
    obiekty::zglos_blad(obiekty::kod_awaria_czytnika, nazwa + " (" + przyczyna + ")");
}

[[noreturn]] inline void zla_odpowiedz(const std::string& nazwa)
{
    obiekty::zglos_blad(obiekty::kod_blad_odczytu, nazwa);
}

// Keeps the viewer's events running while it waits: a stopped load throws.
inline void postep_czeka()
{
    if (!obiekty::postep_trwa())
        throw obiekty::wczytywanie_przerwane();
}

// One reader process and its socket; killed with this object.
class sesja {
public:
    sesja()
    {
        zbierz_pozostale();
        int para[2];
        if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, para) != 0) {
            blad_uruchomienia_ = std::string("no socket for it: ") + std::strerror(errno);
            return;
        }
        gniazdo_ = para[0];
        posix_spawn_file_actions_t akcje;
        posix_spawn_file_actions_init(&akcje);
        posix_spawn_file_actions_adddup2(&akcje, para[1], deskryptor_czytnika);
        posix_spawn_file_actions_addopen(&akcje, 0, "/dev/null", O_RDONLY, 0);
        posix_spawnattr_t cechy;
        posix_spawnattr_init(&cechy);
        sigset_t zadne, domyslne;
        sigemptyset(&zadne);
        sigemptyset(&domyslne);
        sigaddset(&domyslne, SIGPIPE);
        sigaddset(&domyslne, SIGCHLD);
        posix_spawnattr_setsigmask(&cechy, &zadne);
        posix_spawnattr_setsigdefault(&cechy, &domyslne);
        posix_spawnattr_setflags(&cechy, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        std::vector<char*> srodowisko;
        for (char** z = environ; z && *z; ++z)
            if (zmienna_przekazywana(*z))
                srodowisko.push_back(*z);
        srodowisko.push_back(nullptr);
        const std::string rodzic = std::to_string(::getpid());
        char* argumenty[] = {const_cast<char*>(sciezka_programu.c_str()), const_cast<char*>(rodzic.c_str()), nullptr};
        const int wynik = ::posix_spawn(&pid_, sciezka_programu.c_str(), &akcje, &cechy, argumenty, srodowisko.data());
        posix_spawn_file_actions_destroy(&akcje);
        posix_spawnattr_destroy(&cechy);
        ::close(para[1]);
        if (wynik != 0) {
            pid_ = 0;
            ::close(gniazdo_);
            gniazdo_ = -1;
            blad_uruchomienia_ = "could not start " + sciezka_programu + ": " + std::strerror(wynik);
            return;
        }
        ::fcntl(gniazdo_, F_SETFL, ::fcntl(gniazdo_, F_GETFL) | O_NONBLOCK);
        pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    }

    ~sesja()
    {
        if (gniazdo_ >= 0)
            ::close(gniazdo_);
        if (pid_ > 0 && !zakonczony_) {
            ::kill(pid_, SIGKILL);
            // Without a pidfd (an old kernel) the wait is the plain one.
            const bool skonczyl = pidfd_ < 0 || czekaj_na_pidfd(pidfd_, czekanie_na_koniec_ms);
            if (!skonczyl || !zbierz(pidfd_ < 0 ? 0 : WNOHANG, nullptr))
                do_zebrania.push_back(pid_);
        }
        if (pidfd_ >= 0)
            ::close(pidfd_);
    }
    sesja(const sesja&) = delete;
    sesja& operator=(const sesja&) = delete;

    pid_t pid() const { return pid_; }

    void wyslij_zadanie(rodzaj r, const std::vector<std::string>& nazwy, const std::string& nazwa_bledu)
    {
        if (!blad_uruchomienia_.empty())
            blad_czytnika(nazwa_bledu, blad_uruchomienia_);
        // One name more than a map may have is enough for the reader to
        // refuse them.
        const std::size_t ile = std::min(nazwy.size(), obiekty::najwiecej_czesci + 1);
        for (const std::string& n : std::span(nazwy).first(ile)) {
            if (n.size() > najwiecej_bajtow)
                obiekty::zglos_blad(obiekty::kod_zla_nazwa, n);
            wyslij(wiadomosc(rodzaj::nazwa).dodaj_bajty(n.data(), n.size()), nazwa_bledu);
        }
        wyslij(wiadomosc(r).dodaj(static_cast<std::uint64_t>(obiekty::dostepna_pamiec_siatki())), nazwa_bledu);
    }

    // The next answer, the reader's progress told on the way; fd gets a
    // descriptor passed beside it. The reader's error is thrown as the
    // load's, a reader that ended as kod_awaria_czytnika.
    wiadomosc czekaj(const std::string& nazwa, int* fd = nullptr)
    {
        for (;;) {
            wiadomosc w;
            int przekazany = -1;
            const int r = odbierz(gniazdo_, w, &przekazany);
            if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                czekaj_na(POLLIN);
                continue;
            }
            if (r <= 0)
                koniec_czytnika(nazwa);
            switch (w.jaka()) {
            case rodzaj::witaj: {
                const auto s = w.wez<stan_zamkniecia>();
                const auto start = w.wez<double>();
                if (s)
                    ostatnie = *s;
                if (start && std::isfinite(*start))
                    start_ = *start;
                break;
            }
            case rodzaj::postep: {
                const auto u = w.wez<double>();
                if (u && *u >= 0.0 && *u <= 1.0)
                    obiekty::zglos_postep(*u);
                break;
            }
            case rodzaj::blad: {
                const auto kod = w.wez<std::int32_t>();
                const auto tekst = w.wez_tekst(najdluzszy_tekst);
                if (!kod || !tekst)
                    zla_odpowiedz(nazwa);
                if (obiekty::wczytywanie_zatrzymane())
                    throw obiekty::wczytywanie_przerwane();
                throw obiekty::blad_mapy(*kod, *tekst);
            }
            default:
                if (fd)
                    *fd = przekazany;
                else if (przekazany >= 0)
                    ::close(przekazany);
                return w;
            }
            if (przekazany >= 0)
                ::close(przekazany);
        }
    }

    // A streamed raster's: the next message if one is there (1), none yet
    // (0); the reader's end is thrown as koniec_czytnika does.
    int odbierz_teraz(wiadomosc& w, const std::string& nazwa)
    {
        int przekazany = -1;
        const int r = odbierz(gniazdo_, w, &przekazany);
        if (przekazany >= 0)
            ::close(przekazany);
        if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return 0;
        if (r <= 0)
            koniec_czytnika(nazwa);
        return 1;
    }

    // Sends w unless the socket is full (false).
    bool wyslij_teraz(const wiadomosc& w, const std::string& nazwa)
    {
        if (czytnik::wyslij(gniazdo_, w))
            return true;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            koniec_czytnika(nazwa);
        return false;
    }

private:
    void wyslij(const wiadomosc& w, const std::string& nazwa)
    {
        while (!czytnik::wyslij(gniazdo_, w)) {
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                koniec_czytnika(nazwa);
            czekaj_na(POLLOUT);
        }
    }

    void czekaj_na(short zdarzenie)
    {
        pollfd p{gniazdo_, zdarzenie, 0};
        const int r = ::poll(&p, 1, odstep_postepu_ms);
        if (r == 0 || (r < 0 && errno == EINTR))
            postep_czeka();
    }

    // The socket closed or failed: the reader's end is the load's error.
    [[noreturn]] void koniec_czytnika(const std::string& nazwa)
    {
        czekaj_na_pidfd(pidfd_, czekanie_na_wlasny_koniec_ms);
        int status = 0;
        std::string przyczyna = "it stopped answering";
        if (zbierz(WNOHANG, &status)) {
            zakonczony_ = true;
            przyczyna = opis_konca(status);
        }
        blad_czytnika(nazwa, przyczyna);
    }

    // Reaps the reader, noting what it used; false where it has not ended.
    bool zbierz(int flagi, int* status)
    {
        rusage u{};
        int st = 0;
        if (::wait4(pid_, &st, flagi, &u) != pid_)
            return false;
        const auto sekundy = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
        zuzycie = {sekundy(u.ru_utime) + sekundy(u.ru_stime), start_, static_cast<std::size_t>(u.ru_maxrss) * 1024};
        if (status)
            *status = st;
        return true;
    }

    pid_t pid_ = 0;
    double start_ = 0.0;
    int gniazdo_ = -1;
    int pidfd_ = -1;
    bool zakonczony_ = false;
    std::string blad_uruchomienia_;
};

}  // namespace czytnik::wewnetrzne
