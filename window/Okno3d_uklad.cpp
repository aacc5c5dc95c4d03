// The window's layout: the surface and what it reports, the menus and their
// access letters, the two panels over the surface, the timers, the open
// dialog and the window's first place on the screen.

#include "Okno3d.h"

#include "Okno3d_pomocnicze.h"
#include "Powierzchnia.h"

#include <QActionGroup>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionMenuItem>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstddef>

QFont czcionka_okna(bool pogrubiona)
{
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(11);
    f.setBold(pogrubiona);
    return f;
}

namespace {

// a * b / c, the product in 64 bits, rounded half away from zero.
int pomnoz_i_podziel(int a, int b, int c)
{
    const long long iloczyn = static_cast<long long>(a) * b;
    const long long polowa = c / 2;
    return static_cast<int>(iloczyn >= 0 ? (iloczyn + polowa) / c : (iloczyn - polowa) / c);
}

// Panel2 keeps its horizontal centre at the fraction of the client width it
// had in the layout: centre 499 of 615 pixels.
constexpr int panel2_srodek = 499;
constexpr int panel2_szerokosc = 209;

// Gives every item of a menu an access letter of its own: the first free
// letter that starts a word, else the first free letter anywhere.
void nadaj_klawisze_dostepu(const QList<QAction*>& pozycje)
{
    QString uzyte;
    for (QAction* pozycja : pozycje) {
        if (pozycja->isSeparator())
            continue;
        const QString podpis = pozycja->text();
        qsizetype wybrany = -1;
        for (int przebieg = 0; przebieg < 2 && wybrany < 0; ++przebieg) {
            for (qsizetype i = 0; i < podpis.size(); ++i) {
                const QChar z = podpis[i];
                if (!z.isLetterOrNumber() || uzyte.contains(z.toLower()))
                    continue;
                const bool poczatek_slowa = i == 0 || !podpis[i - 1].isLetterOrNumber();
                if (przebieg == 0 && !poczatek_slowa)
                    continue;
                wybrany = i;
                break;
            }
        }
        QString tekst;
        for (qsizetype i = 0; i < podpis.size(); ++i) {
            if (i == wybrany) {
                tekst += u'&';
                uzyte += podpis[i].toLower();
            }
            tekst += podpis[i];
            if (podpis[i] == u'&')
                tekst += u'&';  // a literal ampersand, not a second access letter
        }
        pozycja->setText(tekst);
    }
}

// A drop-down menu of the window. Its grouped items keep their check marks:
// Qt would draw an exclusive group's items as radio items.
class TMenu : public QMenu {
public:
    using QMenu::QMenu;

protected:
    void initStyleOption(QStyleOptionMenuItem* opcja, const QAction* pozycja) const override
    {
        QMenu::initStyleOption(opcja, pozycja);
        if (opcja->checkType == QStyleOptionMenuItem::Exclusive)
            opcja->checkType = QStyleOptionMenuItem::NonExclusive;
    }
};

struct menu_okna {
    QMenu* TOpenGL::*menu;
    const char* nazwa;  // its objectName
    const char* podpis;
};

enum class rodzaj_pozycji {
    polecenie,    // a command, run after the click
    zaznaczana,   // the same, with a check mark the menu has set before
    przelacznik,  // a check mark whose handler runs whenever it changes
    separator,
};

// Which marks are exclusive: none; one of two (Siatka, Wypełnienie); one or
// none (the four highlights).
enum class grupa_pozycji { zadna, tryb_rysowania, wyroznienia };

struct pozycja_menu {
    QMenu* TOpenGL::*menu;
    QAction* TOpenGL::*akcja;
    const char* nazwa;  // its objectName
    const char* podpis;
    rodzaj_pozycji rodzaj;
    grupa_pozycji grupa;
    void (TOpenGL::*polecenie)();
};

QToolButton* plaski_przycisk(QWidget* rodzic, const char* nazwa, const QString& podpis, const QRect& miejsce)
{
    auto* przycisk = new QToolButton(rodzic);
    przycisk->setObjectName(QString::fromLatin1(nazwa));
    przycisk->setAutoRaise(true);
    // Flat buttons never take the focus from the view.
    przycisk->setFocusPolicy(Qt::NoFocus);
    przycisk->setText(podpis);
    przycisk->setGeometry(miejsce);
    return przycisk;
}

QFrame* panel(QWidget* rodzic, const char* nazwa, const QRect& miejsce)
{
    auto* p = new QFrame(rodzic);
    p->setObjectName(QString::fromLatin1(nazwa));
    p->setFrameStyle(QFrame::Panel | QFrame::Raised);
    p->setAutoFillBackground(true);
    p->setBackgroundRole(QPalette::Button);
    // A drag that starts on a panel belongs to the panel, and a pointer
    // passing over it is not the view's.
    p->setAttribute(Qt::WA_NoMousePropagation);
    // The drawing is a native window of its own: only a native window is
    // seen over it. The panel's alone: the widgets around it stay Qt's own.
    p->setAttribute(Qt::WA_DontCreateNativeAncestors);
    p->setAttribute(Qt::WA_NativeWindow);
    p->setGeometry(miejsce);
    p->hide();
    return p;
}

QLabel* etykieta(QWidget* rodzic, const char* nazwa, const char* tekst, QPoint miejsce)
{
    auto* e = new QLabel(rodzic);
    e->setObjectName(QString::fromLatin1(nazwa));
    e->setTextFormat(Qt::PlainText);  // the runs of blanks line the colons up
    e->setText(QString::fromUtf8(tekst));
    e->setFont(czcionka_okna(true));
    e->move(miejsce);
    // Sized to its text, so a substitute face wider than the original
    // still shows the whole line.
    e->adjustSize();
    return e;
}

// Sets a timer's interval, held to najkrotszy_odstep_timera_ms at least.
void ustaw_odstep(QTimer& timer, int ms)
{
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(std::max(ms, najkrotszy_odstep_timera_ms));
}

}  // namespace

