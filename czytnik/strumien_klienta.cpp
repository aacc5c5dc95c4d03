// The viewer's side of a raster streamed: the reader kept from the first
// picture on, asked for the blocks the frames wait for and the windows of
// the raster's own cells the terrain wants, its rows checked and written
// into the model's grid (or the terrain's window) as they arrive, never
// waited for.

#include "strumien_klienta.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "obiekty.h"
#include "protokol.h"

namespace czytnik::wewnetrzne {

namespace {

// Blocks on their way at most: enough to keep the reader busy between two
// frames, few enough that a view come to rest is read before what was
// asked for on the way there.
constexpr std::size_t najwiecej_w_drodze = 8;
// Windows on their way at most, beside the blocks: a window is up to 64
// blocks' cells.
constexpr std::size_t najwiecej_okien_w_drodze = 2;
// What one frame takes at most, so that no frame waits for the socket.
constexpr int najwiecej_pakietow_na_klatke = 256;

// A window asked for and not yet whole.
struct okno_w_drodze {
    std::uint32_t nr = 0;
    obiekty::okno_rastra okno;
    std::uint32_t wierszy = 0;  // rows come
    bool zapisywane = true;     // false once the terrain no longer holds it as asked
};

// The reader of the raster streamed, from its first picture on; its
// blocks and windows asked for and not yet whole, each with the rows it has.
struct strumien_czytnika {
    std::unique_ptr<sesja> s;
    std::string nazwa;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> w_drodze;  // block, rows come
    std::vector<okno_w_drodze> okna;
};
strumien_czytnika strumien;

void zakoncz_strumien()
{
    // The windows on their way will not come: the terrain holds them no more.
    std::map<std::uint32_t, obiekty::okno_szczegolow>& okna = obiekty::model.mapa.bloki.okna;
    for (const okno_w_drodze& o : strumien.okna)
        if (const auto gdzie = okna.find(o.nr); gdzie != okna.end() && !gdzie->second.wczytane)
            okna.erase(gdzie);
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

// Sends w unless the socket is full (false); the reader's end ends the
// stream.
bool wyslij_zadanie(const wiadomosc& w)
{
    try {
        return strumien.s->wyslij_teraz(w, strumien.nazwa);
    } catch (...) {
        zakoncz_strumien();
        throw;
    }
}

bool zadaj_blok(std::uint32_t nr)
{
    if (!strumien.s || strumien.w_drodze.size() >= najwiecej_w_drodze)
        return false;
    if (!wyslij_zadanie(wiadomosc(rodzaj::blok).dodaj(nr)))
        return false;
    strumien.w_drodze.emplace_back(nr, 0);
    return true;
}

// Window o lies within the raster's cells and its rows fit a packet each.
bool okno_dozwolone(const obiekty::okno_rastra& o)
{
    const obiekty::bloki_mapy& b = obiekty::model.mapa.bloki;
    return o.w >= 1 && o.h >= 1 && o.w <= najszersze_okno && o.komorek() <= najwiecej_komorek_okna && o.krok >= 1 &&
           o.krok <= obiekty::najwiekszy_krok_okna && o.x0 + std::uint64_t{o.w - 1} * o.krok < b.kolumn_rastra &&
           o.y0 + std::uint64_t{o.h - 1} * o.krok < b.wierszy_rastra;
}

bool zadaj_okno(std::uint32_t nr, const obiekty::okno_rastra& o)
{
    const auto w_drodze = [nr](const okno_w_drodze& d) { return d.nr == nr; };
    if (!strumien.s || strumien.okna.size() >= najwiecej_okien_w_drodze || !okno_dozwolone(o) ||
        std::ranges::any_of(strumien.okna, w_drodze))
        return false;
    if (!wyslij_zadanie(wiadomosc(rodzaj::okno).dodaj(nr).dodaj(o.x0).dodaj(o.y0).dodaj(o.w).dodaj(o.h).dodaj(o.krok)))
        return false;
    strumien.okna.push_back({nr, o});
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

// Rows of a window into the terrain's, checked against what was asked for;
// dropped where the terrain holds it no more.
void przyjmij_komorki_okna(wiadomosc& w)
{
    const auto nr = w.wez<std::uint32_t>(), r0 = w.wez<std::uint32_t>(), n = w.wez<std::uint32_t>();
    const auto gdzie = std::ranges::find_if(strumien.okna, [&](const okno_w_drodze& d) { return nr && d.nr == *nr; });
    if (!nr || !r0 || !n || gdzie == strumien.okna.end() || *r0 != gdzie->wierszy || *n == 0 ||
        *n > gdzie->okno.h - *r0)
        zla_odpowiedz_strumienia();
    const std::size_t komorek = static_cast<std::size_t>(*n) * gdzie->okno.w;
    std::size_t bajtow = 0;
    const unsigned char* p = w.reszta(bajtow);
    if (bajtow != komorek * (sizeof(std::int32_t) + 1))
        zla_odpowiedz_strumienia();
    if (gdzie->zapisywane) {
        const std::optional<obiekty::komorki_okna> cel = obiekty::okno_do_zapisu(*nr);
        gdzie->zapisywane = cel && cel->okno == gdzie->okno;
        if (gdzie->zapisywane) {
            const std::size_t od = static_cast<std::size_t>(*r0) * gdzie->okno.w;
            std::memcpy(cel->wysokosci + od, p, komorek * sizeof(std::int32_t));
            const unsigned char* braki = p + komorek * sizeof(std::int32_t);
            for (std::size_t i = 0; i < komorek; ++i)
                cel->braki[od + i] = braki[i] != 0;
        }
    }
    gdzie->wierszy += *n;
    if (gdzie->wierszy == gdzie->okno.h) {
        const bool zapisane = gdzie->zapisywane;
        strumien.okna.erase(gdzie);
        if (zapisane)
            obiekty::okno_wczytane(*nr);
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
        case rodzaj::komorki:
        case rodzaj::komorki_okna:
            try {
                if (w.jaka() == rodzaj::komorki)
                    przyjmij_komorki(w);
                else
                    przyjmij_komorki_okna(w);
            } catch (...) {
                // No room for the mask a block needs: the stream ends with it.
                zakoncz_strumien();
                throw;
            }
            break;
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

}  // namespace

void zacznij_strumien(std::unique_ptr<sesja> s, const std::string& nazwa)
{
    strumien = {std::move(s), nazwa, {}, {}};
    obiekty::doczytywanie = {
        .zadaj = &zadaj_blok, .zadaj_okno = &zadaj_okno, .odbierz = &odbierz_bloki, .zakoncz = &zakoncz_strumien};
}

pid_t proces_strumienia() { return strumien.s ? strumien.s->pid() : 0; }

}  // namespace czytnik::wewnetrzne
