// The raster reader: a process of its own, started by the viewer for a load,
// in which GDAL and every library under it read the user's files. It is
// confined before it reads anything, so that a file may hang, crash or
// bloat it, never the viewer, and it can write nothing and reach nothing.
//
//   melvan3d-czytnik VIEWER_PID     its socket to the viewer is descriptor 3

#include <signal.h>
#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>

#include <cpl_conv.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "archiwa.h"
#include "budzet_pamieci.h"
#include "import_rastra.h"
#include "obiekty.h"
#include "otwarcia.h"
#include "otwarcie_rastra.h"
#include "protokol.h"
#include "straz_plikow.h"
#include "strumien_rastra.h"
#include "zamkniecie.h"

namespace {

using namespace czytnik;

constexpr int gniazdo = deskryptor_czytnika;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool pod_sanitizerem = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool pod_sanitizerem = true;
#else
constexpr bool pod_sanitizerem = false;
#endif
#else
constexpr bool pod_sanitizerem = false;
#endif

// Room beside the grid for GDAL's cache, its decoders' buffers and its
// threads' stacks.
constexpr std::size_t zapas_czytnika = std::size_t{1} << 30;
constexpr std::size_t pamiec_podrecznej_mb = 256;
constexpr std::size_t najwiecej_plikow = 1024;

[[noreturn]] void koniec(int kod) { std::_Exit(kod); }

// Seconds of CPU the process has used, every thread.
double procesor_teraz()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void wyslij_lub_zakoncz(const wiadomosc& w, int fd = -1)
{
    // The viewer gone or killing this process: nothing left to answer.
    if (!wyslij(gniazdo, w, fd))
        koniec(0);
}

std::size_t zajete_adresy()
{
    std::ifstream status("/proc/self/status");
    std::string slowo;
    while (status >> slowo)
        if (slowo == "VmSize:") {
            std::size_t kb = 0;
            status >> kb;
            return kb * 1024;
        }
    return 0;
}

// The grid's budget the viewer sends, as this process can hold it; the
// address space bounded to it, GDAL's needs beside it counted.
void ustaw_pamiec(std::size_t budzet_widoku)
{
    obiekty::limit_pamieci_mapy = 0;
    obiekty::odswiez_budzet_pamieci();
    const std::size_t wlasny = obiekty::budzet_pamieci_mapy();
    // 0 would be "no fixed limit": the least the limit can be is a byte.
    obiekty::limit_pamieci_mapy = std::max<std::size_t>(1, std::min(budzet_widoku, wlasny));
    const std::size_t granica = zajete_adresy() + std::min(budzet_widoku, wlasny) + zapas_czytnika;
    // The sanitizers' shadow and allocator map far past any such bound.
    ustaw_granice({pod_sanitizerem ? 0 : granica, pod_sanitizerem ? 0 : granica, najwiecej_plikow});
}

void wyslij_postep(double ulamek) { wyslij_lub_zakoncz(wiadomosc(rodzaj::postep).dodaj(ulamek)); }

// The raster being streamed, once its first picture is sent.
std::unique_ptr<import_rastra::strumien_rastra> strumien;

void wyslij_raster(obiekty::mapa_rastra& mapa, const import_rastra::strumien_rastra* s)
{
    wiadomosc w(rodzaj::raster);
    w.dodaj(mapa.wiersze).dodaj(mapa.kolumny).dodaj(mapa.skala).dodaj(mapa.ulozenie.poziom_odniesienia);
    w.dodaj(mapa.ulozenie.skala_widoku).dodaj(mapa.ulozenie.proporcja_komorek).dodaj(mapa.pasma);
    w.dodaj(static_cast<std::uint64_t>(mapa.wysokosci.size()))
        .dodaj(static_cast<std::uint64_t>(mapa.wysokosci.liczba_wierszy()));
    w.dodaj(static_cast<std::uint64_t>(mapa.brak_danych.size()))
        .dodaj(static_cast<std::uint64_t>(mapa.brak_danych.liczba_wierszy()));
    w.dodaj_tekst(mapa.informacja);
    if (s)
        w.dodaj(static_cast<std::int32_t>(s->plan().krok_zgrubny))
            .dodaj(static_cast<std::int32_t>(s->plan().bok_bloku))
            .dodaj(static_cast<std::int32_t>(s->plan().krok_mapy))
            .dodaj(static_cast<std::uint32_t>(s->kolumn_rastra()))
            .dodaj(static_cast<std::uint32_t>(s->wierszy_rastra()));
    const int fd = mapa.wysokosci.oddaj_wspolna();
    if (fd < 0)
        obiekty::zglos_blad(obiekty::kod_brak_pamieci);
    wyslij_lub_zakoncz(w, fd);
    ::close(fd);
    const auto* slowa = reinterpret_cast<const unsigned char*>(mapa.brak_danych.slowa());
    const std::size_t bajtow = mapa.brak_danych.liczba_slow() * sizeof(std::uint64_t);
    for (std::size_t i = 0; i < bajtow; i += najwiecej_bajtow)
        wyslij_lub_zakoncz(wiadomosc(rodzaj::maska).dodaj_bajty(slowa + i, std::min(najwiecej_bajtow, bajtow - i)));
}

void wyslij_spakowana(const std::string& nazwa)
{
    const std::unique_ptr<obiekty::zrodlo_bajtow> zrodlo = import_rastra::otworz_spakowana_mape(nazwa);
    if (!zrodlo) {
        wyslij_lub_zakoncz(wiadomosc(rodzaj::odpowiedz).dodaj(false));
        return;
    }
    wyslij_lub_zakoncz(wiadomosc(rodzaj::tekst).dodaj(static_cast<std::uint64_t>(zrodlo->rozmiar())));
    std::vector<unsigned char> bufor(najwiecej_bajtow - sizeof(double));
    std::size_t przeczytane = 0;
    for (;;) {
        const std::size_t n = zrodlo->czytaj(bufor.data(), bufor.size());
        if (n == 0)
            break;
        przeczytane += n;
        wyslij_lub_zakoncz(wiadomosc(rodzaj::bajty).dodaj(zrodlo->ulamek(przeczytane)).dodaj_bajty(bufor.data(), n));
    }
    wyslij_lub_zakoncz(wiadomosc(rodzaj::koniec));
}

// Block or window nr's cells b, as rows of kind r in as few packets as hold
// them.
void wyslij_wiersze(rodzaj r, std::uint32_t nr, const import_rastra::komorki_bloku& b)
{
    constexpr std::size_t naglowek = 3 * sizeof(std::uint32_t);
    const std::size_t na_wiersz = b.w * (sizeof(std::int32_t) + 1);
    const std::size_t w_pakiecie = std::max<std::size_t>(1, (najwiecej_bajtow - naglowek) / na_wiersz);
    for (std::size_t r0 = 0; r0 < b.h; r0 += w_pakiecie) {
        const std::size_t n = std::min(w_pakiecie, b.h - r0);
        wiadomosc w(r);
        w.dodaj(nr).dodaj(static_cast<std::uint32_t>(r0)).dodaj(static_cast<std::uint32_t>(n));
        w.dodaj_bajty(b.wysokosci.data() + r0 * b.w, n * b.w * sizeof(std::int32_t));
        w.dodaj_bajty(b.braki.data() + r0 * b.w, n * b.w);
        wyslij_lub_zakoncz(w);
    }
}

// The cells' buffers kept from one block or window to the next.
import_rastra::komorki_bloku komorki;

// The viewer asks for no more cells than the import reads, and a row of
// the widest window it asks for fits a packet.
static_assert(najwiecej_komorek_okna == import_rastra::najwiecej_komorek_okna);
static_assert(najszersze_okno * (sizeof(std::int32_t) + 1) + 3 * sizeof(std::uint32_t) <= najwiecej_bajtow);

void wyslij_okno(wiadomosc& w, const std::string& nazwa)
{
    const auto nr = w.wez<std::uint32_t>();
    const auto x0 = w.wez<std::uint32_t>(), y0 = w.wez<std::uint32_t>();
    const auto szer = w.wez<std::uint32_t>(), wys = w.wez<std::uint32_t>(), krok = w.wez<std::uint32_t>();
    if (!strumien || !nr || !x0 || !y0 || !szer || !wys || !krok)
        obiekty::zglos_blad(obiekty::kod_blad_odczytu, nazwa);
    if (*szer > najszersze_okno)
        obiekty::zglos_blad(obiekty::kod_blad_odczytu, strumien->nazwa());
    import_rastra::czytaj_okno(*strumien, {*x0, *y0, *szer, *wys, *krok}, komorki);
    wyslij_wiersze(rodzaj::komorki_okna, *nr, komorki);
}

// One request, its names gathered before it.
void obsluz(rodzaj r, wiadomosc& w, std::vector<std::string>& nazwy)
{
    const std::string nazwa = nazwy.empty() ? std::string() : nazwy.back();
    try {
        if (r == rodzaj::blok) {
            const auto nr = w.wez<std::uint32_t>();
            if (!strumien || !nr)
                obiekty::zglos_blad(obiekty::kod_blad_odczytu, nazwa);
            import_rastra::czytaj_blok(*strumien, *nr, komorki);
            wyslij_wiersze(rodzaj::komorki, *nr, komorki);
            return;
        }
        if (r == rodzaj::okno) {
            wyslij_okno(w, nazwa);
            return;
        }
        const auto budzet = w.wez<std::uint64_t>();
        if (!budzet)
            obiekty::zglos_blad(obiekty::kod_blad_odczytu, nazwa);
        ustaw_pamiec(static_cast<std::size_t>(*budzet));
        switch (r) {
        case rodzaj::rozpoznaj:
            wyslij_lub_zakoncz(wiadomosc(rodzaj::odpowiedz).dodaj(import_rastra::rozpoznaj_raster(nazwa)));
            break;
        case rodzaj::wczytaj: {
            strumien.reset();
            import_rastra::raster_do_strumienia r = import_rastra::czytaj_raster_strumieniem(nazwy);
            wyslij_raster(r.mapa, r.strumien.get());
            strumien = std::move(r.strumien);
            break;
        }
        case rodzaj::spakowana: wyslij_spakowana(nazwa); break;
        default: break;
        }
    } catch (const obiekty::blad_mapy& b) {
        wyslij_lub_zakoncz(wiadomosc(rodzaj::blad).dodaj(b.kod()).dodaj_tekst(b.what()));
    } catch (const std::bad_alloc&) {
        wyslij_lub_zakoncz(wiadomosc(rodzaj::blad)
                               .dodaj(obiekty::kod_brak_pamieci)
                               .dodaj_tekst(obiekty::tekst_bledu(obiekty::kod_brak_pamieci)));
    } catch (const std::exception&) {
        wyslij_lub_zakoncz(wiadomosc(rodzaj::blad)
                               .dodaj(obiekty::kod_blad_odczytu)
                               .dodaj_tekst(obiekty::tekst_bledu(obiekty::kod_blad_odczytu, nazwa)));
    }
    nazwy.clear();
}

}  // namespace

