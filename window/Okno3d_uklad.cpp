// The window's layout: the surface and what it reports, the menus and their
// access letters, the two panels over the surface, the timers, the open
// dialog and the window's first place on the screen.

#include "Okno3d.h"

#include "Okno3d_pomocnicze.h"
#include "Powierzchnia.h"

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
#include <QTimer>
#include <QToolButton>

#include <algorithm>

QFont czcionka_okna(bool pogrubiona) {
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(11);
    f.setBold(pogrubiona);
    return f;
}

namespace {

// a * b / c, the product in 64 bits, rounded half away from zero.
int pomnoz_i_podziel(int a, int b, int c) {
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
void nadaj_klawisze_dostepu(const QList<QAction*>& pozycje) {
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

QToolButton* plaski_przycisk(QWidget* rodzic, const char* nazwa, const QString& podpis,
                             const QRect& miejsce) {
    auto* przycisk = new QToolButton(rodzic);
    przycisk->setObjectName(QString::fromLatin1(nazwa));
    przycisk->setAutoRaise(true);
    // Flat buttons never take the focus from the view.
    przycisk->setFocusPolicy(Qt::NoFocus);
    przycisk->setText(podpis);
    przycisk->setGeometry(miejsce);
    return przycisk;
}

QFrame* panel(QWidget* rodzic, const char* nazwa, const QRect& miejsce) {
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

QLabel* etykieta(QWidget* rodzic, const char* nazwa, const char* tekst, QPoint miejsce) {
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
void ustaw_odstep(QTimer& timer, int ms) {
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(std::max(ms, najkrotszy_odstep_timera_ms));
}

}  // namespace

void TOpenGL::utworz_powierzchnie() {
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

void TOpenGL::utworz_menu() {
    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));

    const auto menu = [this](const char* nazwa, const char* podpis) {
        QMenu* m = MainMenu1->addMenu(QString::fromUtf8(podpis));
        m->setObjectName(QString::fromLatin1(nazwa));
        return m;
    };
    const auto pozycja = [](QMenu* m, const char* nazwa, const char* podpis,
                            bool zaznaczana = false) {
        QAction* a = m->addAction(QString::fromUtf8(podpis));
        a->setObjectName(QString::fromLatin1(nazwa));
        a->setCheckable(zaznaczana);
        return a;
    };
    const auto separator = [](QMenu* m, const char* nazwa) {
        QAction* a = m->addSeparator();
        a->setObjectName(QString::fromLatin1(nazwa));
        return a;
    };

    Plik1 = menu("Plik1", "Plik");
    Otwrzmapcyfrow1 = pozycja(Plik1, "Otwrzmapcyfrow1", "Otwórz mapę cyfrową");
    N1 = separator(Plik1, "N1");
    Zamknij1 = pozycja(Plik1, "Zamknij1", "Zamknij");

    Obiekty1 = menu("Obiekty1", "Obiekty");
    Teren1 = pozycja(Obiekty1, "Teren1", "Teren", true);
    Poziomzerowy1 = pozycja(Obiekty1, "Poziomzerowy1", "Poziom zerowy", true);

    Operacje1 = menu("Operacje1", "Operacje");
    Wyrnieniedepresji1 = pozycja(Operacje1, "Wyrnieniedepresji1", "Wyróżnienie depresji", true);
    Wyrnieniedolin1 = pozycja(Operacje1, "Wyrnieniedolin1", "Wyróżnienie dolin", true);
    Wyrnieniewyyn1 = pozycja(Operacje1, "Wyrnieniewyyn1", "Wyróżnienie wyżyn", true);
    Wyrnieniegr1 = pozycja(Operacje1, "Wyrnieniegr1", "Wyróżnienie gór", true);

    Animacja1 = menu("Animacja1", "Animacja");
    Obrtpoziomy1 = pozycja(Animacja1, "Obrtpoziomy1", "Obrót poziomy", true);

    Ustawienia1 = menu("Ustawienia1", "Ustawienia");
    Ustawowietlenie1 = pozycja(Ustawienia1, "Ustawowietlenie1", "Ustaw oświetlenie", true);
    Poziomprecyzji1 = pozycja(Ustawienia1, "Poziomprecyzji1", "Poziom precyzji");
    N2 = separator(Ustawienia1, "N2");
    Siatka1 = pozycja(Ustawienia1, "Siatka1", "Siatka", true);
    Wypenienie1 = pozycja(Ustawienia1, "Wypenienie1", "Wypełnienie", true);
    Kolorujteren1 = pozycja(Ustawienia1, "Kolorujteren1", "Koloruj teren", true);
    Siatka1->setChecked(true);

    Pomoc1 = menu("Pomoc1", "Pomoc");
    Sterowanie1 = pozycja(Pomoc1, "Sterowanie1", "Sterowanie widokiem");
    N3 = separator(Pomoc1, "N3");
    Oprogramie1 = pozycja(Pomoc1, "Oprogramie1", "O programie...");

    nadaj_klawisze_dostepu(MainMenu1->actions());
    for (QMenu* m : {Plik1, Obiekty1, Operacje1, Animacja1, Ustawienia1, Pomoc1})
        nadaj_klawisze_dostepu(m->actions());
}

void TOpenGL::utworz_panele() {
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

void TOpenGL::utworz_timery() {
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
    void accept() override {
        setDefaultSuffix(QString());
        const QStringList wpisane = selectedFiles();
        const bool istnieja = !wpisane.isEmpty() && std::all_of(wpisane.begin(), wpisane.end(), [](const QString& p) {
            return QFileInfo::exists(p);
        });
        if (!istnieja)
            setDefaultSuffix(przyrostek);
        QFileDialog::accept();
    }

private:
    static inline const QString przyrostek = QStringLiteral("ckrv");
};

}  // namespace

void TOpenGL::utworz_okno_otwarcia() {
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

void TOpenGL::umiesc_okno() {
    // The client area is the surface; the menu bar comes on top of it.
    const int menu = MainMenu1->hasHeightForWidth() ? MainMenu1->heightForWidth(szerokosc_klienta)
                                                    : MainMenu1->sizeHint().height();
    const QSize rozmiar(szerokosc_klienta, wysokosc_klienta + menu);
    resize(rozmiar);
    if (const QScreen* ekran = screen())
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, rozmiar,
                                        ekran->availableGeometry()));
}

void TOpenGL::FormResize() {
    widok.szerokosc_okna = Powierzchnia->width();
    widok.wysokosc_okna = Powierzchnia->height();
    Panel2->move(pomnoz_i_podziel(panel2_srodek, Powierzchnia->width(), szerokosc_klienta) -
                     panel2_szerokosc / 2,
                 8);
}
