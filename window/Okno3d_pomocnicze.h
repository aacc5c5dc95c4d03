#pragma once

// What the window's own source files share, and nothing else includes.

#include <QElapsedTimer>
#include <QFont>

#include <functional>
#include <memory>

class QProgressDialog;
class QWidget;

// The window's face: "MS Sans Serif" at 11 pixels, or where that face is
// missing the nearest sans-serif face of that height.
QFont czcionka_okna(bool pogrubiona);

// The progress of one load, for as long as it lives: it takes the terrain's
// progress hook, and a load still running after half a second shows the
// modal dialog "Wczytywanie mapy…" with its percentage and "Anuluj", which
// stops the load. Events run from the hook, a few times a second, only while
// the dialog is up. The window's close while the dialog is up stops the load
// the same way, and the window closes once the load has ended.
class postep_wczytywania_okna {
public:
    explicit postep_wczytywania_okna(QWidget* rodzic);
    ~postep_wczytywania_okna();
    postep_wczytywania_okna(const postep_wczytywania_okna&) = delete;
    postep_wczytywania_okna& operator=(const postep_wczytywania_okna&) = delete;

    // Stops the load as "Anuluj" does; the window is closed after it.
    void zamknij_okno();

private:
    class zamkniecie_z_menedzera;

    bool postep(double ulamek);

    QWidget* rodzic_;
    std::unique_ptr<QProgressDialog> okno_;
    std::unique_ptr<zamkniecie_z_menedzera> zamkniecie_;
    std::function<bool(double)> poprzedni_;
    QElapsedTimer zegar_;
    qint64 zdarzenia_ms_ = 0;  // when events last ran
    bool zamknij_ = false;     // the window closes when the load has ended
};
