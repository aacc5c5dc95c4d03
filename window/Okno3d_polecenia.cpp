// The menu commands and the panels' buttons, how the menu reaches them, and
// map files dropped on the window.

#include "Okno3d.h"

#include "Nazwy_plikow.h"
#include "Powierzchnia.h"
#include "obiekty.h"

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFrame>
#include <QMetaObject>
#include <QMimeData>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

namespace {

// The files a drag carries, as bytes: every URL must be a local regular
// file, else the drag is none of the window's. The loader picks its reader
// by content, so any name will do.
QList<QByteArray> upuszczone_pliki(const QMimeData* dane) {
    if (!dane || !dane->hasUrls())
        return {};
    QList<QByteArray> pliki;
    for (const QUrl& adres : dane->urls()) {
        if (!adres.isLocalFile() || !(adres.host().isEmpty() || adres.host() == u"localhost"))
            return {};
        // The path's own bytes: toLocalFile() would decode them as UTF-8.
        const QByteArray sciezka =
            QByteArray::fromPercentEncoding(adres.path(QUrl::FullyEncoded).toLatin1());
        std::error_code blad;
        if (sciezka.isEmpty() || !std::filesystem::is_regular_file(sciezka.toStdString(), blad))
            return {};
        pliki.append(sciezka);
    }
    return pliki;
}

}  // namespace

void TOpenGL::polacz_polecenie(QAction* pozycja, void (TOpenGL::*polecenie)()) {
    connect(pozycja, &QAction::triggered, this, [this, pozycja, polecenie] {
        // The menu flips a checkable mark before it reports the click; put it
        // back, so that the command finds the state the user saw.
        if (pozycja->isCheckable())
            pozycja->setChecked(!pozycja->isChecked());
        // The command runs as an event of its own, after the menu has closed:
        // an error (a map that fails to load) then reaches the application's
        // handler without unwinding through the menu's code.
        QMetaObject::invokeMethod(this, polecenie, Qt::QueuedConnection);
    });
}

void TOpenGL::polacz_polecenia() {
    polacz_polecenie(Otwrzmapcyfrow1, &TOpenGL::Otwrzmapcyfrow1Click);
    polacz_polecenie(Zamknij1, &TOpenGL::Zamknij1Click);
    polacz_polecenie(Teren1, &TOpenGL::Teren1Click);
    polacz_polecenie(Poziomzerowy1, &TOpenGL::Poziomzerowy1Click);
    polacz_polecenie(Wyrnieniedepresji1, &TOpenGL::Wyrnieniedepresji1Click);
    polacz_polecenie(Wyrnieniedolin1, &TOpenGL::Wyrnieniedolin1Click);
    polacz_polecenie(Wyrnieniewyyn1, &TOpenGL::Wyrnieniewyyn1Click);
    polacz_polecenie(Wyrnieniegr1, &TOpenGL::Wyrnieniegr1Click);
    polacz_polecenie(Obrtpoziomy1, &TOpenGL::Obrtpoziomy1Click);
    polacz_polecenie(Ustawowietlenie1, &TOpenGL::Ustawowietlenie1Click);
    polacz_polecenie(Poziomprecyzji1, &TOpenGL::Poziomprecyzji1Click);
    polacz_polecenie(Siatka1, &TOpenGL::Siatka1Click);
    polacz_polecenie(Wypenienie1, &TOpenGL::Wypenienie1Click);
    polacz_polecenie(Kolorujteren1, &TOpenGL::Kolorujteren1Click);
    polacz_polecenie(Sterowanie1, &TOpenGL::Sterowanie1Click);
    polacz_polecenie(Oprogramie1, &TOpenGL::Oprogramie1Click);
    connect(SpeedButton1, &QToolButton::clicked, this, &TOpenGL::SpeedButton1Click,
            Qt::QueuedConnection);
    connect(SpeedButton2, &QToolButton::clicked, this, &TOpenGL::SpeedButton2Click,
            Qt::QueuedConnection);
}

void TOpenGL::polacz_przelaczniki() {
    // The mark is the switch as the user sees it and widok the one the frame
    // reads: whoever sets the mark (a command, the start, the menu's own
    // flip and its putting back) sets what is drawn, so the two never differ.
    const auto przelacznik = [this](QAction* pozycja, bool stan_widoku::*pole) {
        widok.*pole = pozycja->isChecked();
        connect(pozycja, &QAction::toggled, this, [this, pole](bool wlaczony) { widok.*pole = wlaczony; });
    };
    przelacznik(Teren1, &stan_widoku::teren);
    przelacznik(Poziomzerowy1, &stan_widoku::poziom_zerowy);
    przelacznik(Ustawowietlenie1, &stan_widoku::oswietlenie);
}

void TOpenGL::otworz_mape(const QString& sciezka) { otworz_mapy({QFile::encodeName(sciezka)}); }

namespace {

// A command that would load a map while the progress dialog runs events in
// the middle of a load waits, queued again, until that load has ended.
template <typename Polecenie>
bool odlozone_na_czas_wczytywania(TOpenGL* okno, Polecenie polecenie) {
    if (!obiekty::trwa_wczytywanie)
        return false;
    QMetaObject::invokeMethod(okno, std::move(polecenie), Qt::QueuedConnection);
    return true;
}

}  // namespace

