#pragma once

// What the frame tables share: the real main window sized and set up for
// them, and its frames timed beside their floors.

#include "odcinki_terenu.h"
#include "pomiar_klatek.h"

namespace lawka_klatek {

// --- The frames -----------------------------------------------------------

// Makes the surface exactly w x h and waits until Qt has taken the size in.
inline void ustaw_rozmiar(TOpenGL& okno, int w, int h)
{
    const QSize brak = QSize(w, h) - powierzchnia(okno)->size();
    okno.resize(okno.size() + brak);
    for (int i = 0; i < 200 && powierzchnia(okno)->size() != QSize(w, h); ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    powierzchnia(okno)->narysuj_klatke();
    QApplication::processEvents();
}

constexpr double pochylenie = 30.0;      // pitch, degrees
constexpr double obrot_na_klatke = 3.0;  // yaw, degrees a frame
constexpr int klatki_rozgrzewki = 2;

struct wiersz_klatek {
    QSize klient;
    int krok;
    const char* tryb;
    std::vector<chwila> klatki, podloga;
    std::vector<double> komorki = {};    // the cells each frame drew
    std::vector<double> zbudowane = {};  // the tiles each frame built
};

// One finished frame of the view as it stands, and right after it its
// floor: the frame's GL commands, its glDrawElements ranges with their
// arrays, captured once in a display list and replayed with nothing else
// done. szczyt gets the peak resident size over the frame itself, the
// list's memory left out.
inline void klatka_i_podloga(TOpenGL& okno, chwila& klatka, chwila& podloga, double& szczyt)
{
    const chwila start = teraz();
    okno.RysujScene();
    glFinish();
    const chwila koniec = teraz();
    szczyt = std::max(szczyt, pamiec_procesu("VmHWM"));
    const GLuint lista = glGenLists(1);
    glNewList(lista, GL_COMPILE_AND_EXECUTE);
    okno.RysujScene();
    glEndList();
    glFinish();
    const chwila przed = teraz();
    glCallList(lista);
    glFinish();
    const chwila po = teraz();
    glDeleteLists(lista, 1);
    wyzeruj_szczyt_pamieci();
    klatka = koniec - start;
    podloga = po - przed;
}

inline std::size_t zbudowanych_platow()
{
    const obiekty::liczniki_budowy& l = obiekty::zbudowane_platy;
    return l.po_punktach + l.ogolnie + l.zgrubnie;
}

// The view turning: frame after frame, each beside its floor.
inline void klatki_i_podloga(TOpenGL& okno, int ile, wiersz_klatek& w, double& szczyt, double nachylenie = pochylenie)
{
    powierzchnia(okno)->makeCurrent();
    okno.widok.spinx = nachylenie;
    okno.widok.spiny = 0;
    wyzeruj_szczyt_pamieci();
    for (int n = -klatki_rozgrzewki; n < ile; ++n) {
        okno.widok.spiny += obrot_na_klatke;
        chwila klatka, podloga;
        const std::size_t przed = zbudowanych_platow();
        klatka_i_podloga(okno, klatka, podloga, szczyt);
        if (n >= 0) {
            w.klatki.push_back(klatka);
            w.podloga.push_back(podloga);
            w.komorki.push_back(static_cast<double>(obiekty::komorki_klatki()));
            w.zbudowane.push_back(static_cast<double>(zbudowanych_platow() - przed));
        }
    }
    powierzchnia(okno)->doneCurrent();
}

// Whole turns of the view from no buffers at all, at the first row's
// client, stride and mode: the frames that build tiles as they come into
// view beside their floors, then the same turn again with every tile
// built. One line a turn after "T", on the standard output.
inline void przygotuj_okno(TOpenGL& okno)
{
    okno.show();
    skladnik<QTimer>(okno, "AutoRun")->stop();
    skladnik<QTimer>(okno, "Timer1")->stop();
    QApplication::processEvents();
    skladnik<QAction>(okno, "Teren1")->setChecked(true);
    obiekty::ustaw_kolorowanie(true);
    skladnik<QAction>(okno, "Ustawowietlenie1")->setChecked(false);
}

}  // namespace lawka_klatek
