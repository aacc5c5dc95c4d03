// Start-up: the window's construction and its creation sequence, the map
// named on the command line, and the maximise a second after start.

#include "Okno3d.h"

#include "Okno3d_pomocnicze.h"
#include "Powierzchnia.h"
#include "obiekty.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>

#include <algorithm>

QString plik_mapy;

namespace {

// The creation sequence runs as an event of its own, so that an error in it
// reaches the application's one error handler like any other event's.
QEvent::Type typ_utworzenia() {
    static const auto typ = static_cast<QEvent::Type>(QEvent::registerEventType());
    return typ;
}

}  // namespace

std::optional<QString> argument_mapy(const QStringList& argumenty) {
    // Empty arguments name nothing and are passed over.
    const auto pierwszy = std::find_if(argumenty.begin() + std::min<qsizetype>(1, argumenty.size()),
                                       argumenty.end(),
                                       [](const QString& a) { return !a.isEmpty(); });
    if (pierwszy == argumenty.end())
        return std::nullopt;
    QString nazwa = *pierwszy;
    // One character each side, a surrogate pair counting as one.
    const auto para = [&](qsizetype i) {
        return i >= 0 && i + 1 < nazwa.size() && nazwa[i].isHighSurrogate() &&
               nazwa[i + 1].isLowSurrogate();
    };
    nazwa.remove(0, para(0) ? 2 : 1);
    nazwa.chop(para(nazwa.size() - 2) ? 2 : 1);
    return nazwa;
}

TOpenGL::TOpenGL(const QStringList& argumenty, QWidget* parent)
    : QMainWindow(parent), argumenty_(argumenty) {
    setObjectName(QStringLiteral("OpenGL"));
    setWindowTitle(QStringLiteral("Tolvar systems - Gravelin"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setFont(czcionka_okna(false));
    setBackgroundRole(QPalette::Button);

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
    if (const auto nazwa = argument_mapy(argumenty_)) {
        nazwa_pliku(*nazwa);
        setWindowTitle(QString::fromUtf8(tytul_okna) + QStringLiteral(" - ") + *nazwa);
        Teren1->setChecked(true);
    }
    Odleglosc -= 800;
    obiekty::ustaw_precyzje(2);
    obiekty::ustaw_wyroznienie(0);
}

void TOpenGL::nazwa_pliku(const QString& nazwa) {
    plik_mapy = nazwa;
    obiekty::wczytaj_mape(QFile::encodeName(plik_mapy).toStdString());
}

void TOpenGL::AutoRunTimer() {
    AutoRun->stop();
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
}
