// The viewer's side of the raster reader: the reader's process, the
// requests, and the answers checked and taken into the model.

#include "klient.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <span>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "obiekty.h"
#include "protokol.h"

extern char** environ;

namespace czytnik {

namespace {

// While the reader works, the progress hook is told at least this often.
constexpr int odstep_postepu_ms = 50;
// A reader killed is waited for this long; one the kernel still holds
// (a read of a hung device) is reaped later.
constexpr int czekanie_na_koniec_ms = 1000;
// After its socket closed, a reader has this long to end on its own
// before it is killed, so that its own end (a signal, a status) is told.
constexpr int czekanie_na_wlasny_koniec_ms = 200;
constexpr std::size_t najdluzszy_tekst = 4096;

std::string sciezka_programu;
stan_zamkniecia ostatnie;
zuzycie_czytnika zuzycie;
std::vector<pid_t> do_zebrania;

// The variables the reader keeps of the viewer's: the locale, the time
// zone, where GDAL and PROJ keep their data, and the sanitizers' settings.
// Every other (GDAL's and CPL's options, proxies, plugin and library paths)
// stays behind.
bool zmienna_przekazywana(std::string_view z)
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

void zbierz_pozostale()
{
    std::erase_if(do_zebrania, [](pid_t p) { return ::waitpid(p, nullptr, WNOHANG) != 0; });
}

bool czekaj_na_pidfd(int pidfd, int ms)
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

std::string opis_konca(int status)
{
    if (WIFSIGNALED(status)) {
        const char* nazwa = ::strsignal(WTERMSIG(status));
        return nazwa ? nazwa : "signal " + std::to_string(WTERMSIG(status));
    }
    if (WIFEXITED(status))
        return "exit status " + std::to_string(WEXITSTATUS(status));
    return "stopped";
}

[[noreturn]] void blad_czytnika(const std::string& nazwa, const std::string& przyczyna)
{
    obiekty::zglos_blad(obiekty::kod_awaria_czytnika, nazwa + " (" + przyczyna + ")");
}

[[noreturn]] void zla_odpowiedz(const std::string& nazwa) { obiekty::zglos_blad(obiekty::kod_blad_odczytu, nazwa); }

// Keeps the viewer's events running while it waits: a stopped load throws.
void postep_czeka()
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

std::unique_ptr<sesja> zapasowa;
std::unique_ptr<sesja> biezaca;

// The load's reader: the one already asked of this load, else the one
// started ahead, else a new one.
sesja& sesja_ladunku()
{
    if (!biezaca)
        biezaca = zapasowa ? std::move(zapasowa) : std::make_unique<sesja>();
    return *biezaca;
}

void zakoncz() { biezaca.reset(); }

bool rozpoznaj(const std::string& nazwa)
{
    zakoncz();
    sesja& s = sesja_ladunku();
    s.wyslij_zadanie(rodzaj::rozpoznaj, {nazwa}, nazwa);
    wiadomosc w = s.czekaj(nazwa);
    const auto tak = w.wez<bool>();
    if (w.jaka() != rodzaj::odpowiedz || !tak)
        zla_odpowiedz(nazwa);
    return *tak;
}

// Takes the grid's memfd and the mask's words that follow the raster's
// message, checked against what the message says and the viewer's budget.
obiekty::mapa_rastra przyjmij_raster(sesja& s, wiadomosc& w, int fd, const std::string& nazwa, bool& strumien)
{
    struct zamykacz {
        int fd;
        ~zamykacz()
        {
            if (fd >= 0)
                ::close(fd);
        }
    } const zamknij{fd};
    obiekty::mapa_rastra mapa;
    const auto wiersze = w.wez<std::int32_t>(), kolumny = w.wez<std::int32_t>();
    const auto skala = w.wez<double>(), odniesienie = w.wez<double>(), skala_widoku = w.wez<double>();
    const auto proporcja = w.wez<double>();
    const auto pasma = w.wez<obiekty::pasma_wysokosci>();
    const auto k = w.wez<std::uint64_t>(), r = w.wez<std::uint64_t>();
    const auto mk = w.wez<std::uint64_t>(), mr = w.wez<std::uint64_t>();
    const auto informacja = w.wez_tekst(najdluzszy_tekst);
    // A streamed raster's coarse step and block side, after everything else.
    const auto krok = w.wez<std::int32_t>(), bok = w.wez<std::int32_t>();
    strumien = krok.has_value();
    if ((krok && (!bok || *krok < 2 || *krok > 256 || (*krok & (*krok - 1)) != 0 || *bok < 16 || *bok > 4096)))
        zla_odpowiedz(nazwa);
    if (fd < 0 || !wiersze || !kolumny || !skala || !odniesienie || !skala_widoku || !proporcja || !pasma || !k || !r ||
        !mk || !mr || !informacja || *wiersze < 1 || *kolumny < 1 || !std::isfinite(*skala) || *skala == 0.0 ||
        !std::isfinite(*odniesienie) || !std::isfinite(*skala_widoku) || *skala_widoku <= 0.0 ||
        !std::isfinite(*proporcja) || *proporcja <= 0.0)
        zla_odpowiedz(nazwa);
    // The grid's size and the budget, as for any new grid; a streamed
    // raster's is its coarse grid's, every krok-th point.
    const auto zgrubnie = [&](std::int32_t n) { return strumien ? (n + *krok - 1) / *krok : n; };
    const auto [k1, w1] = obiekty::wymiary_siatki(zgrubnie(*kolumny), zgrubnie(*wiersze));
    if (*k != k1 || *r != w1 || !((*mk == 0 && *mr == 0) || (*mk == k1 && *mr == w1)))
        zla_odpowiedz(nazwa);
    try {
        obiekty::przydziel_albo_zglos([&, k1 = k1, w1 = w1] {
            mapa.wysokosci.przyjmij_wspolna(fd, k1, w1);
            if (*mk)
                mapa.brak_danych.zmien_wymiary(k1, w1);
        });
    } catch (const std::invalid_argument&) {
        zla_odpowiedz(nazwa);
    }
    auto* slowa = reinterpret_cast<unsigned char*>(mapa.brak_danych.slowa());
    const std::size_t bajtow = mapa.brak_danych.liczba_slow() * sizeof(std::uint64_t);
    for (std::size_t i = 0; i < bajtow;) {
        wiadomosc m = s.czekaj(nazwa);
        std::size_t n = 0;
        const unsigned char* p = m.reszta(n);
        if (m.jaka() != rodzaj::maska || n == 0 || n > bajtow - i)
            zla_odpowiedz(nazwa);
        std::memcpy(slowa + i, p, n);
        i += n;
    }
    mapa.wiersze = *wiersze;
    mapa.kolumny = *kolumny;
    mapa.skala = *skala;
    mapa.ulozenie.poziom_odniesienia = *odniesienie;
    mapa.ulozenie.skala_widoku = *skala_widoku;
    mapa.ulozenie.proporcja_komorek = *proporcja;
    mapa.pasma = *pasma;
    mapa.informacja = *informacja;
    if (strumien) {
        // The coarse grid goes once spread over the whole one.
        obiekty::siatka_wysokosci zgrubna = std::move(mapa.wysokosci);
        obiekty::maska_brakow braki = std::move(mapa.brak_danych);
        obiekty::rozciagnij_zgrubna(mapa, zgrubna, braki, *krok, *bok);
    }
    return mapa;
}

// The reader of the raster streamed, from its first picture on; its
// blocks asked for and not yet whole, each with the rows it has.
constexpr std::size_t najwiecej_w_drodze = 8;
// What one frame takes at most, so that no frame waits for the socket.
constexpr int najwiecej_pakietow_na_klatke = 256;
struct strumien_czytnika {
    std::unique_ptr<sesja> s;
    std::string nazwa;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> w_drodze;  // block, rows come
};
strumien_czytnika strumien;

void zakoncz_strumien()
{
    strumien = {};
    obiekty::doczytywanie = {};
    // What was asked for will not come: asked for again by the next stream
    // of the map, if any.
    for (obiekty::stan_bloku& st : obiekty::model.mapa.bloki.stan)
        if (st == obiekty::stan_bloku::zadany)
            st = obiekty::stan_bloku::zgrubny;
}

[[noreturn]] void zla_odpowiedz_strumienia()
{
    const std::string nazwa = strumien.nazwa;
    zakoncz_strumien();
    zla_odpowiedz(nazwa);
}

bool zadaj_blok(std::uint32_t nr)
{
    if (!strumien.s || strumien.w_drodze.size() >= najwiecej_w_drodze)
        return false;
    try {
        if (!strumien.s->wyslij_teraz(wiadomosc(rodzaj::blok).dodaj(nr), strumien.nazwa))
            return false;
    } catch (...) {
        zakoncz_strumien();
        throw;
    }
    strumien.w_drodze.emplace_back(nr, 0);
    return true;
}

// Rows of a block into the model's grid, checked against what was asked for.
void przyjmij_komorki(wiadomosc& w)
{
    const obiekty::bloki_mapy& b = obiekty::model.mapa.bloki;
    const auto nr = w.wez<std::uint32_t>(), r0 = w.wez<std::uint32_t>(), n = w.wez<std::uint32_t>();
    auto gdzie = std::find_if(strumien.w_drodze.begin(), strumien.w_drodze.end(),
                              [&](const auto& p) { return nr && p.first == *nr; });
    if (!b.strumien() || !nr || !r0 || !n || gdzie == strumien.w_drodze.end() || *r0 != gdzie->second || *n == 0)
        zla_odpowiedz_strumienia();
    const std::size_t B = static_cast<std::size_t>(b.bok);
    const std::size_t x0 = *nr % static_cast<std::size_t>(b.kolumn) * B;
    const std::size_t y0 = *nr / static_cast<std::size_t>(b.kolumn) * B;
    obiekty::siatka_wysokosci& siatka = obiekty::wysokosci;
    const std::size_t szer = std::min(B, siatka.size() - 1 - x0), wys = std::min(B, siatka.liczba_wierszy() - 1 - y0);
    std::size_t bajtow = 0;
    const unsigned char* p = w.reszta(bajtow);
    if (*n > wys - *r0 || bajtow != static_cast<std::size_t>(*n) * szer * (sizeof(std::int32_t) + 1))
        zla_odpowiedz_strumienia();
    const unsigned char* braki = p + static_cast<std::size_t>(*n) * szer * sizeof(std::int32_t);
    bool jest_brak = false;
    for (std::size_t i = 0; i < static_cast<std::size_t>(*n) * szer; ++i)
        jest_brak |= braki[i] != 0;
    obiekty::maska_brakow& maska = obiekty::brak_danych;
    if (jest_brak && maska.empty())
        obiekty::przydziel_albo_zglos([&] { maska.zmien_wymiary(siatka.size(), siatka.liczba_wierszy()); });
    for (std::size_t r = 0; r < *n; ++r) {
        const std::size_t wiersz = y0 + *r0 + r + 1;
        std::memcpy(siatka.wiersz(wiersz) + x0 + 1, p + r * szer * sizeof(std::int32_t), szer * sizeof(std::int32_t));
        if (!maska.empty())
            for (std::size_t c = 0; c < szer; ++c)
                maska.ustaw(x0 + 1 + c, wiersz, braki[r * szer + c] != 0);
    }
    gdzie->second += *n;
    if (gdzie->second == wys) {
        strumien.w_drodze.erase(gdzie);
        obiekty::blok_wczytany(*nr);
    }
}

void odbierz_bloki()
{
    for (int i = 0; i < najwiecej_pakietow_na_klatke && strumien.s; ++i) {
        wiadomosc w;
        try {
            if (strumien.s->odbierz_teraz(w, strumien.nazwa) == 0)
                return;
        } catch (...) {
            zakoncz_strumien();
            throw;
        }
        switch (w.jaka()) {
        case rodzaj::postep: break;
        case rodzaj::komorki: przyjmij_komorki(w); break;
        case rodzaj::blad: {
            const auto kod = w.wez<std::int32_t>();
            const auto tekst = w.wez_tekst(najdluzszy_tekst);
            if (!kod || !tekst)
                zla_odpowiedz_strumienia();
            zakoncz_strumien();
            throw obiekty::blad_mapy(*kod, *tekst);
        }
        default: zla_odpowiedz_strumienia();
        }
    }
}

void zacznij_strumien(std::unique_ptr<sesja> s, const std::string& nazwa)
{
    strumien = {std::move(s), nazwa, {}};
    obiekty::doczytywanie = {&zadaj_blok, &odbierz_bloki, &zakoncz_strumien};
}

void wczytaj_kilka(const std::vector<std::string>& nazwy)
{
    if (nazwy.empty())
        obiekty::zglos_blad(obiekty::kod_zla_nazwa);
    const std::string& nazwa = nazwy.front();
    sesja& s = sesja_ladunku();
    s.wyslij_zadanie(rodzaj::wczytaj, nazwy, nazwa);
    int fd = -1;
    wiadomosc w = s.czekaj(nazwa, &fd);
    if (w.jaka() != rodzaj::raster) {
        if (fd >= 0)
            ::close(fd);
        zla_odpowiedz(nazwa);
    }
    bool strumien = false;
    obiekty::mapa_rastra mapa = przyjmij_raster(s, w, fd, nazwa, strumien);
    if (strumien)
        zacznij_strumien(std::move(biezaca), nazwa);
    zakoncz();
    obiekty::ustaw_raster(mapa);
}

void wczytaj(const std::string& nazwa) { wczytaj_kilka({nazwa}); }

// A packed text map's bytes as the reader sends them.
class zrodlo_czytnika : public obiekty::zrodlo_bajtow {
public:
    zrodlo_czytnika(std::size_t rozmiar, std::string nazwa) : rozmiar_(rozmiar), nazwa_(std::move(nazwa)) {}
    ~zrodlo_czytnika() override { zakoncz(); }

