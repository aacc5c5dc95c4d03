#include "Okno3d.h"

#include "Powierzchnia.h"
#include "obiekty.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QShowEvent>
#include <QSpinBox>
#include <QStyle>
#include <QSurfaceFormat>
#include <QTimer>
#include <QToolButton>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

QString plik_mapy;

namespace {

// The creation sequence runs as an event of its own, so that an error in it
// reaches the application's one error handler like any other event's.
QEvent::Type typ_utworzenia() {
    static const auto typ = static_cast<QEvent::Type>(QEvent::registerEventType());
    return typ;
}

// "MS Sans Serif" at 11 pixels; where the face is missing, the nearest
// sans-serif face of that height.
QFont czcionka(bool pogrubiona) {
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(11);
    f.setBold(pogrubiona);
    return f;
}

// a * b / c, the product in 64 bits, rounded half away from zero.
int mul_div(int a, int b, int c) {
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
    p->setGeometry(miejsce);
    p->hide();
    return p;
}

QLabel* etykieta(QWidget* rodzic, const char* nazwa, const char* tekst, QPoint miejsce) {
    auto* e = new QLabel(rodzic);
    e->setObjectName(QString::fromLatin1(nazwa));
    e->setTextFormat(Qt::PlainText);  // the runs of blanks line the colons up
    e->setText(QString::fromUtf8(tekst));
    e->setFont(czcionka(true));
    e->move(miejsce);
    // Sized to its text, so a substitute face wider than the original
    // still shows the whole line.
    e->adjustSize();
    return e;
}

}  // namespace

bool plik_mapy_cyfrowej(const QString& sciezka) {
    // The extensions the open dialog's filters offer for maps and elevation rasters.
    static const QStringList rozszerzenia{".ckrv", ".tif", ".tiff", ".hgt", ".asc", ".dem"};
    for (const QString& r : rozszerzenia)
        if (sciezka.endsWith(r, Qt::CaseInsensitive))
            return true;
    return false;
}

void ustaw_odstep(QTimer& timer, int ms) {
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(std::max(ms, najkrotszy_odstep_timera_ms));
}

void ustaw_format_pikseli(QOpenGLWidget& powierzchnia) {
    if (powierzchnia.isValid())
        return;  // the surface has its format for good
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    format.setAlphaBufferSize(0);
    format.setDepthBufferSize(16);
    format.setStencilBufferSize(0);
    powierzchnia.setFormat(format);
    // The widget renders into a texture that has alpha unless told otherwise.
    // Without an alpha channel destination alpha reads 1.0, so the blend
    // function of ustaw_opengl writes every fragment opaque.
    powierzchnia.setTextureFormat(GL_RGB8);
}

void ustaw_opengl() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-20.8, 20.8, -20.8, 20.8, 100.0, 5000.0);
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_DEPTH_TEST);
    glShadeModel(GL_SMOOTH);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_DST_ALPHA);
    glEnable(GL_BLEND);
    glPolygonMode(GL_FRONT, GL_FILL);
    glPolygonMode(GL_BACK, GL_FILL);
    glClearColor(0.7f, 0.7f, 0.7f, 1.0f);
    glEnable(GL_LIGHTING);
    glEnable(GL_NORMALIZE);
}

std::optional<QString> argument_mapy(const QStringList& argumenty) {
    // Empty arguments name nothing and are passed over.
    const auto pierwszy = std::find_if(argumenty.begin() + std::min<qsizetype>(1, argumenty.size()),
                                       argumenty.end(),
                                       [](const QString& a) { return !a.isEmpty(); });
    if (pierwszy == argumenty.end())
        return std::nullopt;
    QString nazwa = *pierwszy;
    // One character each side, a surrogate pair counting as one.
    const auto para = [&](qsizetype i) {
        return i >= 0 && i + 1 < nazwa.size() && nazwa[i].isHighSurrogate() &&
               nazwa[i + 1].isLowSurrogate();
    };
    nazwa.remove(0, para(0) ? 2 : 1);
    nazwa.chop(para(nazwa.size() - 2) ? 2 : 1);
    return nazwa;
}

