/*
 * Support for the window tests: running a Qt Test object inside the program's application, looking
 * up the main window's named children, writing map files into a temporary folder, answering modal
 * message boxes, running a window manager, sending an X close request, finding the native window
 * under a point, and reading frames and counting pixels of a colour. Where a helper cannot do its
 * part (a missing child, an unwritable file, no X display, a silent xdotool), it ends the whole
 * run with qFatal.
 */
#include "pomocnicze.h"

#include "Aplikacja.h"
#include "Okno3d.h"
#include "Powierzchnia.h"

#include <QAbstractButton>
#include <QAction>
#include <QFile>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

#include "zapis_mapy.h"

int uruchom_testy(QObject& test, int argc, char** argv)
{
    nic_na_dysku();
    // Built before qExec, so that every test slot runs with this application object, which lives
    // until the tests return.
    TAplikacja aplikacja(argc, argv);
    przygotuj_sterte();  // as the program start does
    return QTest::qExec(&test, argc, argv);
}

OknoTestowe::OknoTestowe(const QStringList& argumenty) : TOpenGL(argumenty)
{
    // Stopped in the constructor, before the event loop can fire it; skladnik ends the run if the
    // window has no timer of that name.
    skladnik<QTimer>(*this, QStringLiteral("AutoRun"))->stop();
}

QAction* pozycja(const TOpenGL& okno, const QString& nazwa) { return skladnik<QAction>(okno, nazwa); }

TPowierzchnia* powierzchnia(const TOpenGL& okno)
{
    return skladnik<TPowierzchnia>(okno, QStringLiteral("Powierzchnia"));
}

QString zapisz_plik(const QTemporaryDir& folder, const QString& nazwa, const QByteArray& tresc)
{
    const QString sciezka = folder.filePath(nazwa);
    QFile plik(sciezka);
    // A short write fails too, so a test never reads a file cut short.
    if (!plik.open(QIODevice::WriteOnly) || plik.write(tresc) != tresc.size())
        qFatal("cannot write %s", qPrintable(sciezka));
    return sciezka;
}

QString zapisz_mape(const QTemporaryDir& folder, const QString& nazwa, int wiersze, int kolumny, double skala,
                    const std::function<int(int, int)>& wysokosc)
{
    const QString sciezka = folder.filePath(nazwa);
    // Bands: depressions, valleys, uplands, mountains.
    zapis_mapy::zapisz_mape(QFile::encodeName(sciezka).toStdString(), wiersze, kolumny,
                            QByteArray::number(skala).toStdString(), {-100, 0, 0, 50, 50, 100, 100, 200}, wysokosc);
    return sciezka;
}

ObserwatorBledow::ObserwatorBledow()
{
    // Polled every 20 ms, because the boxes are modal and a test's own code does not run until
    // they close.
    timer_.setInterval(20);
    connect(&timer_, &QTimer::timeout, this, &ObserwatorBledow::sprawdz);
    timer_.start();
}

void ObserwatorBledow::sprawdz()
{
    auto* okno = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // Other modal widgets, such as a progress dialog, are left alone.
    if (!okno || !okno->isVisible())
        return;
    okna.append({okno->windowTitle(), okno->text(), okno->icon(), static_cast<int>(okno->standardButtons()),
                 static_cast<int>(okno->buttons().size())});
    // A box with no OK button, such as a Yes/No question, is closed with reject() instead.
    if (QAbstractButton* ok = okno->button(QMessageBox::Ok))
        ok->click();
    else
        okno->reject();
}

MenedzerOkien::MenedzerOkien()
{
    proces_.start(QStringLiteral("openbox"), {});
    proces_.waitForStarted(czekaj_ms);
    QTest::qWait(300);
}

MenedzerOkien::~MenedzerOkien()
{
    // Terminated only when still running, since a manager that found another one already on the
    // display has exited by itself.
    if (proces_.state() != QProcess::NotRunning) {
        proces_.terminate();
        proces_.waitForFinished(czekaj_ms);
    }
}

namespace {

xcb_atom_t atom_x(xcb_connection_t* polaczenie, const char* nazwa)
{
    // With only_if_exists at 0, the server creates the atom if it has none. The reply is malloc'd
    // by xcb, hence std::free.
    xcb_intern_atom_reply_t* odpowiedz = xcb_intern_atom_reply(
        polaczenie, xcb_intern_atom(polaczenie, 0, static_cast<uint16_t>(std::strlen(nazwa)), nazwa), nullptr);
    if (!odpowiedz)
        qFatal("the X server gave no atom %s", nazwa);
    const xcb_atom_t atom = odpowiedz->atom;
    std::free(odpowiedz);
    return atom;
}

}  // namespace