void TOpenGL::utworz_powierzchnie()
{
    Powierzchnia = new TPowierzchnia(this);
    Powierzchnia->setObjectName(QStringLiteral("Powierzchnia"));
    // The context is set up when it comes up and again after every resize;
    // the frame and the navigation answer what the surface reports.
    connect(Powierzchnia, &TPowierzchnia::kontekst_gotowy, this, &TOpenGL::ustanow_kontekst);
    connect(Powierzchnia, &TPowierzchnia::kontekst_zmienil_rozmiar, this, &TOpenGL::ustanow_kontekst);
    connect(Powierzchnia, &TPowierzchnia::brak_kontekstu, this, &TOpenGL::brak_kontekstu);
    connect(Powierzchnia, &TPowierzchnia::rysowanie, this, &TOpenGL::FormPaint);
    connect(Powierzchnia, &TPowierzchnia::zmiana_rozmiaru, this, &TOpenGL::FormResize);
    connect(Powierzchnia, &TPowierzchnia::ruch_myszy, this, &TOpenGL::FormMouseMove);
    connect(Powierzchnia, &TPowierzchnia::klawisz, this, &TOpenGL::FormKeyDown);
    connect(Powierzchnia, &TPowierzchnia::znak, this, &TOpenGL::FormKeyPress);
    connect(Powierzchnia, &TPowierzchnia::kolko, this, &TOpenGL::FormMouseWheel);
    setCentralWidget(Powierzchnia);
    // The view holds the keyboard from the start; nothing has to be clicked.
    setFocusProxy(Powierzchnia);
    Powierzchnia->setFocus();
}

