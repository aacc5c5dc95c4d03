#include "Oprogziefrm.h"

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <QShowEvent>
#include <QToolButton>

#include <algorithm>

// The resource file lives in this static library; the linker keeps it only
// when something names it.
static void zaladuj_zasoby() { Q_INIT_RESOURCE(oprogzie); }

namespace {

constexpr int szerokosc = 409;
constexpr int wysokosc = 293;

// "MS Sans Serif" at a pixel height; where the face is missing, the nearest
// sans-serif face of that height.
QFont czcionka(int piksele, bool pogrubiona)
{
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(piksele);
    f.setBold(pogrubiona);
    return f;
}

struct Wiersz {
    const char* nazwa;
    int gora;
    int wysokosc;
    int piksele;
    bool pogrubiony;
    QColor kolor;  // invalid: the window-text colour
    const char* tekst;
};

QLabel* etykieta(QWidget* rodzic, const Wiersz& w)
{
    auto* e = new QLabel(rodzic);
    e->setObjectName(QString::fromLatin1(w.nazwa));
    e->setTextFormat(Qt::PlainText);
    e->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    e->setFont(czcionka(w.piksele, w.pogrubiony));
    if (w.kolor.isValid()) {
        QPalette p = e->palette();
        p.setColor(QPalette::WindowText, w.kolor);
        e->setPalette(p);
    }
    e->setText(QString::fromUtf8(w.tekst));
    e->setGeometry(8, w.gora, 393, w.wysokosc);
    return e;
}

}  // namespace

TOprogzie::TOprogzie(QWidget* parent) : QDialog(parent)
{
    zaladuj_zasoby();
    setObjectName(QStringLiteral("Oprogzie"));
    setWindowTitle(QStringLiteral("O programie..."));
    // A dialog border with a close box only: no resizing, no help button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint);
    setModal(false);
    setFixedSize(szerokosc, wysokosc);
    setFont(czcionka(11, false));

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(QPixmap(QStringLiteral(":/oprogzie/oko.jpg")));
    Image1->setGeometry(0, 0, szerokosc, wysokosc);

    const QColor szary(128, 128, 128);
    const QColor czarny(0, 0, 0);
    Label1 = etykieta(this, {"Label1", 8, 16, 13, true, {}, "Melvan 3D – trójwymiarowa przeglądarka"});
    Label3 = etykieta(this, {"Label3", 24, 16, 13, true, {}, "cyfrowych map terenu"});
    Label7 = etykieta(this, {"Label7", 63, 16, 8, false, szary, "Moduł 1: pozyskiwanie danych wysokościowych"});
    Label5 = etykieta(this, {"Label5", 80, 17, 11, false, szary, "Moduł 2: przygotowanie map cyfrowych terenu"});
    Label6 = etykieta(this, {"Label6", 99, 16, 13, true, czarny, "Moduł 3: Melvan 3D – przeglądarka map"});
    Label4 = etykieta(this, {"Label4", 208, 16, 13, true, {}, wersja_oprogramowania});
    Label2 = etykieta(this, {"Label2", 240, 16, 13, true, {}, "Opracował zespół Melvan 3D"});

    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setAutoRaise(true);
    SpeedButton1->setText(QStringLiteral("OK"));
    SpeedButton1->setGeometry(376, 264, 23, 22);
    connect(SpeedButton1, &QToolButton::clicked, this, &TOprogzie::SpeedButton1Click);
}

void TOprogzie::setVisible(bool widoczne)
{
    if (widoczne && !isVisible())
        wysrodkuj();
    QDialog::setVisible(widoczne);
}

void TOprogzie::wysrodkuj()
{
    const QWidget* nad = parentWidget() ? parentWidget()->window() : nullptr;
    if (!nad || !nad->isVisible())
        return;
    // The frame is known once the window has been on screen; before that
    // the main window's frame, from the same window manager, stands for it.
    QSize rozmiar = frameGeometry().size();
    if (!testAttribute(Qt::WA_WState_Created) || rozmiar == size())
        rozmiar = size() + (nad->frameGeometry().size() - nad->size());
    QPoint lewy_gorny = nad->frameGeometry().center() - QPoint(rozmiar.width() / 2, rozmiar.height() / 2);
    // A main window partly off the screen does not take this one with it.
    if (const QScreen* ekran = nad->screen()) {
        const QRect obszar = ekran->availableGeometry();
        lewy_gorny.setX(
            std::clamp(lewy_gorny.x(), obszar.left(), std::max(obszar.left(), obszar.right() + 1 - rozmiar.width())));
        lewy_gorny.setY(
            std::clamp(lewy_gorny.y(), obszar.top(), std::max(obszar.top(), obszar.bottom() + 1 - rozmiar.height())));
    }
    move(lewy_gorny);
}

void TOprogzie::showEvent(QShowEvent* zdarzenie)
{
    QDialog::showEvent(zdarzenie);
    if (!zdarzenie->spontaneous())
        FormShow();
}

void TOprogzie::FormShow() { Label4->setText(QString::fromUtf8(wersja_oprogramowania)); }

void TOprogzie::SpeedButton1Click() { close(); }