int main(int argc, char* argv[])
{
    // Dies with the viewer; one that died already, before this was set,
    // has left this process to another parent.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (argc != 2 || std::to_string(::getppid()) != argv[1])
        koniec(2);
    // Nothing of the viewer's but the socket and the standard streams.
    ::close_range(deskryptor_czytnika + 1, ~0U, 0);

    // Drivers (and their plugins) are loaded before the doors close.
    import_rastra::zarejestruj_sterowniki();
    CPLSetConfigOption("GDAL_CACHEMAX", std::to_string(pamiec_podrecznej_mb).c_str());
    const stan_zamkniecia stan = zamknij_proces();
    // From the first request on, the libraries under GDAL open only what
    // the guard let GDAL open.
    import_rastra::plik_przepuszczony = &przepusc_plik;
    pilnuj_otwarc();
    wyslij_lub_zakoncz(wiadomosc(rodzaj::witaj).dodaj(stan).dodaj(procesor_teraz()));

    obiekty::postep_wczytywania = [](double ulamek) {
        wyslij_postep(ulamek);
        return true;
    };
    std::vector<std::string> nazwy;
    for (;;) {
        wiadomosc w;
        int fd = -1;
        const int r = odbierz(gniazdo, w, &fd);
        if (fd >= 0)
            ::close(fd);
        if (r <= 0)
            koniec(0);
        if (w.jaka() == rodzaj::nazwa) {
            std::size_t n = 0;
            const unsigned char* p = w.reszta(n);
            if (nazwy.size() < obiekty::najwiecej_czesci + 1)
                nazwy.emplace_back(reinterpret_cast<const char*>(p), n);
            continue;
        }
        obsluz(w.jaka(), w, nazwy);
    }
}