void zamknij_jak_menedzer_okien(QWidget& okno)
{
    const QWindow* uchwyt = okno.windowHandle();
    if (!uchwyt)
        qFatal("the window has no X window");
    // X window ids are 32-bit, so the cast keeps the whole id.
    zamknij_jak_menedzer_okien(static_cast<quint32>(uchwyt->winId()));
}

void zamknij_jak_menedzer_okien(quint32 okno_x)
{
    // A separate connection makes the message come from another client, as the window manager's
    // would, rather than through Qt's own.
    xcb_connection_t* polaczenie = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(polaczenie))
        qFatal("no X display to send the close on");
    xcb_client_message_event_t zdarzenie{};
    zdarzenie.response_type = XCB_CLIENT_MESSAGE;
    // Format 32 means the payload is read as data32 words: the protocol atom, then a timestamp.
    zdarzenie.format = 32;
    zdarzenie.window = okno_x;
    zdarzenie.type = atom_x(polaczenie, "WM_PROTOCOLS");
    zdarzenie.data.data32[0] = atom_x(polaczenie, "WM_DELETE_WINDOW");
    zdarzenie.data.data32[1] = XCB_CURRENT_TIME;
    // Checked, so that the server has taken the request before the
    // connection closes: one sent and flushed just before was seen lost.
    xcb_generic_error_t* blad =
        xcb_request_check(polaczenie, xcb_send_event_checked(polaczenie, 0, zdarzenie.window, XCB_EVENT_MASK_NO_EVENT,
                                                             reinterpret_cast<const char*>(&zdarzenie)));
    if (blad)
        qFatal("the X server refused the close, error %d", blad->error_code);
    xcb_disconnect(polaczenie);
}

QString xdotool(const QStringList& argumenty)
{
    QProcess proces;
    proces.start(QStringLiteral("xdotool"), argumenty);
    if (!proces.waitForFinished(czekaj_ms))
        qFatal("xdotool did not answer");
    return QString::fromLocal8Bit(proces.readAllStandardOutput()).trimmed();
}

QWindow* okno_pod_wskaznikiem(QWidget& okno, QPoint& gdzie)
{
    const QPoint ekran = okno.mapToGlobal(gdzie);
    QWidget* widget = okno.childAt(gdzie);
    // Climbs to the nearest widget with a native window of its own, since only those receive the
    // pointer's events from the window system.
    while (widget && !widget->internalWinId())
        widget = widget->parentWidget();
    QWindow* cel = widget ? widget->windowHandle() : okno.windowHandle();
    // A window embedded in a widget lies over it.
    for (bool dalej = true; dalej;) {
        dalej = false;
        // Repeats one level at a time until no visible child window contains the point, so the
        // innermost one wins.
        for (QWindow* dziecko : cel->findChildren<QWindow*>(Qt::FindDirectChildrenOnly))
            if (dziecko->isVisible() && dziecko->geometry().contains(cel->mapFromGlobal(ekran))) {
                cel = dziecko;
                dalej = true;
                break;
            }
    }
    gdzie = cel->mapFromGlobal(ekran);
    return cel;
}

void wybierz(TOpenGL& okno, QAction* pozycja)
{
    pozycja->trigger();
    // Delivers the queued meta-calls to the window now, so the command the action queued has
    // finished when wybierz returns.
    QCoreApplication::sendPostedEvents(&okno, QEvent::MetaCall);
}

void wybierz(TOpenGL& okno, const QString& nazwa) { wybierz(okno, pozycja(okno, nazwa)); }

void pokaz_i_czekaj(TOpenGL& okno)
{
    QSignalSpy klatki(&okno, &TOpenGL::narysowano_klatke);
    okno.show();
    if (!QTest::qWaitForWindowExposed(&okno, czekaj_ms))
        qFatal("the window never came on screen");
    if (klatki.isEmpty() && !klatki.wait(czekaj_ms))
        qFatal("the window drew no frame");
}

// Converted so that every frame has the same pixel format before colours are compared.
QImage klatka(TOpenGL& okno) { return powierzchnia(okno)->grabFramebuffer().convertToFormat(QImage::Format_RGB32); }

bool bliski(QColor a, QColor b, int tol)
{
    // Alpha is not compared.
    return std::abs(a.red() - b.red()) <= tol && std::abs(a.green() - b.green()) <= tol &&
           std::abs(a.blue() - b.blue()) <= tol;
}

// The bounds are the union of 1x1 rectangles: hits at (2,3) and (5,4) give QRect(2,3,4,2). With no
// hits they stay an empty QRect and liczba is 0.
Obszar znajdz_kolor(const QImage& obraz, QColor kolor, int tol)
{
    Obszar wynik;
    for (int y = 0; y < obraz.height(); ++y)
        for (int x = 0; x < obraz.width(); ++x)
            if (bliski(obraz.pixelColor(x, y), kolor, tol)) {
                ++wynik.liczba;
                wynik.granice |= QRect(x, y, 1, 1);
            }
    return wynik;
}
