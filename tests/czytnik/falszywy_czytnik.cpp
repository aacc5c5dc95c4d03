// A stand-in for the raster reader that speaks its protocol and streams a
// 64 x 64 raster, every 8th cell first, in blocks of 16: each block's rows
// as the reader sends them, or broken as the map's name says (the name is
// all of the viewer's that reaches it). For the client's checks.
//
//   falszywy_czytnik VIEWER_PID     its socket to the viewer is descriptor 3

#include <unistd.h>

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
// columns and rows a 32-bit count holds.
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
    const int fd = zgrubna.oddaj_wspolna();
    wyslij_lub_zakoncz(w, fd);
    ::close(fd);
}

// Block nr's rows, broken as jak says.
void wyslij_blok(std::uint32_t nr, const std::string& jak)
{
    const std::size_t x0 = nr % (bok / bok_bloku) * bok_bloku, y0 = nr / (bok / bok_bloku) * bok_bloku;
    const std::size_t w = bok_bloku;
    for (std::size_t r0 = 0; r0 < static_cast<std::size_t>(bok_bloku); r0 += 8) {
        std::size_t n = 8;
        std::uint32_t numer = nr, pierwszy = static_cast<std::uint32_t>(r0);
        if (jak == "inny_blok")
            numer = nr + 1;
        if (jak == "wiersze_nie_po_kolei" && r0 == 0)
            pierwszy = 8;
        if (jak == "za_wiele_wierszy")
            n = 40;
        wiadomosc m(rodzaj::komorki);
        m.dodaj(numer).dodaj(pierwszy).dodaj(static_cast<std::uint32_t>(n));
        std::vector<std::int32_t> h;
        std::vector<std::uint8_t> braki(n * w, 0);
        for (std::size_t r = 0; r < n; ++r)
            for (std::size_t c = 0; c < w; ++c)
                h.push_back(wysokosc(x0 + c, y0 + r0 + r));
        if (jak == "krotszy")
            h.pop_back();
        m.dodaj_bajty(h.data(), h.size() * sizeof(std::int32_t)).dodaj_bajty(braki.data(), braki.size());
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
            const auto nr = w.wez<std::uint32_t>();
            wyslij_blok(nr ? *nr : 0, jak(nazwa));
            break;
        }
        default: break;
        }
    }
}
