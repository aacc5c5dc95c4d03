// The map loader.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "bledy.h"
#include "budzet_pamieci.h"
#include "bufory_terenu.h"
#include "czytnik_tekstu.h"
#include "obiekty.h"
#include "postep.h"

namespace obiekty {

namespace {

constexpr std::size_t najdluzsza_nazwa = 259;

std::size_t liczba_znakow(const std::string& s)
{
    std::size_t n = 0;
    for (const char z : s)
        if ((static_cast<unsigned char>(z) & 0xC0) != 0x80)
            ++n;
    return n;
}

// Whether the folder the name is in is one (after links); a bare name's is
// the current one. A folder that cannot be looked at counts as none.
bool folder_istnieje(const std::string& nazwa)
{
    const std::filesystem::path folder = std::filesystem::path(nazwa).parent_path();
    std::error_code blad;
    return folder.empty() || std::filesystem::is_directory(folder, blad);
}

// The open map file, closed however the load ends. Only a regular file
// (after links) is kept open: a directory, device or pipe is no map, and
// reading one could block or never end.
class plik {
public:
    explicit plik(const std::string& nazwa) : nazwa_(nazwa)
    {
        // Non-blocking, so that a FIFO given as a map cannot hang the program
        // before it is refused below.
        fd_ = ::open(nazwa.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd_ < 0) {
            const int numer = errno;
            if (numer == ENOENT && !folder_istnieje(nazwa))
                zglos_blad(kod_zla_nazwa, nazwa);
            zglos_blad_systemu(numer, nazwa);
        }
        struct stat st {};
        if (::fstat(fd_, &st) != 0) {
            const int numer = errno;
            zamknij_po_cichu();
            zglos_blad_systemu(numer, nazwa);
        }
        if (!S_ISREG(st.st_mode)) {
            zamknij_po_cichu();
            zglos_blad(kod_brak_dostepu);
        }
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
        rozmiar_ = static_cast<std::size_t>(st.st_size);
    }
    ~plik() { zamknij_po_cichu(); }
    plik(const plik&) = delete;
    plik& operator=(const plik&) = delete;

    std::size_t czytaj(unsigned char* bufor, std::size_t n)
    {
        for (;;) {
            const ssize_t przeczytane = ::read(fd_, bufor, n);
            if (przeczytane >= 0)
                return static_cast<std::size_t>(przeczytane);
            if (errno != EINTR)
                zglos_blad_systemu(errno, nazwa_);
        }
    }
    std::size_t rozmiar() const { return rozmiar_; }

    // The regular close, whose failure is reported.
    void zamknij()
    {
        const int fd = std::exchange(fd_, -1);
        if (::close(fd) != 0 && errno != EINTR)
            zglos_blad_systemu(errno, nazwa_);
    }

    // Used where the file is handed on, or another error is on its way.
    void zamknij_po_cichu()
    {
        if (fd_ >= 0)
            ::close(std::exchange(fd_, -1));
    }

private:
    std::string nazwa_;
    int fd_ = -1;
    std::size_t rozmiar_ = 0;
};

// The open file as the text reader's source. Kept apart from plik, which
// has no virtual table while it opens: the sanitizers check one by reading
// memory through a pipe, which a process out of descriptors cannot make.
class zrodlo_pliku : public zrodlo_bajtow {
public:
    explicit zrodlo_pliku(plik& p) : plik_(p) {}
    std::size_t czytaj(unsigned char* bufor, std::size_t n) override { return plik_.czytaj(bufor, n); }
    std::size_t rozmiar() const override { return plik_.rozmiar(); }

private:
    plik& plik_;
};

bool nazwa_mapy_ckrv(const std::string& nazwa)
{
    static constexpr char rozszerzenie[] = ".ckrv";
    constexpr std::size_t n = sizeof rozszerzenie - 1;
    if (nazwa.size() < n)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(nazwa[nazwa.size() - n + i])) != rozszerzenie[i])
            return false;
    return true;
}

// m's grid re-dimensioned to its header.
void zmien_wymiary_siatki(mapa_terenu& m)
{
    const auto [k1, w1] = wymiary_siatki(m.kolumny, m.wiersze);
    przydziel_albo_zglos([&, k1 = k1, w1 = w1] { m.wysokosci.zmien_wymiary(k1, w1); });
    // A mask of other dimensions is no mask of this grid.
    if (!m.brak_danych.empty() && (m.brak_danych.size() != k1 || m.brak_danych.liczba_wierszy() != w1))
        m.brak_danych.zwolnij();
}

