#pragma once

// The application object and the one place where errors are reported.

#include <QApplication>
#include <QString>

class QMessageBox;

// The application title: names the program and captions every error box.
inline constexpr const char* tytul_aplikacji = "Melvan 3D";

// Every event, timer tick and command of the program is delivered through
// notify; an exception that leaves one is shown in the error box there and
// the program goes on with the next event.
class TAplikacja : public QApplication {
    Q_OBJECT

public:
    TAplikacja(int& argc, char** argv);

    bool notify(QObject* odbiorca, QEvent* zdarzenie) override;
};

// The text of the error box: the message, with a full stop added unless it
// already ends in a character of code 46 ('.') or lower.
QString tekst_bledu(const QString& komunikat);

// Builds the error box for a message: application title, error icon, one OK
// button. The caller owns it.
QMessageBox* utworz_okno_bledu(const QString& komunikat);

// Shows the error box, modal, and returns when it is closed.
void pokaz_blad(const QString& komunikat);
