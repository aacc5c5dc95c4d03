// The progress dialog of a long load.

#include "Okno3d_pomocnicze.h"

#include "Aplikacja.h"
#include "obiekty.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QPointer>
#include <QProgressDialog>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// A load that runs longer shows the dialog.
constexpr int prog_okna_ms = 500;
// While the dialog is up, events run this often: it paints, and "Anuluj"
// is seen.
constexpr qint64 odstep_zdarzen_ms = 50;

xcb_atom_t atom_x(xcb_connection_t* polaczenie, const char* nazwa)
{
    xcb_intern_atom_reply_t* odpowiedz = xcb_intern_atom_reply(
        polaczenie, xcb_intern_atom(polaczenie, 1, static_cast<std::uint16_t>(std::strlen(nazwa)), nazwa), nullptr);
    const xcb_atom_t atom = odpowiedz ? odpowiedz->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(odpowiedz);
    return atom;
}

}  // namespace

// The dialog is application-modal, and Qt drops the window manager's close
// of a window a modal one blocks before the window hears of it: on X11 the
// request (WM_DELETE_WINDOW) is taken here, on its way in, and handed to
// the window as its own close.
class postep_wczytywania_okna::zamkniecie_z_menedzera : public QAbstractNativeEventFilter {
public:
    explicit zamkniecie_z_menedzera(QWidget* okno) : okno_(okno)
    {
        const auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        if (!x11 || !x11->connection())
            return;
        protokoly_ = atom_x(x11->connection(), "WM_PROTOCOLS");
        usun_okno_ = atom_x(x11->connection(), "WM_DELETE_WINDOW");
        if (protokoly_ != XCB_ATOM_NONE && usun_okno_ != XCB_ATOM_NONE)
            QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~zamkniecie_z_menedzera() override
    {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& rodzaj, void* komunikat, qintptr*) override
    {
        if (rodzaj != "xcb_generic_event_t" || !okno_)
            return false;
        const auto* zdarzenie = static_cast<const xcb_generic_event_t*>(komunikat);
        if ((zdarzenie->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return false;
        const auto* wiadomosc = static_cast<const xcb_client_message_event_t*>(komunikat);
        const QWindow* uchwyt = okno_->windowHandle();
        if (wiadomosc->format != 32 || wiadomosc->type != protokoly_ || wiadomosc->data.data32[0] != usun_okno_ ||
            !uchwyt || wiadomosc->window != uchwyt->winId())
            return false;
        okno_->close();
        return true;
    }

private:
    QPointer<QWidget> okno_;
    xcb_atom_t protokoly_ = XCB_ATOM_NONE;
    xcb_atom_t usun_okno_ = XCB_ATOM_NONE;
};

postep_wczytywania_okna::postep_wczytywania_okna(QWidget* rodzic)
    : rodzic_(rodzic), okno_(std::make_unique<QProgressDialog>(QString::fromUtf8("Wczytywanie mapy\u2026"),
                                                               QStringLiteral("Anuluj"), 0, 100, rodzic)),
      zamkniecie_(std::make_unique<zamkniecie_z_menedzera>(rodzic ? rodzic->window() : nullptr))
{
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

postep_wczytywania_okna::~postep_wczytywania_okna()
{
    obiekty::postep_wczytywania = std::move(poprzedni_);
    // After the load, however it ended, and after the command that ran it.
    if (zamknij_ && rodzic_)
        QMetaObject::invokeMethod(rodzic_->window(), &QWidget::close, Qt::QueuedConnection);
}

void postep_wczytywania_okna::zamknij_okno()
{
    zamknij_ = true;
    okno_->cancel();
}

bool postep_wczytywania_okna::postep(double ulamek)
{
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
    return !okno_->wasCanceled() && !zamknij_;
}