// After the header's dimensions changed but the grid could not follow, the
// grid is made to match them; should that be impossible, the dimensions the
// grid still has are put back. Either way the drawing sees a grid that
// matches wiersze and kolumny.
void dopasuj_po_bledzie(mapa_terenu& m, std::int32_t stare_wiersze, std::int32_t stare_kolumny)
{
    try {
        zmien_wymiary_siatki(m);
    } catch (const blad_mapy&) {
        m.wiersze = stare_wiersze;
        m.kolumny = stare_kolumny;
    }
}

// The model's map taken out of it for a text load to read into, and put
// back, as far as it was read, however the load ends: what a load that
// fails leaves is what it read, over the map before it, and the cells the
// old and the new dimensions share keep their values, copied at most once.
class mapa_w_budowie {
public:
    mapa_w_budowie() : mapa(std::move(model.mapa)) { czytana_mapa = &mapa; }
    ~mapa_w_budowie()
    {
        czytana_mapa = nullptr;
        model.mapa = std::move(mapa);
    }
    mapa_w_budowie(const mapa_w_budowie&) = delete;
    mapa_w_budowie& operator=(const mapa_w_budowie&) = delete;

    mapa_terenu mapa;
};

// The text map format into m.
void czytaj_tekst(czytnik_tekstu& czytnik, mapa_terenu& m)
{
    // A text map is drawn as its file has it, whatever a raster before it
    // was drawn with.
    m.ulozenie = {};
    m.bloki = {};

    const std::int32_t stare_wiersze = m.wiersze;
    const std::int32_t stare_kolumny = m.kolumny;
    // Header values are assigned before their test: a bad one has already
    // replaced the old value when the error is raised.
    const auto naglowek = [&](auto& pole, auto czytaj) {
        if (!(czytnik.*czytaj)(pole))
            zglos_blad(kod_zla_liczba);
    };
    try {
        naglowek(m.wiersze, &czytnik_tekstu::czytaj_calkowita);
        naglowek(m.kolumny, &czytnik_tekstu::czytaj_calkowita);
        naglowek(m.skala, &czytnik_tekstu::czytaj_rzeczywista);
        zmien_wymiary_siatki(m);
    } catch (...) {
        // A load stopped in the header too.
        dopasuj_po_bledzie(m, stare_wiersze, stare_kolumny);
        throw;
    }
    // The cells are the text map's from here on, and a text map has a
    // height at every point.
    m.brak_danych.zwolnij();

    // Each band bound replaces the map's as it is read, a bad one too.
    for (std::int32_t* granica : m.pasma.granice())
        if (!czytnik.czytaj_calkowita(*granica))
            zglos_blad(kod_zla_liczba);

    // Heights row by row. Values beyond the grid (more than R x C, or any
    // when R or C is 0 or -1) are still read and checked, but not stored.
    siatka_wysokosci& siatka = m.wysokosci;
    const std::int64_t C = m.kolumny;
    const std::int64_t R = m.wiersze;
    std::int64_t c = 1;
    std::int64_t r = 1;
    std::int32_t* wiersz = R >= 1 ? siatka.wiersz(1) : nullptr;
    // The cursor n cells on; past the last column it starts the next row.
    const auto dalej = [&](std::int64_t n) {
        c += n;
        if (c == C + 1) {
            c = 1;
            ++r;
            wiersz = r <= R ? siatka.wiersz(static_cast<std::size_t>(r)) : nullptr;
        }
    };
    do {
        if (wiersz && c <= C) {
            // The rest of the row at once, where its lines are the common kind.
            const auto n = static_cast<std::int64_t>(
                czytnik.czytaj_krotkie_linie(wiersz + c, static_cast<std::size_t>(C - c + 1)));
            if (n > 0) {
                dalej(n);
                continue;
            }
        }
        std::int32_t h;
        if (!czytnik.czytaj_calkowita(h))
            zglos_blad(kod_zla_liczba);
        if (wiersz && c <= C)
            wiersz[c] = h;
        dalej(1);
    } while (!czytnik.koniec());
}

// Runs a reader that replaces the map. What the drawing built from the map
// goes first, leaving the budget to the new grid; once it is in, the grid
// counts a change, whoever wrote its cells.
template <typename Wczytaj>
void zastap_mape(Wczytaj&& wczytaj)
{
    // A raster still streaming stops at once: nothing more of it is read,
    // and what it has read stays drawn should the load fail.
    if (doczytywanie.zakoncz)
        doczytywanie.zakoncz();
    zwolnij_bufory();
    wczytaj();
    wysokosci.zmieniono();
}

