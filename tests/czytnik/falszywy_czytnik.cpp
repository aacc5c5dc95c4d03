// A stand-in for the raster reader that speaks its protocol and streams a
// 64 x 64 raster, every 8th cell first, in blocks of 16: each block's and
// window's rows as the reader sends them, or broken as the map's name says
// (the name is all of the viewer's that reaches it), and the raster's own
// cells as its message says them, or not as its grid is. For the client's
// checks.
//
//   falszywy_czytnik VIEWER_PID     its socket to the viewer is descriptor 3

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "obiekty.h"
#include "protokol.h"
#include "zamkniecie.h"

namespace {

using namespace czytnik;

constexpr int gniazdo = deskryptor_czytnika;
constexpr std::int32_t bok = 64, krok = 8, bok_bloku = 16;

void wyslij_lub_zakoncz(const wiadomosc& w, int fd = -1)
{
    if (!wyslij(gniazdo, w, fd))
        std::_Exit(0);
}

// The file's height at cell (c, r), as the viewer should hold it.
std::int32_t wysokosc(std::size_t c, std::size_t r) { return static_cast<std::int32_t>(c * 100 + r); }

// The raster, or where jak is "ogromny" one that says it has the most
// columns and rows a 32-bit count holds. Its grid's step over the raster's
// own cells is 1, or f where jak is "krok_siatki_f", the raster's cells
// then as many as its 64 points span; "kolumny_rastra_zle" and
// "wiersze_rastra_zle" give one cell more or less than they span.
void wyslij_raster(const std::string& jak)
{
    const std::size_t n = (bok + krok - 1) / krok + 1;
    obiekty::siatka_wysokosci zgrubna;
    zgrubna.zmien_wymiary(n, n);
    for (std::size_t r = 1; r < n; ++r)
        for (std::size_t c = 1; c < n; ++c)
            zgrubna[c][r] = wysokosc((c - 1) * krok, (r - 1) * krok);
    wiadomosc w(rodzaj::raster);
    const std::int32_t wymiar = jak == "ogromny" ? 2147483647 : bok;
    w.dodaj(wymiar).dodaj(wymiar).dodaj(1.0).dodaj(0.0).dodaj(4.0).dodaj(1.0);
    w.dodaj(obiekty::pasma_wysokosci{-1, 0, 0, 1000, 1000, 3000, 3000, 7000});
    w.dodaj(static_cast<std::uint64_t>(n)).dodaj(static_cast<std::uint64_t>(n));
    w.dodaj(std::uint64_t{0}).dodaj(std::uint64_t{0});
    w.dodaj_tekst("");
    w.dodaj(krok).dodaj(bok_bloku);
    std::int32_t krok_siatki = 1;
    if (jak.starts_with("krok_siatki_"))
        krok_siatki = std::stoi(jak.substr(12));
    const std::uint32_t wymiar_rastra = jak == "ogromny"
                                            ? static_cast<std::uint32_t>(wymiar)
                                            : static_cast<std::uint32_t>((bok - 1) * std::max(krok_siatki, 1) + 1);
    w.dodaj(krok_siatki)
        .dodaj(wymiar_rastra + (jak == "kolumny_rastra_zle" ? 1 : 0))
        .dodaj(wymiar_rastra - (jak == "wiersze_rastra_zle" ? 1 : 0));
    const int fd = zgrubna.oddaj_wspolna();
    wyslij_lub_zakoncz(w, fd);
    ::close(fd);
}

// Rows of kind r of block or window nr, cells x0.. and y0.. of the raster,
// w x h, 8 a packet, broken as jak says.
void wyslij_wiersze(rodzaj r, std::uint32_t nr, std::size_t x0, std::size_t y0, std::size_t w, std::size_t h,
                    const std::string& jak)
{
    for (std::size_t r0 = 0; r0 < h; r0 += 8) {
        std::size_t n = std::min<std::size_t>(8, h - r0);
        std::uint32_t numer = nr, pierwszy = static_cast<std::uint32_t>(r0);
        if (jak == "inny_numer")
            numer = nr + 1;
        if (jak == "wiersze_nie_po_kolei" && r0 == 0)
            pierwszy = 8;
        if (jak == "za_wiele_wierszy")
            n = h + 24;
        wiadomosc m(r);
        m.dodaj(numer).dodaj(pierwszy).dodaj(static_cast<std::uint32_t>(n));
        std::vector<std::int32_t> wysokosci;
        std::vector<std::uint8_t> braki(n * w, 0);
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t c = 0; c < w; ++c)
                wysokosci.push_back(wysokosc(x0 + c, y0 + r0 + i));
        if (jak == "krotszy")
            wysokosci.pop_back();
        m.dodaj_bajty(wysokosci.data(), wysokosci.size() * sizeof(std::int32_t))
            .dodaj_bajty(braki.data(), braki.size());
        if (jak == "nieznany_rodzaj")
            m = wiadomosc(rodzaj::tekst);
        wyslij_lub_zakoncz(m);
        if (jak == "za_wiele_wierszy")
            return;
    }
}

// The way to break the answers: the name's last part, before ".tif".
std::string jak(const std::string& nazwa)
{
    const std::size_t ukosnik = nazwa.rfind('/') + 1;
    return nazwa.size() >= ukosnik + 4 ? nazwa.substr(ukosnik, nazwa.size() - ukosnik - 4) : std::string();
}

}  // namespace

int main(int argc, char**)
{
    if (argc != 2)
        return 2;
    wyslij_lub_zakoncz(wiadomosc(rodzaj::witaj).dodaj(stan_zamkniecia{}).dodaj(0.0));
    std::string nazwa;
    for (;;) {
        wiadomosc w;
        int fd = -1;
        if (odbierz(gniazdo, w, &fd) <= 0)
            return 0;
        if (fd >= 0)
            ::close(fd);
        std::size_t n = 0;
        const unsigned char* p = w.reszta(n);
        switch (w.jaka()) {
        case rodzaj::nazwa: nazwa.assign(reinterpret_cast<const char*>(p), n); break;
        case rodzaj::rozpoznaj: wyslij_lub_zakoncz(wiadomosc(rodzaj::odpowiedz).dodaj(true)); break;
        case rodzaj::wczytaj: wyslij_raster(jak(nazwa)); break;
        case rodzaj::blok: {
            const std::uint32_t nr = w.wez<std::uint32_t>().value_or(0);
            const std::size_t blokow_w_wierszu = bok / bok_bloku;
            wyslij_wiersze(rodzaj::komorki, nr, nr % blokow_w_wierszu * bok_bloku, nr / blokow_w_wierszu * bok_bloku,
                           bok_bloku, bok_bloku, jak(nazwa));
            break;
        }
        case rodzaj::okno: {
            const std::uint32_t nr = w.wez<std::uint32_t>().value_or(0);
            const std::uint32_t x0 = w.wez<std::uint32_t>().value_or(0), y0 = w.wez<std::uint32_t>().value_or(0);
            const std::uint32_t szer = w.wez<std::uint32_t>().value_or(0), wys = w.wez<std::uint32_t>().value_or(0);
            w.wez<std::uint32_t>();  // the step: the stand-in sends its rows as they come
            wyslij_wiersze(rodzaj::komorki_okna, nr, x0, y0, szer, wys, jak(nazwa));
            break;
        }
        default: break;
        }
    }
}
