// Start-up: the window's construction and its creation sequence, the map
// named on the command line, and the maximise a second after start.

#include "Okno3d.h"

#include "Aplikacja.h"
#include "Nazwy_plikow.h"
#include "Okno3d_pomocnicze.h"
#include "Powierzchnia.h"
#include "Stan_opengl.h"
#include "Wiersz_polecen.h"
#include "obiekty.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QScopeGuard>
#include <QTimer>

#include <string>
#include <vector>

QString plik_mapy;

namespace {

// The creation sequence is sent as an event of its own, at once, so that an
// error in it reaches the application's one error handler (notify) and the
// constructor still completes.
QEvent::Type typ_utworzenia()
{
    static const auto typ = static_cast<QEvent::Type>(QEvent::registerEventType());
    return typ;
}

QList<QByteArray> zakodowane(const QStringList& argumenty)
{
    QList<QByteArray> wynik;
    for (const QString& a : argumenty)
        wynik.append(QFile::encodeName(a));
    return wynik;
}

}  // namespace

TOpenGL::TOpenGL(const QStringList& argumenty, QWidget* parent) : TOpenGL(zakodowane(argumenty), parent) {}

TOpenGL::TOpenGL(const QList<QByteArray>& argumenty, QWidget* parent) : QMainWindow(parent), argumenty_(argumenty)
{
    setObjectName(QStringLiteral("OpenGL"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setFont(czcionka_okna(false));
    setBackgroundRole(QPalette::Button);
    obiekty::pokaz_informacje = &pokaz_informacje_po_zdarzeniu;

    utworz_powierzchnie();
    utworz_menu();
    utworz_panele();
    utworz_timery();
    utworz_okno_otwarcia();
    polacz_przyciski();
    umiesc_okno();
    setAcceptDrops(true);

    QEvent utworzenie(typ_utworzenia());
    QCoreApplication::sendEvent(this, &utworzenie);
}

TOpenGL::~TOpenGL() = default;

bool TOpenGL::event(QEvent* zdarzenie)
{
    if (zdarzenie->type() == typ_utworzenia()) {
        FormCreate();
        return true;
    }
    return QMainWindow::event(zdarzenie);
}

void TOpenGL::FormCreate()
{
    // The context itself comes up when the surface is first shown
    // (initializeGL); its format has to be asked for before that.
    ustaw_format_pikseli(*Powierzchnia);
    obiekty::ustaw_tryb_rysowania("siatka");
    setWindowTitle(QString::fromUtf8(tytul_okna));
    if (const QList<QByteArray> pliki = pliki_z_wiersza_polecen(argumenty_); !pliki.isEmpty()) {
        nazwy_plikow(pliki);
        setWindowTitle(podpis_z_mapa(pliki, true));
        Teren1->setChecked(true);
    }
    widok.Odleglosc -= 800;
    obiekty::ustaw_precyzje(2);
    obiekty::ustaw_wyroznienie(0);
}

void TOpenGL::nazwa_pliku(const QString& nazwa) { nazwy_plikow({QFile::encodeName(nazwa)}); }

void TOpenGL::nazwy_plikow(const QList<QByteArray>& nazwy)
{
    plik_mapy = nazwy.isEmpty() ? QString() : nazwa_do_pokazania(nazwy.front());
    pliki_mapy_ = nazwy;
    std::vector<std::string> bajty;
    for (const QByteArray& n : nazwy)
        bajty.push_back(n.toStdString());
    {
        postep_wczytywania_okna postep(this);
        wczytywanie_ = &postep;
        const auto koniec = qScopeGuard([this] { wczytywanie_ = nullptr; });
        // A failed load may still have changed the model (a text map's
        // header read): the view follows whatever it holds.
        try {
            obiekty::wczytaj_mapy(bajty);
        } catch (...) {
            odswiez_teren_widoku();
            throw;
        }
    }
    odswiez_teren_widoku();
    widok_startowy(widok);
}

void TOpenGL::closeEvent(QCloseEvent* zdarzenie)
{
    if (wczytywanie_) {
        zdarzenie->ignore();
        wczytywanie_->zamknij_okno();
        return;
    }
    QMainWindow::closeEvent(zdarzenie);
    // A raster still streaming is read for this window alone.
    if (zdarzenie->isAccepted() && obiekty::doczytywanie.zakoncz)
        obiekty::doczytywanie.zakoncz();
}

void TOpenGL::AutoRunTimer()
{
    AutoRun->stop();
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
}