void TOpenGL::utworz_menu()
{
    using T = TOpenGL;
    using enum rodzaj_pozycji;
    using enum grupa_pozycji;
    static constexpr menu_okna menu[] = {
        {&T::Plik1, "Plik1", "Plik"},
        {&T::Obiekty1, "Obiekty1", "Obiekty"},
        {&T::Operacje1, "Operacje1", "Operacje"},
        {&T::Animacja1, "Animacja1", "Animacja"},
        {&T::Ustawienia1, "Ustawienia1", "Ustawienia"},
        {&T::Pomoc1, "Pomoc1", "Pomoc"},
    };
    // In the menus' order, each menu's items in their order; a row a line.
    // clang-format off
    static constexpr pozycja_menu pozycje[] = {
        {&T::Plik1, &T::Otwrzmapcyfrow1, "Otwrzmapcyfrow1", "Otwórz mapę cyfrową", polecenie, zadna, &T::Otwrzmapcyfrow1Click},
        {&T::Plik1, &T::N1, "N1", "", separator, zadna, nullptr},
        {&T::Plik1, &T::Zamknij1, "Zamknij1", "Zamknij", polecenie, zadna, &T::Zamknij1Click},
        {&T::Obiekty1, &T::Teren1, "Teren1", "Teren", przelacznik, zadna, &T::Teren1Click},
        {&T::Obiekty1, &T::Poziomzerowy1, "Poziomzerowy1", "Poziom zerowy", przelacznik, zadna, &T::Poziomzerowy1Click},
        {&T::Operacje1, &T::Wyrnieniedepresji1, "Wyrnieniedepresji1", "Wyróżnienie depresji", zaznaczana, wyroznienia, &T::Wyrnieniedepresji1Click},
        {&T::Operacje1, &T::Wyrnieniedolin1, "Wyrnieniedolin1", "Wyróżnienie dolin", zaznaczana, wyroznienia, &T::Wyrnieniedolin1Click},
        {&T::Operacje1, &T::Wyrnieniewyyn1, "Wyrnieniewyyn1", "Wyróżnienie wyżyn", zaznaczana, wyroznienia, &T::Wyrnieniewyyn1Click},
        {&T::Operacje1, &T::Wyrnieniegr1, "Wyrnieniegr1", "Wyróżnienie gór", zaznaczana, wyroznienia, &T::Wyrnieniegr1Click},
        {&T::Animacja1, &T::Obrtpoziomy1, "Obrtpoziomy1", "Obrót poziomy", zaznaczana, zadna, &T::Obrtpoziomy1Click},
        {&T::Ustawienia1, &T::Ustawowietlenie1, "Ustawowietlenie1", "Ustaw oświetlenie", przelacznik, zadna, &T::Ustawowietlenie1Click},
        {&T::Ustawienia1, &T::Poziomprecyzji1, "Poziomprecyzji1", "Poziom precyzji", polecenie, zadna, &T::Poziomprecyzji1Click},
        {&T::Ustawienia1, &T::N2, "N2", "", separator, zadna, nullptr},
        {&T::Ustawienia1, &T::Siatka1, "Siatka1", "Siatka", zaznaczana, tryb_rysowania, &T::Siatka1Click},
        {&T::Ustawienia1, &T::Wypenienie1, "Wypenienie1", "Wypełnienie", zaznaczana, tryb_rysowania, &T::Wypenienie1Click},
        {&T::Ustawienia1, &T::Kolorujteren1, "Kolorujteren1", "Koloruj teren", zaznaczana, zadna, &T::Kolorujteren1Click},
        {&T::Pomoc1, &T::Sterowanie1, "Sterowanie1", "Sterowanie widokiem", polecenie, zadna, &T::Sterowanie1Click},
        {&T::Pomoc1, &T::N3, "N3", "", separator, zadna, nullptr},
        {&T::Pomoc1, &T::Oprogramie1, "Oprogramie1", "O programie...", polecenie, zadna, &T::Oprogramie1Click},
    };
    // clang-format on

    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    for (const menu_okna& m : menu) {
        auto* nowe = new TMenu(QString::fromUtf8(m.podpis), MainMenu1);
        nowe->setObjectName(QString::fromLatin1(m.nazwa));
        MainMenu1->addMenu(nowe);
        this->*m.menu = nowe;
    }

    const auto grupa = [this](const char* nazwa, QActionGroup::ExclusionPolicy zasada) {
        auto* g = new QActionGroup(this);
        g->setObjectName(QString::fromLatin1(nazwa));
        g->setExclusionPolicy(zasada);
        return g;
    };
    QActionGroup* const grupy[] = {
        nullptr,
        grupa("TrybRysowania1", QActionGroup::ExclusionPolicy::Exclusive),
        grupa("Wyroznienia1", QActionGroup::ExclusionPolicy::ExclusiveOptional),
    };

    for (const pozycja_menu& p : pozycje) {
        QMenu* m = this->*p.menu;
        QAction* a = p.rodzaj == separator ? m->addSeparator() : m->addAction(QString::fromUtf8(p.podpis));
        a->setObjectName(QString::fromLatin1(p.nazwa));
        this->*p.akcja = a;
        a->setCheckable(p.rodzaj == zaznaczana || p.rodzaj == przelacznik);
        if (QActionGroup* g = grupy[static_cast<std::size_t>(p.grupa)])
            g->addAction(a);
        if (p.rodzaj == przelacznik) {
            connect(a, &QAction::toggled, this, p.polecenie);
            (this->*p.polecenie)();  // the frame follows the mark from the start
        } else if (p.polecenie) {
            // After the menu has closed: an error (a map that fails to
            // load) then reaches the application's handler without
            // unwinding through the menu's code.
            connect(a, &QAction::triggered, this, p.polecenie, Qt::QueuedConnection);
        }
    }
    Siatka1->setChecked(true);

    nadaj_klawisze_dostepu(MainMenu1->actions());
    for (const menu_okna& m : menu)
        nadaj_klawisze_dostepu((this->*m.menu)->actions());
}

