#pragma once

// What the window tests share: the application with the program's error
// handling, the main window as they take it, sample maps on disk, the
// error-box watcher and frame readings.

#include "Okno3d.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

class QWindow;

class QAction;
class QTemporaryDir;
class TPowierzchnia;

// How long a test waits for what must come: a window on screen, a frame, a
// box, a signal. Generous: on a fresh machine the first window waits for the
// font and shader caches to be built. A check that something does not come
// waits as long as it says, not this.
constexpr int czekaj_ms = 30000;

// Runs a Qt Test object inside the program's own application object.
int uruchom_testy(QObject& test, int argc, char** argv);

// The main window as the tests take it: built on the given command line (by
// default the program alone, no map), with its maximise a second after start
// stopped, so that it keeps the size it opens with and the layout, the
// panels' places and the frames stay those of that size.
class OknoTestowe : public TOpenGL {
public:
    explicit OknoTestowe(const QStringList& argumenty = QStringList{QStringLiteral("melvan3d")});
};

// Writes a map of wiersze x kolumny heights, one value a line, and returns its
// path.
QString zapisz_mape(const QTemporaryDir& folder, const QString& nazwa, int wiersze, int kolumny, double skala,
                    const std::function<int(int kolumna, int wiersz)>& wysokosc);

// Writes text as it stands (for broken maps).
QString zapisz_plik(const QTemporaryDir& folder, const QString& nazwa, const QByteArray& tresc);

// Watches for application-modal message boxes, notes what each one showed
// and presses its OK button, so that a test can go on past a modal box.
class ObserwatorBledow : public QObject {
    Q_OBJECT

public:
    struct Okno {
        QString tytul;
        QString tekst;
        int ikona = 0;      // QMessageBox::Icon
        int przyciski = 0;  // QMessageBox::StandardButtons
        int liczba_przyciskow = 0;
    };

    ObserwatorBledow();
    QList<Okno> okna;

private:
    void sprawdz();
    QTimer timer_;
};

// A window manager for the maximise, started for as long as this lives;
// where one runs already (the private display's), it gives up at once.
class MenedzerOkien {
public:
    MenedzerOkien();
    ~MenedzerOkien();
    MenedzerOkien(const MenedzerOkien&) = delete;
    MenedzerOkien& operator=(const MenedzerOkien&) = delete;

private:
    QProcess proces_;
};

// Asks the window to close as the window manager's close button does, from
// another client of the X server: WM_DELETE_WINDOW sent to its X window.
void zamknij_jak_menedzer_okien(QWidget& okno);
void zamknij_jak_menedzer_okien(quint32 okno_x);

// xdotool's answer on the test's display; empty when it finds nothing.
QString xdotool(const QStringList& argumenty);

// The native window the window system hands the pointer's events to at
// gdzie, a point of the window okno (its coordinates): the innermost one
// there, as the widgets lie (the drawing's own under the panels). gdzie
// comes back in its coordinates.
QWindow* okno_pod_wskaznikiem(QWidget& okno, QPoint& gdzie);

// The window's component of that objectName (each has its member's name:
// "Teren1", "Panel2", "Timer1", ...); a test without it ends at once.
template <typename T>
T* skladnik(const TOpenGL& okno, const QString& nazwa)
{
    T* s = okno.findChild<T*>(nazwa);
    if (!s)
        qFatal("the window has no %s", qPrintable(nazwa));
    return s;
}
// The same for a menu item, and for the GL surface.
QAction* pozycja(const TOpenGL& okno, const QString& nazwa);
TPowierzchnia* powierzchnia(const TOpenGL& okno);

// Triggers a menu item as the menu does and runs the command it queues.
void wybierz(TOpenGL& okno, QAction* pozycja);
void wybierz(TOpenGL& okno, const QString& nazwa);

// Shows the window and waits until it is on screen and has drawn a frame.
void pokaz_i_czekaj(TOpenGL& okno);

// The window's surface as a picture, rendered afresh.
QImage klatka(TOpenGL& okno);

// Pixels within tol of the colour in every component, and their bounds.
struct Obszar {
    int liczba = 0;
    QRect granice;
};
Obszar znajdz_kolor(const QImage& obraz, QColor kolor, int tol);

bool bliski(QColor a, QColor b, int tol);
