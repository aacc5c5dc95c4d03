// The view: the context's set-up, the frame, the redraw and rotation ticks,
// and the mouse and keyboard input handed to the view state's rules.

#include "Okno3d.h"

#include "Aplikacja.h"
#include "Powierzchnia.h"
#include "Stan_opengl.h"
#include "Teren_widoku.h"
#include "obiekty.h"

#include <QGuiApplication>
#include <QShowEvent>
#include <QTimer>

#include <GL/gl.h>

#include <cmath>
#include <optional>

void TOpenGL::ustanow_kontekst()
{
    const qreal skala = Powierzchnia->devicePixelRatioF();
    glViewport(0, 0, static_cast<GLsizei>(std::lround(Powierzchnia->width() * skala)),
               static_cast<GLsizei>(std::lround(Powierzchnia->height() * skala)));
    ustaw_opengl();
    rzut_ = rzut_mapy;
}

void TOpenGL::ustaw_rzut(const rzut_widoku& r)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(r.lewo, r.prawo, r.dol, r.gora, r.blisko, r.daleko);
    glMatrixMode(GL_MODELVIEW);
    rzut_ = r;
}

void TOpenGL::odswiez_teren_widoku()
{
    widok.szerokosc_okna = Powierzchnia->width();
    widok.wysokosc_okna = Powierzchnia->height();
    // Nothing for a .ckrv map.
    widok.teren_rastra = teren_widoku_modelu();
}

void TOpenGL::brak_kontekstu()
{
    // Reported while the window is being shown, before it goes on screen: a
    // window holding a surface with no context must never be composed (Qt
    // would hand it to the GL that is not there), so it is never put there.
    setAttribute(Qt::WA_DontShowOnScreen);
    // Nothing to draw or turn any more: every redraw would try for the
    // context again while the box is up.
    Timer1->stop();
    Obrot->stop();
    AutoRun->stop();
    throw blad_krytyczny(
        QStringLiteral("Brak kontekstu OpenGL - platforma %1").arg(QGuiApplication::platformName()).toStdString());
}

void TOpenGL::RysujScene()
{
    // The progress dialog runs events in the middle of a load: the surface
    // keeps the frame it has until the model is whole again.
    if (obiekty::trwa_wczytywanie)
        return;
    // A .ckrv map keeps the projection the context was set up with.
    if (const rzut_widoku r = rzut_klatki(widok); r != rzut_)
        ustaw_rzut(r);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    for (const operacja_macierzy& m : przeksztalcenie_widoku(widok)) {
        if (m.co == operacja_macierzy::rodzaj::przesuniecie)
            glTranslatef(m.x, m.y, m.z);
        else
            glRotatef(m.kat, m.x, m.y, m.z);
    }
    // The light is placed in terrain coordinates, so it turns with the map.
    glPushMatrix();
    glTranslatef(12.0f, 20.0f, 0.0f);
    obiekty::ustaw_swiatlo(widok.oswietlenie);
    glPopMatrix();
    obiekty::ustaw_skale_widoku();
    if (widok.teren)
        obiekty::rysuj_teren();
    if (widok.poziom_zerowy)
        obiekty::rysuj_poziom_zerowy();
    // The surface presents the frame when paintGL returns.
    emit narysowano_klatke();
}

void TOpenGL::FormPaint() { RysujScene(); }

void TOpenGL::Timer1Timer()
{
    if (!obiekty::trwa_wczytywanie)
        Powierzchnia->zadaj_klatke();
}

void TOpenGL::ObrotTimer() { obroc_o_stopien(widok); }

void TOpenGL::showEvent(QShowEvent* zdarzenie)
{
    QMainWindow::showEvent(zdarzenie);
    // Spontaneous show events come from the window system (a restore from the
    // task bar); only the window becoming visible resets the view.
    if (!zdarzenie->spontaneous())
        FormShow();
}

// A .ckrv map turns edge-on; a raster comes back to its start view, made for
// the surface's size as it is shown.
void TOpenGL::FormShow()
{
    odswiez_teren_widoku();
    pokaz_widok(widok);
}

void TOpenGL::FormMouseMove(Qt::MouseButtons Shift, int X, int Y)
{
    przesun_mysz(widok, Shift.testFlag(Qt::LeftButton), Shift.testFlag(Qt::RightButton), X, Y);
}

void TOpenGL::FormKeyPress(QChar Key) { wpisz_znak(widok, Key.unicode()); }

void TOpenGL::FormMouseWheel(int WheelDelta, int X, int Y) { obroc_kolko(widok, WheelDelta, X, Y); }

void TOpenGL::FormKeyDown(int Key, Qt::KeyboardModifiers)
{
    switch (Key) {
    case Qt::Key_Left: nacisnij_strzalke(widok, strzalka::w_lewo); break;
    case Qt::Key_Right: nacisnij_strzalke(widok, strzalka::w_prawo); break;
    case Qt::Key_Down: nacisnij_strzalke(widok, strzalka::w_dol); break;
    case Qt::Key_Up: nacisnij_strzalke(widok, strzalka::w_gore); break;
    default: break;
    }
}