TOpenGL::TOpenGL(const QStringList& argumenty, QWidget* parent)
    : QMainWindow(parent), argumenty_(argumenty) {
    setObjectName(QStringLiteral("OpenGL"));
    setWindowTitle(QStringLiteral("Tolvar systems - Gravelin"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setFont(czcionka(false));
    setBackgroundRole(QPalette::Button);

    utworz_powierzchnie();
    utworz_menu();
    utworz_panele();
    utworz_timery();
    utworz_okno_otwarcia();
    polacz_polecenia();
    umiesc_okno();
    setAcceptDrops(true);

    QEvent utworzenie(typ_utworzenia());
    QCoreApplication::sendEvent(this, &utworzenie);
}

TOpenGL::~TOpenGL() = default;

void TOpenGL::utworz_powierzchnie() {
    Powierzchnia = new TPowierzchnia(this);
    Powierzchnia->setObjectName(QStringLiteral("Powierzchnia"));
    // The context is set up when it comes up and again after every resize;
    // the frame and the navigation answer what the surface reports.
    connect(Powierzchnia, &TPowierzchnia::kontekst_gotowy, this, &TOpenGL::ustanow_kontekst);
    connect(Powierzchnia, &TPowierzchnia::kontekst_zmienil_rozmiar, this, &TOpenGL::ustanow_kontekst);
    connect(Powierzchnia, &TPowierzchnia::rysowanie, this, &TOpenGL::FormPaint);
    connect(Powierzchnia, &TPowierzchnia::zmiana_rozmiaru, this, &TOpenGL::FormResize);
    connect(Powierzchnia, &TPowierzchnia::ruch_myszy, this, &TOpenGL::FormMouseMove);
    connect(Powierzchnia, &TPowierzchnia::klawisz, this, &TOpenGL::FormKeyDown);
    connect(Powierzchnia, &TPowierzchnia::znak, this, &TOpenGL::FormKeyPress);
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
    Panel1 = panel(Powierzchnia, "Panel1", QRect(8, 8, 185, 41));
    SpinEdit1 = new QSpinBox(Panel1);
    SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
    SpinEdit1->setGeometry(24, 11, 49, 22);
    SpinEdit1->setRange(1, 6);
    SpinEdit1->setValue(2);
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

void TOpenGL::utworz_okno_otwarcia() {
    OpenDialog1 = new QFileDialog(this);
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    OpenDialog1->setFileMode(QFileDialog::ExistingFile);
    OpenDialog1->setNameFilters({QString::fromUtf8(filtr_map), QString::fromUtf8(filtr_modeli_terenu),
                                 QString::fromUtf8(filtr_wszystkich)});
    // A name typed without its extension finds the map all the same.
    OpenDialog1->setDefaultSuffix(QStringLiteral("ckrv"));
    // Over the always-on-top main window, not behind it.
    OpenDialog1->setWindowFlag(Qt::WindowStaysOnTopHint);
    wybierz_plik_mapy = [this]() -> QString {
        if (OpenDialog1->exec() != QDialog::Accepted)
            return {};
        return OpenDialog1->selectedFiles().value(0);
    };
}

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

bool TOpenGL::event(QEvent* zdarzenie) {
    if (zdarzenie->type() == typ_utworzenia()) {
        FormCreate();
        return true;
    }
    return QMainWindow::event(zdarzenie);
}

void TOpenGL::FormCreate() {
    // The context itself comes up when the surface is first shown
    // (initializeGL); its format has to be asked for before that.
    ustaw_format_pikseli(*Powierzchnia);
    obiekty::ustaw_tryb_rysowania("siatka");
    setWindowTitle(QString::fromUtf8(tytul_okna));
    if (const auto nazwa = argument_mapy(argumenty_)) {
        nazwa_pliku(*nazwa);
        setWindowTitle(QString::fromUtf8(tytul_okna) + QStringLiteral(" - ") + *nazwa);
        Teren1->setChecked(true);
    }
    Odleglosc -= 800;
    obiekty::ustaw_precyzje(2);
    obiekty::ustaw_wyroznienie(0);
}

void TOpenGL::nazwa_pliku(const QString& nazwa) {
    plik_mapy = nazwa;
    obiekty::wczytaj_mape(QFile::encodeName(plik_mapy).toStdString());
}

void TOpenGL::otworz_mape(const QString& sciezka) {
    nazwa_pliku(sciezka);
    setWindowTitle(QString::fromUtf8(tytul_okna) + QStringLiteral(" - ") +
                   QFileInfo(sciezka).fileName());
    Teren1->setChecked(true);
}

void TOpenGL::Otwrzmapcyfrow1Click() {
    const QString sciezka = wybierz_plik_mapy();
    if (sciezka.isEmpty())
        return;
    otworz_mape(sciezka);
}

void TOpenGL::Zamknij1Click() { close(); }

void TOpenGL::Teren1Click() { Teren1->setChecked(!Teren1->isChecked()); }

void TOpenGL::Poziomzerowy1Click() { Poziomzerowy1->setChecked(!Poziomzerowy1->isChecked()); }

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

void TOpenGL::Ustawowietlenie1Click() {
    Ustawowietlenie1->setChecked(!Ustawowietlenie1->isChecked());
}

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
    // A window built without the program start (tests) may have none.
    if (!Oprogzie)
        return;
    Oprogzie->show();
    Oprogzie->raise();
    Oprogzie->activateWindow();
}

namespace {

// The map a drag carries: its first URL, when that is a local map file.
QString upuszczona_mapa(const QMimeData* dane) {
    if (!dane || !dane->hasUrls() || dane->urls().isEmpty())
        return {};
    const QUrl adres = dane->urls().front();
    if (!adres.isLocalFile())
        return {};
    const QString sciezka = adres.toLocalFile();
    return plik_mapy_cyfrowej(sciezka) ? sciezka : QString();
}

}  // namespace

void TOpenGL::dragEnterEvent(QDragEnterEvent* zdarzenie) {
    if (!upuszczona_mapa(zdarzenie->mimeData()).isEmpty())
        zdarzenie->acceptProposedAction();
}

void TOpenGL::dropEvent(QDropEvent* zdarzenie) {
    const QString sciezka = upuszczona_mapa(zdarzenie->mimeData());
    if (sciezka.isEmpty())
        return;
    zdarzenie->acceptProposedAction();
    // Opened after the drop has finished: the drag's source is not kept
    // waiting behind an error box, and an error reaches the one handler.
    QMetaObject::invokeMethod(
        this, [this, sciezka] { otworz_mape(sciezka); }, Qt::QueuedConnection);
}

void TOpenGL::showEvent(QShowEvent* zdarzenie) {
    QMainWindow::showEvent(zdarzenie);
    // Spontaneous show events come from the desktop (a restore from the
    // task bar); only the window becoming visible resets the view.
    if (!zdarzenie->spontaneous())
        FormShow();
}

void TOpenGL::ustanow_kontekst() {
    const qreal skala = Powierzchnia->devicePixelRatioF();
    glViewport(0, 0, static_cast<GLsizei>(std::lround(Powierzchnia->width() * skala)),
               static_cast<GLsizei>(std::lround(Powierzchnia->height() * skala)));
    ustaw_opengl();
}

void TOpenGL::RysujScene() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    glTranslatef(static_cast<float>(przes), static_cast<float>(przes2),
                 static_cast<float>(static_cast<long long>(Odleglosc) - 100));
    glRotatef(static_cast<float>(spinx), 1.0f, 0.0f, 0.0f);
    glRotatef(static_cast<float>(spiny), 0.0f, 1.0f, 0.0f);
    // The light is placed in terrain coordinates, so it turns with the map.
    glPushMatrix();
    glTranslatef(12.0f, 20.0f, 0.0f);
    obiekty::ustaw_swiatlo(Ustawowietlenie1->isChecked());
    glPopMatrix();
    if (Teren1->isChecked())
        obiekty::rysuj_teren();
    if (Poziomzerowy1->isChecked())
        obiekty::rysuj_poziom_zerowy();
    // The surface presents the frame when paintGL returns.
    emit narysowano_klatke();
}

void TOpenGL::FormPaint() { RysujScene(); }

void TOpenGL::FormResize() {
    Panel2->move(mul_div(panel2_srodek, Powierzchnia->width(), szerokosc_klienta) -
                     panel2_szerokosc / 2,
                 8);
}

void TOpenGL::FormMouseMove(Qt::MouseButtons Shift, int X, int Y) {
    if (Shift & Qt::LeftButton) {
        spiny += (sx - X) / 2.0;
        spinx += (sy - Y) / 2.0;
        if (spinx < 0)
            spinx = 0;
        if (spinx > 90)
            spinx = 90.5;
    }
    sx = X;
    sy = Y;
}

void TOpenGL::FormKeyPress(QChar Key) {
    if (Key == u'+')
        Odleglosc += 10;
    else if (Key == u'-')
        Odleglosc -= 10;
}

void TOpenGL::FormKeyDown(int Key, Qt::KeyboardModifiers) {
    switch (Key) {
    case Qt::Key_Left: przes += 1; break;
    case Qt::Key_Right: przes -= 1; break;
    case Qt::Key_Down: przes2 += 1; break;
    case Qt::Key_Up: przes2 -= 1; break;
    default: break;
    }
}

void TOpenGL::FormShow() {
    spinx = 0;
    spiny = 0;
}

void TOpenGL::Timer1Timer() { Powierzchnia->update(); }

void TOpenGL::ObrotTimer() { spiny += 1.0; }

void TOpenGL::AutoRunTimer() {
    AutoRun->stop();
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
}
