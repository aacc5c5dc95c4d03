// Start-up: the window's construction and its creation sequence, the map
// named on the command line, and the maximise a second after start.

#include "Okno3d.h"

#include "Aplikacja.h"
#include "Okno3d_pomocnicze.h"
#include "Powierzchnia.h"
#include "obiekty.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <string>
#include <vector>

QString plik_mapy;
QList<QByteArray> pliki_mapy;

namespace {

// The creation sequence runs as an event of its own, so that an error in it
// reaches the application's one error handler like any other event's.
QEvent::Type typ_utworzenia() {
    static const auto typ = static_cast<QEvent::Type>(QEvent::registerEventType());
    return typ;
}

}  // namespace

namespace {

// Bytes of the UTF-8 character starting at i, 1 where none starts there.
qsizetype dlugosc_znaku(const QByteArray& b, qsizetype i) {
    const auto bajt = [&](qsizetype k) { return static_cast<unsigned char>(b[k]); };
    const unsigned char z = bajt(i);
    const qsizetype n = z >= 0xC2 && z <= 0xDF ? 2 : z >= 0xE0 && z <= 0xEF ? 3
                      : z >= 0xF0 && z <= 0xF4 ? 4 : 1;
    if (i + n > b.size())
        return 1;
    for (qsizetype k = i + 1; k < i + n; ++k)
        if ((bajt(k) & 0xC0) != 0x80)
            return 1;
    return n;
}

}  // namespace

std::optional<QByteArray> argument_mapy(const QList<QByteArray>& argumenty) {
    // Empty arguments name nothing and are passed over.
    const auto pierwszy = std::find_if(argumenty.begin() + std::min<qsizetype>(1, argumenty.size()),
                                       argumenty.end(),
                                       [](const QByteArray& a) { return !a.isEmpty(); });
    if (pierwszy == argumenty.end())
        return std::nullopt;
    QByteArray nazwa = *pierwszy;
    // One character each side: a whole UTF-8 sequence, or a lone byte that
    // starts none.
    nazwa.remove(0, dlugosc_znaku(nazwa, 0));
    qsizetype koniec = nazwa.size() - 1;
    while (koniec > 0 && nazwa.size() - koniec < 4 &&
           (static_cast<unsigned char>(nazwa[koniec]) & 0xC0) == 0x80)
        --koniec;
    if (koniec >= 0 && dlugosc_znaku(nazwa, koniec) == nazwa.size() - koniec)
        nazwa.truncate(koniec);
    else
        nazwa.chop(1);
    return nazwa;
}

std::optional<QString> argument_mapy(const QStringList& argumenty) {
    QList<QByteArray> bajty;
    for (const QString& a : argumenty)
        bajty.append(a.toUtf8());
    if (const auto nazwa = argument_mapy(bajty))
        return QString::fromUtf8(*nazwa);
    return std::nullopt;
}

QList<QByteArray> pliki_z_wiersza_polecen(const QList<QByteArray>& argumenty) {
    if (argumenty.size() > 1 && argumenty[1] == znacznik_kafli) {
        QList<QByteArray> pliki;
        for (qsizetype i = 2; i < argumenty.size(); ++i)
            if (!argumenty[i].isEmpty())
                pliki.append(argumenty[i]);
        return pliki;
    }
    if (const auto nazwa = argument_mapy(argumenty))
        return {*nazwa};
    return {};
}

QList<QByteArray> argumenty_programu(int argc, char** argv) {
    QList<QByteArray> wynik;
    for (int i = 0; i < argc; ++i)
        wynik.append(QByteArray(argv[i]));
    return wynik;
}

QString nazwa_do_pokazania(const QByteArray& sciezka) { return QFile::decodeName(sciezka); }

QString podpis_z_mapa(const QList<QByteArray>& pliki, bool sciezka) {
    QString podpis = QString::fromUtf8(tytul_okna) + QStringLiteral(" - ");
    if (pliki.isEmpty())
        return podpis;
    const QByteArray& pierwszy = pliki.front();
    if (sciezka && pliki.size() == 1)
        return podpis + nazwa_do_pokazania(pierwszy);
    podpis += nazwa_do_pokazania(pierwszy.mid(pierwszy.lastIndexOf('/') + 1));
    if (pliki.size() > 1)
        podpis += QStringLiteral(" + ") + QString::number(pliki.size() - 1);
    return podpis;
}

namespace {

QList<QByteArray> zakodowane(const QStringList& argumenty) {
    QList<QByteArray> wynik;
    for (const QString& a : argumenty)
        wynik.append(QFile::encodeName(a));
    return wynik;
}

}  // namespace

TOpenGL::TOpenGL(const QStringList& argumenty, QWidget* parent)
    : TOpenGL(zakodowane(argumenty), parent) {}

TOpenGL::TOpenGL(const QList<QByteArray>& argumenty, QWidget* parent)
    : QMainWindow(parent), argumenty_(argumenty) {
    setObjectName(QStringLiteral("OpenGL"));
    setWindowTitle(QStringLiteral("Tolvar systems - Gravelin"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setFont(czcionka_okna(false));
    setBackgroundRole(QPalette::Button);
    obiekty::pokaz_informacje = &pokaz_informacje_po_zdarzeniu;

    utworz_powierzchnie();
    utworz_menu();
    utworz_panele();
    utworz_timery();
    utworz_okno_otwarcia();
    polacz_polecenia();
    umiesc_okno();
    setAcceptDrops(true);

    QEvent utworzenie(typ_utworzenia());
    QCoreApplication::sendEvent(this, &utworzenie);
}

TOpenGL::~TOpenGL() = default;

bool TOpenGL::event(QEvent* zdarzenie) {
    if (zdarzenie->type() == typ_utworzenia()) {
        FormCreate();
        return true;
    }
    return QMainWindow::event(zdarzenie);
}

void TOpenGL::FormCreate() {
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
    Odleglosc -= 800;
    obiekty::ustaw_precyzje(2);
    obiekty::ustaw_wyroznienie(0);
}

void TOpenGL::nazwa_pliku(const QString& nazwa) { nazwy_plikow({QFile::encodeName(nazwa)}); }

void TOpenGL::nazwy_plikow(const QList<QByteArray>& nazwy) {
    plik_mapy = nazwy.isEmpty() ? QString() : nazwa_do_pokazania(nazwy.front());
    pliki_mapy = nazwy;
    std::vector<std::string> bajty;
    for (const QByteArray& n : nazwy)
        bajty.push_back(n.toStdString());
    postep_wczytywania_okna postep(this);
    wczytywanie_ = &postep;
    const auto koniec = qScopeGuard([this] { wczytywanie_ = nullptr; });
    obiekty::wczytaj_mapy(bajty);
}

void TOpenGL::closeEvent(QCloseEvent* zdarzenie) {
    if (wczytywanie_) {
        zdarzenie->ignore();
        wczytywanie_->zamknij_okno();
        return;
    }
    QMainWindow::closeEvent(zdarzenie);
}

void TOpenGL::AutoRunTimer() {
    AutoRun->stop();
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
}
