// The tiles in view drawn from their arrays, one call a band where one
// tile of it is in view, else one a row of a tile, in the walk's order; a
// tile that could not be built is walked.

#include <GL/gl.h>

#include <algorithm>

#include "rysowanie.h"
#include "stan_buforow.h"

namespace obiekty {

namespace {

GLenum prymityw_tablic(const zakres_rysowania& z) { return z.prymityw == GL_LINE_STRIP ? GL_LINES : GL_QUADS; }
std::size_t indeksow_na_komorke(const zakres_rysowania& z) { return z.prymityw == GL_LINE_STRIP ? 6 : 4; }

// ile indices of o's arrays from indeksy, in one call.
void narysuj_tablice(const zakres_rysowania& z, const odcinek& o, const GLushort* indeksy, std::size_t ile)
{
    if (o.polozenia_calkowite.empty())
        glVertexPointer(3, GL_FLOAT, 0, o.polozenia.data());
    else
        glVertexPointer(3, GL_INT, 0, o.polozenia_calkowite.data());
    if (o.jednolita) {
        glDisableClientState(GL_COLOR_ARRAY);
        glColor3f(o.barwa_jednolita.r, o.barwa_jednolita.g, o.barwa_jednolita.b);
    } else {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(3, GL_FLOAT, 0, o.kolory.data());
    }
    glDrawElements(prymityw_tablic(z), static_cast<GLsizei>(ile), GL_UNSIGNED_SHORT, indeksy);
}

// Rows [ia, ib) of tile nr drawn from the grid.
void narysuj_z_siatki(stan_buforow& bufory, const zakres_rysowania& z, const bryla_widzenia& bryla, std::size_t nr,
                      std::int64_t ia, std::int64_t ib)
{
    odcinki_klatki& k = bufory.klatka;
    const obszar_platu t = k.obszar(z, nr);
    if (k.platy[nr].nr < 0) {
        const bool przechodzi = kolor_przechodzi();
        for (std::int64_t i = ia; i < ib; ++i) {
            barwa b = bufory.poczatek;
            if (przechodzi) {
                // After arrays the current colour is undefined; the walk's
                // is the one its vertices before this row left.
                b = barwa_przed(k, z, i, t.j0).value_or(bufory.poczatek);
                glColor3f(b.r, b.g, b.b);
            }
            rysuj_komorki_wprost(z, i, t.j0, t.j1, b);
        }
        bufory.komorek += static_cast<std::size_t>((ib - ia) * t.kolumn());
        return;
    }
    const odcinek& o = k.odcinki[static_cast<std::size_t>(k.platy[nr].nr)];
    const std::size_t na_komorke = indeksow_na_komorke(z);
    const auto w_wierszu = static_cast<std::size_t>(t.kolumn());
    const auto kawalkow = static_cast<std::size_t>(t.kawalkow_w_wierszu());
    // Where a mask leaves cells out, a run's indices start after those of
    // the cells drawn before it.
    const std::uint32_t* poczatki = o.poczatki_kawalkow.empty() ? nullptr : o.poczatki_kawalkow.data();
    const GLushort* indeksy;
    std::size_t ile;
    if (o.zgrubny) {
        // Drawn whole with its band's first row.
        if (ia != t.i0)
            return;
        indeksy = o.indeksy.data();
        ile = o.indeksy.size();
    } else if (bufory.polozenia[nr] == bryla_widzenia::polozenie::wewnatrz ||
               bufory.widoczne.capacity() < o.indeksy.size()) {
        const auto od = static_cast<std::size_t>(ia - t.i0), do_ = static_cast<std::size_t>(ib - t.i0);
        if (poczatki) {
            indeksy = o.indeksy.data() + poczatki[od * kawalkow] * na_komorke;
            ile = (poczatki[do_ * kawalkow] - poczatki[od * kawalkow]) * na_komorke;
        } else {
            indeksy = o.indeksy.data() + od * w_wierszu * na_komorke;
            ile = (do_ - od) * w_wierszu * na_komorke;
        }
    } else {
        // The runs in view, in order, gathered into one call (within the
        // capacity reserved for a whole tile).
        bufory.widoczne.clear();
        for (std::int64_t i = ia; i < ib; ++i) {
            const auto wiersz = static_cast<std::size_t>(i - t.i0);
            for (std::size_t q = 0; q < kawalkow; ++q) {
                const std::int64_t j = t.j0 + static_cast<std::int64_t>(q) * komorek_w_kawalku;
                const std::int64_t do_ = std::min(j + komorek_w_kawalku, t.j1);
                std::size_t pierwszy, komorek;
                if (poczatki) {
                    const std::uint32_t* p = poczatki + wiersz * kawalkow + q;
                    if (p[0] == p[1])
                        continue;
                    pierwszy = p[0];
                    komorek = p[1] - p[0];
                } else {
                    pierwszy = wiersz * w_wierszu + static_cast<std::size_t>(j - t.j0);
                    komorek = static_cast<std::size_t>(do_ - j);
                }
                const GLfloat* y = o.wysokosci_kawalkow.data() + 2 * (wiersz * kawalkow + q);
                const pudlo p{{static_cast<float>(j * z.s - z.x0), y[0], static_cast<float>(i * z.s - z.z0)},
                              {static_cast<float>(do_ * z.s - z.x0), y[1], static_cast<float>((i + 1) * z.s - z.z0)}};
                if (bryla.gdzie(p) == bryla_widzenia::polozenie::poza)
                    continue;
                const auto od = o.indeksy.begin() + static_cast<std::ptrdiff_t>(pierwszy * na_komorke);
                bufory.widoczne.insert(bufory.widoczne.end(), od,
                                       od + static_cast<std::ptrdiff_t>(komorek * na_komorke));
            }
        }
        indeksy = bufory.widoczne.data();
        ile = bufory.widoczne.size();
    }
    if (ile == 0)
        return;
    bufory.komorek += o.zgrubny ? o.komorek_zgrubnych : ile / na_komorke;
    narysuj_tablice(z, o, indeksy, ile);
}

// The pieces in view of tile nr, drawn from its window, each whole.
void narysuj_kawalki(stan_buforow& bufory, const zakres_rysowania& z, const bryla_widzenia& bryla, std::size_t nr)
{
    const auto s = bufory.klatka.szczegoly.find(static_cast<std::uint32_t>(nr));
    if (s == bufory.klatka.szczegoly.end())
        return;
    for (const kawalek_szczegolu& kaw : s->second.kawalki) {
        if (!kaw.zbudowany || kaw.o.indeksy.empty() || bryla.gdzie(kaw.p) == bryla_widzenia::polozenie::poza)
            continue;
        bufory.komorek += kaw.o.komorek_zgrubnych;
        narysuj_tablice(z, kaw.o, kaw.o.indeksy.data(), kaw.o.indeksy.size());
    }
}

// Rows [ia, ib) of tile nr: from its arrays in one call, or walked where it
// could not be built; a tile drawn from its window, its pieces.
void narysuj_wiersze(stan_buforow& bufory, const zakres_rysowania& z, const bryla_widzenia& bryla, std::size_t nr,
                     std::int64_t ia, std::int64_t ib)
{
    odcinki_klatki& k = bufory.klatka;
    if (k.platy[nr].szczegolowy) {
        // Whole with its band's first row.
        if (ia == k.obszar(z, nr).i0)
            narysuj_kawalki(bufory, z, bryla, nr);
        return;
    }
    narysuj_z_siatki(bufory, z, bryla, nr, ia, ib);
}

}  // namespace

void narysuj_platy(stan_buforow& bufory, const zakres_rysowania& z, const bryla_widzenia& bryla, const barwa& biezaca)
{
    odcinki_klatki& k = bufory.klatka;
    const auto& w_widoku = bufory.w_widoku;
    const auto w_pasie = static_cast<std::uint32_t>(k.w_pasie);
    glEnableClientState(GL_VERTEX_ARRAY);
    for (std::size_t od = 0; od < w_widoku.size();) {
        const std::uint32_t pas = w_widoku[od] / w_pasie;
        std::size_t do_ = od;
        while (do_ < w_widoku.size() && w_widoku[do_] / w_pasie == pas)
            ++do_;
        const obszar_platu t = k.obszar(z, w_widoku[od]);
        if (do_ - od == 1) {
            narysuj_wiersze(bufory, z, bryla, w_widoku[od], t.i0, t.i1);
        } else {
            // Row after row, so that the primitives keep the walk's order.
            for (std::int64_t i = t.i0; i < t.i1; ++i)
                for (std::size_t n = od; n < do_; ++n)
                    if (bufory.polozenia[w_widoku[n]] != bryla_widzenia::polozenie::poza)
                        narysuj_wiersze(bufory, z, bryla, w_widoku[n], i, i + 1);
        }
        od = do_;
    }
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    // The arrays leave the current colour undefined; the walk would have left
    // its last vertex's, which the next frame or the plane carries on from,
    // or the colour before it where a mask leaves every cell out.
    const barwa koniec = barwa_na_koncu(k, z, biezaca);
    glColor3f(koniec.r, koniec.g, koniec.b);
}

}  // namespace obiekty
