// The menu commands and the panels' buttons, how the buttons reach theirs,
// and map files dropped on the window.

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
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <utility>

namespace {

// The files a drag carries, as bytes: every URL must be a local regular
// file, else the drag is none of the window's. The loader picks its reader
// by content, so any name will do.
QList<QByteArray> upuszczone_pliki(const QMimeData* dane)
{
    if (!dane || !dane->hasUrls())
        return {};
    QList<QByteArray> pliki;
    for (const QUrl& adres : dane->urls()) {
        if (!adres.isLocalFile() || !(adres.host().isEmpty() || adres.host() == u"localhost"))
            return {};
        // The path's own bytes: toLocalFile() would decode them as UTF-8.
        const QByteArray sciezka = QByteArray::fromPercentEncoding(adres.path(QUrl::FullyEncoded).toLatin1());
        std::error_code blad;
        if (sciezka.isEmpty() || !std::filesystem::is_regular_file(sciezka.toStdString(), blad))
            return {};
        pliki.append(sciezka);
    }
    return pliki;
}

}  // namespace

void TOpenGL::polacz_przyciski()
{
    // Queued as the menu's commands are (utworz_menu).
    connect(SpeedButton1, &QToolButton::clicked, this, &TOpenGL::SpeedButton1Click, Qt::QueuedConnection);
    connect(SpeedButton2, &QToolButton::clicked, this, &TOpenGL::SpeedButton2Click, Qt::QueuedConnection);
}

void TOpenGL::otworz_mape(const QString& sciezka) { otworz_mapy({QFile::encodeName(sciezka)}); }

namespace {

// A command that would load a map while the progress dialog runs events in
// the middle of a load waits, queued again, until that load has ended.
template <typename Polecenie>
bool odlozone_na_czas_wczytywania(TOpenGL* okno, Polecenie polecenie)
{
    if (!obiekty::trwa_wczytywanie)
        return false;
    QMetaObject::invokeMethod(okno, std::move(polecenie), Qt::QueuedConnection);
    return true;
}

}  // namespace

void TOpenGL::otworz_mapy(const QList<QByteArray>& pliki)
{
    if (odlozone_na_czas_wczytywania(this, [this, pliki] { otworz_mapy(pliki); }))
        return;
    nazwy_plikow(pliki);
    setWindowTitle(podpis_z_mapa(pliki, false));
    Teren1->setChecked(true);
}

void TOpenGL::Otwrzmapcyfrow1Click()
{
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

// The scene switches: the frame draws as the mark says, whoever set it.
void TOpenGL::Teren1Click() { widok.teren = Teren1->isChecked(); }

void TOpenGL::Poziomzerowy1Click() { widok.poziom_zerowy = Poziomzerowy1->isChecked(); }

void TOpenGL::Ustawowietlenie1Click() { widok.oswietlenie = Ustawowietlenie1->isChecked(); }

namespace {

// The highlights' group has left this item checked (the others unchecked)
// or, where it was the checked one, none.
void wyroznij(const QAction* pozycja, std::int32_t tryb)
{
    obiekty::ustaw_wyroznienie(pozycja->isChecked() ? tryb : 0);
}

}  // namespace

void TOpenGL::Wyrnieniedepresji1Click() { wyroznij(Wyrnieniedepresji1, 1); }
void TOpenGL::Wyrnieniedolin1Click() { wyroznij(Wyrnieniedolin1, 2); }
void TOpenGL::Wyrnieniewyyn1Click() { wyroznij(Wyrnieniewyyn1, 3); }
void TOpenGL::Wyrnieniegr1Click() { wyroznij(Wyrnieniegr1, 4); }

void TOpenGL::Obrtpoziomy1Click()
{
    if (Obrtpoziomy1->isChecked())
        Obrot->start();
    else
        Obrot->stop();
}

void TOpenGL::Poziomprecyzji1Click() { Panel1->show(); }

int TOpenGL::wartosc_precyzji() const
{
    bool liczba = false;
    const int wartosc = SpinEdit1->cleanText().toInt(&liczba);
    if (!liczba)
        return SpinEdit1->minimum();
    // A value typed past the range counts as the nearest end of it: the
    // field offers 1 to 6, and a stride past the map draws nothing at all.
    return std::clamp(wartosc, SpinEdit1->minimum(), SpinEdit1->maximum());
}

void TOpenGL::SpeedButton1Click()
{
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

// Their group keeps one of the two checked, a click on the checked one
// too: each click draws as its item says.
void TOpenGL::Siatka1Click() { obiekty::ustaw_tryb_rysowania("siatka"); }

void TOpenGL::Wypenienie1Click() { obiekty::ustaw_tryb_rysowania("wypelnienie"); }

void TOpenGL::Kolorujteren1Click() { obiekty::ustaw_kolorowanie(Kolorujteren1->isChecked()); }

void TOpenGL::Sterowanie1Click() { Panel2->show(); }

void TOpenGL::SpeedButton2Click() { Panel2->hide(); }

void TOpenGL::Oprogramie1Click()
{
    // None handed in (a window built without the program start) or none
    // left: nothing to show.
    if (!Oprogzie)
        return;
    Oprogzie->show();
    Oprogzie->raise();
    Oprogzie->activateWindow();
}

void TOpenGL::dragEnterEvent(QDragEnterEvent* zdarzenie)
{
    if (!upuszczone_pliki(zdarzenie->mimeData()).isEmpty())
        zdarzenie->acceptProposedAction();
}

void TOpenGL::dropEvent(QDropEvent* zdarzenie)
{
    const QList<QByteArray> pliki = upuszczone_pliki(zdarzenie->mimeData());
    if (pliki.isEmpty())
        return;
    zdarzenie->acceptProposedAction();
    // Opened after the drop has finished: the drag's source is not kept
    // waiting behind an error box, and an error reaches the one handler.
    QMetaObject::invokeMethod(
        this, [this, pliki] { otworz_mapy(pliki); }, Qt::QueuedConnection);
}
