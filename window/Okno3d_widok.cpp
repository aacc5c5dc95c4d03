// The view: the surface's pixel format and fixed GL state, the frame, the
// redraw and rotation ticks, and the mouse and keyboard navigation.

#include "Okno3d.h"

#include "Aplikacja.h"
#include "Powierzchnia.h"
#include "obiekty.h"

#include <QAction>
#include <QGuiApplication>
#include <QOpenGLWidget>
#include <QShowEvent>
#include <QSurfaceFormat>
#include <QTimer>

#include <GL/gl.h>

#include <cmath>

void ustaw_format_pikseli(QOpenGLWidget& powierzchnia) {
    if (powierzchnia.isValid())
        return;  // the surface has its format for good
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    format.setAlphaBufferSize(0);
    format.setDepthBufferSize(16);
    format.setStencilBufferSize(0);
    powierzchnia.setFormat(format);
    // The widget renders into a texture that has alpha unless told otherwise.
    // Without an alpha channel destination alpha reads 1.0, so the blend
    // function of ustaw_opengl writes every fragment opaque.
    powierzchnia.setTextureFormat(GL_RGB8);
}

void ustaw_opengl() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    constexpr double b = obiekty::widok_pol_boku;
    glFrustum(-b, b, -b, b, obiekty::widok_blisko, obiekty::widok_daleko);
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_DEPTH_TEST);
    glShadeModel(GL_SMOOTH);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_DST_ALPHA);
    glEnable(GL_BLEND);
    glPolygonMode(GL_FRONT, GL_FILL);
    glPolygonMode(GL_BACK, GL_FILL);
    glClearColor(0.7f, 0.7f, 0.7f, 1.0f);
    glEnable(GL_LIGHTING);
    glEnable(GL_NORMALIZE);
}

void TOpenGL::ustanow_kontekst() {
    const qreal skala = Powierzchnia->devicePixelRatioF();
    glViewport(0, 0, static_cast<GLsizei>(std::lround(Powierzchnia->width() * skala)),
               static_cast<GLsizei>(std::lround(Powierzchnia->height() * skala)));
    ustaw_opengl();
    blisko_rzutu_ = obiekty::widok_blisko;
}

void TOpenGL::ustaw_rzut(double blisko) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const double b = obiekty::widok_pol_boku * blisko / obiekty::widok_blisko;
    glFrustum(-b, b, -b, b, blisko, obiekty::widok_daleko);
    glMatrixMode(GL_MODELVIEW);
    blisko_rzutu_ = blisko;
}

void TOpenGL::brak_kontekstu() {
    // Reported while the window is being shown, before it goes on screen: a
    // window holding a surface with no context must never be composed (Qt
    // would hand it to the GL that is not there), so it is never put there.
    setAttribute(Qt::WA_DontShowOnScreen);
    // Nothing to draw or turn any more: every redraw would try for the
    // context again while the box is up.
    Timer1->stop();
    Obrot->stop();
    AutoRun->stop();
    throw blad_krytyczny(QStringLiteral("Brak kontekstu OpenGL - platforma %1")
                             .arg(QGuiApplication::platformName())
                             .toStdString());
}

void TOpenGL::RysujScene() {
    // The progress dialog runs events in the middle of a load: the surface
    // keeps the frame it has until the model is whole again.
    if (obiekty::trwa_wczytywanie)
        return;
    // A .ckrv map keeps the projection the context was set up with.
    if (const double blisko = obiekty::widok_blisko_mapy(); blisko != blisko_rzutu_)
        ustaw_rzut(blisko);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    glTranslatef(static_cast<float>(przes), static_cast<float>(przes2),
                 static_cast<float>(static_cast<long long>(Odleglosc) - 100));
    glRotatef(static_cast<float>(spinx), 1.0f, 0.0f, 0.0f);
    glRotatef(static_cast<float>(spiny), 0.0f, 1.0f, 0.0f);
    // The light is placed in terrain coordinates, so it turns with the map.
    glPushMatrix();
    glTranslatef(12.0f, 20.0f, 0.0f);
    obiekty::ustaw_swiatlo(Ustawowietlenie1->isChecked());
    glPopMatrix();
    obiekty::ustaw_skale_widoku();
    if (Teren1->isChecked())
        obiekty::rysuj_teren();
    if (Poziomzerowy1->isChecked())
        obiekty::rysuj_poziom_zerowy();
    // The surface presents the frame when paintGL returns.
    emit narysowano_klatke();
}

void TOpenGL::FormPaint() { RysujScene(); }

void TOpenGL::Timer1Timer() {
    if (!obiekty::trwa_wczytywanie)
        Powierzchnia->update();
}

void TOpenGL::ObrotTimer() { spiny += 1.0; }

void TOpenGL::showEvent(QShowEvent* zdarzenie) {
    QMainWindow::showEvent(zdarzenie);
    // Spontaneous show events come from the window system (a restore from the
    // task bar); only the window becoming visible resets the view.
    if (!zdarzenie->spontaneous())
        FormShow();
}

void TOpenGL::FormShow() {
    spinx = 0;
    spiny = 0;
}

void TOpenGL::FormMouseMove(Qt::MouseButtons Shift, int X, int Y) {
    if (Shift & Qt::LeftButton) {
        spiny += (sx - X) / 2.0;
        spinx += (sy - Y) / 2.0;
        if (spinx < 0)
            spinx = 0;
        if (spinx > 90)
            spinx = 90.5;
    }
    sx = X;
    sy = Y;
}

namespace {

// One "+" or "-", one notch of the wheel.
constexpr std::int32_t krok_odleglosci = 10;
constexpr int zabek_kolka = 120;

}  // namespace

void TOpenGL::FormKeyPress(QChar Key) {
    if (Key == u'+')
        Odleglosc += krok_odleglosci;
    else if (Key == u'-')
        Odleglosc -= krok_odleglosci;
}

void TOpenGL::FormMouseWheel(int WheelDelta) {
    const long long kat = static_cast<long long>(reszta_kolka) + WheelDelta;
    const long long zabki = kat / zabek_kolka;
    reszta_kolka = static_cast<int>(kat - zabki * zabek_kolka);
    Odleglosc += static_cast<std::int32_t>(zabki * krok_odleglosci);
}

void TOpenGL::FormKeyDown(int Key, Qt::KeyboardModifiers) {
    switch (Key) {
    case Qt::Key_Left: przes += 1; break;
    case Qt::Key_Right: przes -= 1; break;
    case Qt::Key_Down: przes2 += 1; break;
    case Qt::Key_Up: przes2 -= 1; break;
    default: break;
    }
}