void TOpenGL::utworz_panele()
{
    // Native panels would otherwise make every widget beside them native as
    // well, the windows among them created (and so marked shown) with them.
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    Panel1 = panel(Powierzchnia, "Panel1", QRect(8, 8, 185, 41));
    SpinEdit1 = new QSpinBox(Panel1);
    SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
    SpinEdit1->setGeometry(24, 11, 49, 22);
    SpinEdit1->setRange(1, 6);
    SpinEdit1->setValue(2);
    // A click anywhere on the panel, "OK" included, keeps the focus in the
    // field: it would otherwise pass to the view, and the field, losing it,
    // would put back its last value before "OK" reads what it showed.
    Panel1->setFocusPolicy(Qt::ClickFocus);
    Panel1->setFocusProxy(SpinEdit1);
    SpeedButton1 = plaski_przycisk(Panel1, "SpeedButton1", QStringLiteral("OK"), QRect(120, 11, 41, 22));

    Panel2 = panel(Powierzchnia, "Panel2", QRect(395, 8, panel2_szerokosc, 65));
    Label1 = etykieta(Panel2, "Label1", "Skalowanie            : +/-", QPoint(9, 8));
    Label2 = etykieta(Panel2, "Label2", "Przemieszczanie     : strzałki", QPoint(9, 24));
    Label3 = etykieta(Panel2, "Label3", "Obracanie              : myszka", QPoint(9, 40));
    SpeedButton2 = plaski_przycisk(Panel2, "SpeedButton2", QStringLiteral("X"), QRect(184, 8, 15, 14));
}

void TOpenGL::utworz_timery()
{
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    ustaw_odstep(*Timer1, 1);
    connect(Timer1, &QTimer::timeout, this, &TOpenGL::Timer1Timer);
    Timer1->start();

    Obrot = new QTimer(this);
    Obrot->setObjectName(QStringLiteral("Obrot"));
    ustaw_odstep(*Obrot, 1);
    connect(Obrot, &QTimer::timeout, this, &TOpenGL::ObrotTimer);

    AutoRun = new QTimer(this);
    AutoRun->setObjectName(QStringLiteral("AutoRun"));
    ustaw_odstep(*AutoRun, 1000);
    connect(AutoRun, &QTimer::timeout, this, &TOpenGL::AutoRunTimer);
    AutoRun->start();
}

namespace {

// The open dialog: a name typed without a dot gets ".ckrv" only when the
// name as typed is no file, so an existing file without an extension is
// found as it is.
class TOknoOtwarcia : public QFileDialog {
public:
    explicit TOknoOtwarcia(QWidget* rodzic) : QFileDialog(rodzic) { setDefaultSuffix(przyrostek); }

    // Decided afresh at each "Open"; the suffix chosen stays until the next,
    // so that selectedFiles() after the dialog names what it accepted.
    void accept() override
    {
        setDefaultSuffix(QString());
        const QStringList wpisane = selectedFiles();
        const bool istnieja = !wpisane.isEmpty() && std::all_of(wpisane.begin(), wpisane.end(),
                                                                [](const QString& p) { return QFileInfo::exists(p); });
        if (!istnieja)
            setDefaultSuffix(przyrostek);
        QFileDialog::accept();
    }

private:
    static inline const QString przyrostek = QStringLiteral("ckrv");
};

}  // namespace

void TOpenGL::utworz_okno_otwarcia()
{
    OpenDialog1 = new TOknoOtwarcia(this);
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    // Several files chosen together open as one map (tiles).
    OpenDialog1->setFileMode(QFileDialog::ExistingFiles);
    OpenDialog1->setNameFilters({QString::fromUtf8(filtr_map), QString::fromUtf8(filtr_modeli_terenu),
                                 QString::fromUtf8(filtr_archiwow), QString::fromUtf8(filtr_wszystkich)});
    // A name typed without its extension finds the map all the same
    // (TOknoOtwarcia adds ".ckrv" where the name as typed is no file).
    // Over the always-on-top main window, not behind it.
    OpenDialog1->setWindowFlag(Qt::WindowStaysOnTopHint);
    wybierz_plik_mapy = [this]() -> QStringList {
        if (OpenDialog1->exec() != QDialog::Accepted)
            return {};
        return OpenDialog1->selectedFiles();
    };
}

void TOpenGL::umiesc_okno()
{
    // The client area is the surface; the menu bar comes on top of it.
    const int menu =
        MainMenu1->hasHeightForWidth() ? MainMenu1->heightForWidth(szerokosc_klienta) : MainMenu1->sizeHint().height();
    const QSize rozmiar(szerokosc_klienta, wysokosc_klienta + menu);
    resize(rozmiar);
    if (const QScreen* ekran = screen())
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, rozmiar, ekran->availableGeometry()));
}

void TOpenGL::FormResize()
{
    widok.szerokosc_okna = Powierzchnia->width();
    widok.wysokosc_okna = Powierzchnia->height();
    Panel2->move(pomnoz_i_podziel(panel2_srodek, Powierzchnia->width(), szerokosc_klienta) - panel2_szerokosc / 2, 8);
}