void TOpenGL::otworz_mapy(const QList<QByteArray>& pliki) {
    if (odlozone_na_czas_wczytywania(this, [this, pliki] { otworz_mapy(pliki); }))
        return;
    nazwy_plikow(pliki);
    setWindowTitle(podpis_z_mapa(pliki, false));
    Teren1->setChecked(true);
}

void TOpenGL::Otwrzmapcyfrow1Click() {
    if (odlozone_na_czas_wczytywania(this, [this] { Otwrzmapcyfrow1Click(); }))
        return;
    QList<QByteArray> pliki;
    for (const QString& sciezka : wybierz_plik_mapy())
        if (!sciezka.isEmpty())
            pliki.append(bajty_sciezki(sciezka));
    if (pliki.isEmpty())
        return;
    otworz_mapy(pliki);
}

void TOpenGL::Zamknij1Click() { close(); }

void TOpenGL::Teren1Click() { Teren1->setChecked(!widok.teren); }

void TOpenGL::Poziomzerowy1Click() { Poziomzerowy1->setChecked(!widok.poziom_zerowy); }

// The four highlights and the mesh/fill pair are kept exclusive here, not by
// a QActionGroup: an exclusive group draws its items as radio items instead
// of check marks, and it unchecks the others inside the menu's own flip,
// before the command runs, so the flip could no longer be put back.
void TOpenGL::wyroznij(QAction* pozycja, std::int32_t tryb) {
    if (pozycja->isChecked()) {
        pozycja->setChecked(false);
        obiekty::ustaw_wyroznienie(0);
        return;
    }
    pozycja->setChecked(true);
    for (QAction* inna : {Wyrnieniedepresji1, Wyrnieniedolin1, Wyrnieniewyyn1, Wyrnieniegr1})
        if (inna != pozycja)
            inna->setChecked(false);
    obiekty::ustaw_wyroznienie(tryb);
}

void TOpenGL::Wyrnieniedepresji1Click() { wyroznij(Wyrnieniedepresji1, 1); }
void TOpenGL::Wyrnieniedolin1Click() { wyroznij(Wyrnieniedolin1, 2); }
void TOpenGL::Wyrnieniewyyn1Click() { wyroznij(Wyrnieniewyyn1, 3); }
void TOpenGL::Wyrnieniegr1Click() { wyroznij(Wyrnieniegr1, 4); }

void TOpenGL::Obrtpoziomy1Click() {
    Obrtpoziomy1->setChecked(!Obrtpoziomy1->isChecked());
    if (Obrtpoziomy1->isChecked())
        Obrot->start();
    else
        Obrot->stop();
}

void TOpenGL::Ustawowietlenie1Click() { Ustawowietlenie1->setChecked(!widok.oswietlenie); }

void TOpenGL::Poziomprecyzji1Click() { Panel1->show(); }

int TOpenGL::wartosc_precyzji() const {
    bool liczba = false;
    const int wartosc = SpinEdit1->cleanText().toInt(&liczba);
    if (!liczba)
        return SpinEdit1->minimum();
    // A value typed past the range counts as the nearest end of it: the
    // field offers 1 to 6, and a stride past the map draws nothing at all.
    return std::clamp(wartosc, SpinEdit1->minimum(), SpinEdit1->maximum());
}

void TOpenGL::SpeedButton1Click() {
    const int krok = wartosc_precyzji();
    obiekty::ustaw_precyzje(krok);
    // A raster's drawn cells end where the new stride ends them.
    odswiez_teren_widoku();
    // The field shows the value in use when the panel comes back.
    SpinEdit1->setValue(krok);
    const bool fokus_w_panelu = Panel1->isAncestorOf(QApplication::focusWidget());
    Panel1->hide();
    if (fokus_w_panelu)
        Powierzchnia->setFocus();  // the arrow keys move the view again
}

void TOpenGL::Siatka1Click() {
    Siatka1->setChecked(true);
    obiekty::ustaw_tryb_rysowania("siatka");
    Wypenienie1->setChecked(false);
}

void TOpenGL::Wypenienie1Click() {
    Siatka1->setChecked(false);
    obiekty::ustaw_tryb_rysowania("wypelnienie");
    Wypenienie1->setChecked(true);
}

void TOpenGL::Kolorujteren1Click() {
    Kolorujteren1->setChecked(!Kolorujteren1->isChecked());
    obiekty::ustaw_kolorowanie(Kolorujteren1->isChecked());
}

void TOpenGL::Sterowanie1Click() { Panel2->show(); }

void TOpenGL::SpeedButton2Click() { Panel2->hide(); }

void TOpenGL::Oprogramie1Click() {
    // None handed in (a window built without the program start) or none
    // left: nothing to show.
    if (!Oprogzie)
        return;
    Oprogzie->show();
    Oprogzie->raise();
    Oprogzie->activateWindow();
}

void TOpenGL::dragEnterEvent(QDragEnterEvent* zdarzenie) {
    if (!upuszczone_pliki(zdarzenie->mimeData()).isEmpty())
        zdarzenie->acceptProposedAction();
}

void TOpenGL::dropEvent(QDropEvent* zdarzenie) {
    const QList<QByteArray> pliki = upuszczone_pliki(zdarzenie->mimeData());
    if (pliki.isEmpty())
        return;
    zdarzenie->acceptProposedAction();
    // Opened after the drop has finished: the drag's source is not kept
    // waiting behind an error box, and an error reaches the one handler.
    QMetaObject::invokeMethod(
        this, [this, pliki] { otworz_mapy(pliki); }, Qt::QueuedConnection);
}
