#pragma once

// The application object and the one place where errors are reported.

#include "Sterta.h"

#include <QApplication>
#include <QString>

#include <exception>
#include <stdexcept>
#include <string>

class QMessageBox;

// The application title: names the program and captions every error box.
inline constexpr const char* tytul_aplikacji = "Melvan 3D";

// An error the program cannot go on after (the surface has no GL context).
// The handler writes it to standard error as well, shows the error box where
// the platform puts windows on a screen, and ends the program with status 1.
class blad_krytyczny : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The viewer writes nothing: Qt's file dialog would keep its history in
// QtProject.conf, so the user's settings get a place where no file can be
// made; Mesa and Qt would keep compiled shaders under $HOME, so their disk
// caches are switched off. Called before the application is built: the GL
// driver reads its settings as the platform loads it.
void nic_na_dysku();

// Every event, timer tick and command of the program is delivered through
// notify; an exception that leaves one is shown in the error box there and
// the program goes on with the next event, unless it is a blad_krytyczny.
// Whoever builds one that will draw calls przygotuj_sterte() (Sterta.h)
// next, before any window, as the program start does.
class TAplikacja : public QApplication {
    Q_OBJECT

public:
    TAplikacja(int& argc, char** argv);

    bool notify(QObject* odbiorca, QEvent* zdarzenie) override;
};

// The text of the error box: the message, with a full stop added unless it
// already ends in a character of code 46 ('.') or lower.
QString tekst_okna_bledu(const QString& komunikat);

// Builds the error box for a message: application title, error icon, one OK
// button. The caller owns it.
QMessageBox* utworz_okno_bledu(const QString& komunikat);

// Shows the error box, modal, and returns when it is closed.
void pokaz_blad(const QString& komunikat);

// Whether the platform draws windows nowhere anyone sees (offscreen,
// minimal): no box is shown there, and no picture.
bool okna_niewidoczne();

// Builds the information box: application title, information icon, one OK
// button, over the always-on-top main window. The caller owns it.
QMessageBox* utworz_okno_informacji(const QString& tekst);

// The terrain's information hook: the box opens in an event of its own,
// after the load that spoke has returned or failed, so the load and its
// error route run undisturbed.
void pokaz_informacje_po_zdarzeniu(const std::string& tekst);

// Hands an error caught where it must not unwind any further (Qt's painting
// and GL set-up, which are not built to be unwound through) on to the
// application: it is raised again in an event of its own, and reported there.
void zglos_w_zdarzeniu(std::exception_ptr blad);

// Runs an entry point that Qt calls from deep inside its own event handling,
// handing any error on with zglos_w_zdarzeniu.
template <typename Funkcja>
void bez_wyjatku_przez_qt(Funkcja&& funkcja)
{
    try {
        funkcja();
    } catch (...) {
        zglos_w_zdarzeniu(std::current_exception());
    }
}