// The text map format, from any source of its bytes.
void wczytaj_tekst(zrodlo_bajtow& zrodlo)
{
    czytnik_tekstu czytnik(zrodlo);
    // Its cells change from here on, whether the load ends well or not: the
    // map put back counts a change.
    zastap_mape([&] {
        mapa_w_budowie nowa;
        czytaj_tekst(czytnik, nowa.mapa);
    });
}

// trwa_wczytywanie set for as long as a load runs, however it ends. The
// memory budget is read anew as a load starts: what the process took since
// it was last read must not let through a grid the kernel would kill for.
class wczytywanie {
public:
    wczytywanie() : przed_(std::exchange(trwa_wczytywanie, true))
    {
        odswiez_budzet_pamieci();
        if (!przed_)
            zacznij_postep();
    }
    ~wczytywanie()
    {
        trwa_wczytywanie = przed_;
        if (!przed_) {
            zacznij_postep();
            if (inne_mapy.zakoncz)
                inne_mapy.zakoncz();
        }
    }
    wczytywanie(const wczytywanie&) = delete;
    wczytywanie& operator=(const wczytywanie&) = delete;

private:
    bool przed_;
};

bool nazwa_mapy_poprawna(const std::string& nazwa)
{
    // GDAL's virtual file names would reach archives, pipes and the network
    // by a typed name; the program builds such names itself, from real files.
    return !nazwa.empty() && nazwa.find('\0') == std::string::npos && nazwa.compare(0, 4, "/vsi") != 0;
}

}  // namespace

void wczytaj_mape(const std::string& nazwa)
{
    const wczytywanie trwa;
    if (!nazwa_mapy_poprawna(nazwa))
        zglos_blad(kod_zla_nazwa, nazwa);
    const bool za_dluga = liczba_znakow(nazwa) > najdluzsza_nazwa;
    const bool ckrv = nazwa_mapy_ckrv(nazwa);
    // The text loader's limit on names; a raster a reader recognises may
    // have a longer one, as the system allows.
    if (za_dluga && (ckrv || !inne_mapy.rozpoznaj))
        zglos_blad(kod_zla_nazwa, nazwa);
    std::optional<plik> p;
    try {
        p.emplace(nazwa);
    } catch (const blad_mapy&) {
        if (za_dluga)
            zglos_blad(kod_zla_nazwa, nazwa);
        throw;
    }
    if (!ckrv && inne_mapy.rozpoznaj && inne_mapy.wczytaj && inne_mapy.rozpoznaj(nazwa)) {
        p->zamknij_po_cichu();
        zastap_mape([&] { inne_mapy.wczytaj(nazwa); });
        return;
    }
    if (za_dluga)
        zglos_blad(kod_zla_nazwa, nazwa);
    if (!ckrv && inne_mapy.otworz_spakowana) {
        if (std::unique_ptr<zrodlo_bajtow> spakowana = inne_mapy.otworz_spakowana(nazwa)) {
            p->zamknij_po_cichu();
            wczytaj_tekst(*spakowana);
            return;
        }
    }
    zrodlo_pliku zrodlo(*p);
    wczytaj_tekst(zrodlo);
    p->zamknij();
}

void wczytaj_mapy(const std::vector<std::string>& nazwy)
{
    if (nazwy.size() == 1)
        return wczytaj_mape(nazwy.front());
    const wczytywanie trwa;
    if (nazwy.empty())
        zglos_blad(kod_zla_nazwa);
    for (const std::string& nazwa : nazwy)
        if (!nazwa_mapy_poprawna(nazwa))
            zglos_blad(kod_zla_nazwa, nazwa);
    // Tiles are rasters; text maps do not join.
    if (!inne_mapy.wczytaj_kilka)
        zglos_blad(kod_nieobslugiwany_format, nazwy.front());
    // Each must be a real, regular file: the loader's errors for those that
    // are not, with the file named where the text names none, since there
    // are several it could be.
    for (const std::string& nazwa : nazwy) {
        try {
            plik{nazwa}.zamknij_po_cichu();
        } catch (const blad_mapy& blad) {
            if (tekst_nazywa_plik(blad.kod()))
                throw;
            throw blad_mapy(blad.kod(), blad.what() + (" - " + nazwa));
        }
    }
    zastap_mape([&] { inne_mapy.wczytaj_kilka(nazwy); });
}

}  // namespace obiekty