    std::size_t czytaj(unsigned char* bufor, std::size_t n) override
    {
        while (zostalo_ == 0 && !koniec_) {
            if (!biezaca)
                zla_odpowiedz(nazwa_);
            porcja_ = biezaca->czekaj(nazwa_);
            if (porcja_.jaka() == rodzaj::koniec) {
                koniec_ = true;
                break;
            }
            const auto u = porcja_.wez<double>();
            if (porcja_.jaka() != rodzaj::bajty || !u)
                zla_odpowiedz(nazwa_);
            ulamek_ = std::isfinite(*u) ? std::clamp(*u, 0.0, 1.0) : 0.0;
            dane_ = porcja_.reszta(zostalo_);
        }
        const std::size_t ile = std::min(n, zostalo_);
        std::memcpy(bufor, dane_, ile);
        dane_ += ile;
        zostalo_ -= ile;
        return ile;
    }
    std::size_t rozmiar() const override { return rozmiar_; }
    double ulamek(std::size_t przeczytane) const override
    {
        return rozmiar_ ? obiekty::zrodlo_bajtow::ulamek(przeczytane) : ulamek_;
    }

private:
    std::size_t rozmiar_;
    std::string nazwa_;
    wiadomosc porcja_;
    const unsigned char* dane_ = nullptr;
    std::size_t zostalo_ = 0;
    double ulamek_ = 0.0;
    bool koniec_ = false;
};

std::unique_ptr<obiekty::zrodlo_bajtow> otworz_spakowana(const std::string& nazwa)
{
    sesja& s = sesja_ladunku();
    s.wyslij_zadanie(rodzaj::spakowana, {nazwa}, nazwa);
    wiadomosc w = s.czekaj(nazwa);
    if (w.jaka() == rodzaj::odpowiedz) {
        zakoncz();
        return nullptr;
    }
    const auto rozmiar = w.wez<std::uint64_t>();
    if (w.jaka() != rodzaj::tekst || !rozmiar)
        zla_odpowiedz(nazwa);
    return std::make_unique<zrodlo_czytnika>(static_cast<std::size_t>(*rozmiar), nazwa);
}

}  // namespace

std::string program_czytnika(const std::string& wlasny)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(wlasny).parent_path();
    // Installed: where the build put helper programs, relative to the
    // program's own folder; in a build tree: the reader's target folder.
    for (const fs::path& p :
         {folder / MELVAN_CZYTNIK_OBOK / "melvan3d-czytnik", folder / "../czytnik/melvan3d-czytnik"}) {
        std::error_code blad;
        if (fs::is_regular_file(p, blad))
            return p.lexically_normal().string();
    }
    return (folder / MELVAN_CZYTNIK_OBOK / "melvan3d-czytnik").lexically_normal().string();
}

void zarejestruj_czytnik(std::string program)
{
    if (program.empty()) {
        std::error_code blad;
        program = program_czytnika(std::filesystem::read_symlink("/proc/self/exe", blad).string());
    }
    sciezka_programu = std::move(program);
    obiekty::inne_mapy.rozpoznaj = &rozpoznaj;
    obiekty::inne_mapy.wczytaj = &wczytaj;
    obiekty::inne_mapy.wczytaj_kilka = &wczytaj_kilka;
    obiekty::inne_mapy.otworz_spakowana = &otworz_spakowana;
    obiekty::inne_mapy.zakoncz = &zakoncz;
}

void przygotuj_czytnik()
{
    if (!zapasowa && !biezaca)
        zapasowa = std::make_unique<sesja>();
}

stan_zamkniecia zamkniecie_ostatniego() { return ostatnie; }

zuzycie_czytnika zuzycie_ostatniego() { return zuzycie; }

pid_t proces_czytnika() { return biezaca ? biezaca->pid() : strumien.s ? strumien.s->pid() : 0; }

}  // namespace czytnik
