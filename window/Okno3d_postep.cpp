// The progress dialog of a long load.

#include "Okno3d_pomocnicze.h"

#include "Aplikacja.h"
#include "obiekty.h"

#include <QCoreApplication>
#include <QProgressDialog>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// A load that runs longer shows the dialog.
constexpr int prog_okna_ms = 500;
// While the dialog is up, events run this often: it paints, and "Anuluj"
// is seen.
constexpr qint64 odstep_zdarzen_ms = 50;

}  // namespace

postep_wczytywania_okna::postep_wczytywania_okna(QWidget* rodzic)
    : okno_(std::make_unique<QProgressDialog>(QString::fromUtf8("Wczytywanie mapy\u2026"),
                                              QStringLiteral("Anuluj"), 0, 100, rodzic)) {
    okno_->setWindowTitle(QString::fromUtf8(tytul_aplikacji));
    okno_->setWindowModality(Qt::ApplicationModal);
    // The main window stays on top; the dialog must not open behind it.
    okno_->setWindowFlag(Qt::WindowStaysOnTopHint);
    okno_->setMinimumDuration(prog_okna_ms);
    // It closes with the load, not when the bar is full.
    okno_->setAutoReset(false);
    okno_->setAutoClose(false);
    zegar_.start();
    poprzedni_ = std::exchange(obiekty::postep_wczytywania, [this](double ulamek) { return postep(ulamek); });
}

postep_wczytywania_okna::~postep_wczytywania_okna() { obiekty::postep_wczytywania = std::move(poprzedni_); }

bool postep_wczytywania_okna::postep(double ulamek) {
    // Nothing shows, and no event runs, in the first half second: a short
    // load ends as it would without the dialog.
    const qint64 teraz = zegar_.elapsed();
    if (teraz < prog_okna_ms)
        return true;
    // Once up, and modal, the dialog runs the events itself on each new value.
    const int procent = static_cast<int>(std::clamp(std::floor(ulamek * 100.0), 0.0, 100.0));
    if (procent != okno_->value())
        okno_->setValue(procent);
    if (!okno_->isVisible() && !okno_->wasCanceled())
        okno_->show();
    if (okno_->isVisible() && teraz - zdarzenia_ms_ >= odstep_zdarzen_ms) {
        zdarzenia_ms_ = teraz;
        QCoreApplication::processEvents();
    }
    return !okno_->wasCanceled();
}
