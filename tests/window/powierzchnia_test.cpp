// The GL surface on its own, without the main window: what it reports for
// each of its entry points and input events, the keys it leaves to another
// focus, and errors in what answers a report reaching the one error box.

#include "Powierzchnia.h"
#include "pomocnicze.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>

#include <stdexcept>

namespace {

// Every report of a surface, in order, as text; the first report named
// rzuc_przy throws instead of being noted.
class Zapis : public QObject {
public:
    // Each of the surface's eight signals is connected with this object as context, so the
    // connections end when the Zapis is destroyed; sender and receiver share a thread here, so the
    // lambdas run directly inside the emit, and a throw from notuj leaves through the surface's
    // own code.
    Zapis(TPowierzchnia& powierzchnia, const QString& rzuc_przy = {}) : rzuc_przy_(rzuc_przy)
    {
        connect(&powierzchnia, &TPowierzchnia::kontekst_gotowy, this,
                [this] { notuj(QStringLiteral("kontekst_gotowy")); });
        connect(&powierzchnia, &TPowierzchnia::kontekst_zmienil_rozmiar, this,
                [this] { notuj(QStringLiteral("kontekst_zmienil_rozmiar")); });
        connect(&powierzchnia, &TPowierzchnia::rysowanie, this, [this] { notuj(QStringLiteral("rysowanie")); });
        connect(&powierzchnia, &TPowierzchnia::zmiana_rozmiaru, this,
                [this] { notuj(QStringLiteral("zmiana_rozmiaru")); });
        connect(&powierzchnia, &TPowierzchnia::ruch_myszy, this, [this](Qt::MouseButtons przyciski, int x, int y) {
            // Buttons are written as an int: Qt::LeftButton is 1, so a held left button at 10, 20
            // gives "ruch_myszy 1 10 20".
            notuj(QStringLiteral("ruch_myszy"), QStringLiteral(" %1 %2 %3").arg(int(przyciski)).arg(x).arg(y));
        });
        connect(&powierzchnia, &TPowierzchnia::klawisz, this, [this](int klawisz, Qt::KeyboardModifiers modyfikatory) {
            // Key and modifiers are in unpadded hex: Qt::Key_Left with Shift gives "klawisz
            // 1000012 2000000", matching the data rows.
            notuj(QStringLiteral("klawisz"),
                  QStringLiteral(" %1 %2").arg(klawisz, 0, 16).arg(int(modyfikatory), 0, 16));
        });
        connect(&powierzchnia, &TPowierzchnia::znak, this,
                [this](QChar znak) { notuj(QStringLiteral("znak"), u' ' + QString(znak)); });
        connect(&powierzchnia, &TPowierzchnia::kolko, this, [this](int kat, int x, int y) {
            notuj(QStringLiteral("kolko"), QStringLiteral(" %1 %2 %3").arg(kat).arg(x).arg(y));
        });
    }

    QStringList zgloszenia;

    // Counts records whose first space-separated word is nazwa; a record with no data has no
    // space, so section returns it whole and "rysowanie" still counts.
    qsizetype ile(const QString& nazwa) const
    {
        qsizetype n = 0;
        for (const QString& z : zgloszenia)
            n += z.section(u' ', 0, 0) == nazwa;
        return n;
    }

private:
    void notuj(const QString& nazwa, const QString& dane = {})
    {
        // Only the first report with that name throws, and it is not recorded; rzucono_ then stays
        // true, so later reports of that name are noted, which is how bledy sees a report come
        // again.
        if (nazwa == rzuc_przy_ && !rzucono_) {
            rzucono_ = true;
            // bledy expects this text, with a full stop after it, in the error box.
            throw std::runtime_error("Awaria: " + nazwa.toStdString());
        }
        zgloszenia.append(nazwa + dane);
    }

    QString rzuc_przy_;
    bool rzucono_ = false;
};

// A surface with a line field beside it in one shown, active window.
struct OknoZPowierzchnia {
    // okno is declared first, so it is destroyed last; it deletes the surface and the field, which
    // the layout made its children.
    QWidget okno;
    TPowierzchnia* powierzchnia = new TPowierzchnia;
    QLineEdit* pole = new QLineEdit;

    OknoZPowierzchnia()
    {
        // The layout, set on okno, reparents both widgets to it, with the surface above the field.
        auto* uklad = new QVBoxLayout(&okno);
        uklad->addWidget(powierzchnia);
        uklad->addWidget(pole);
        // This size differs from the 360 x 280 that kolejnosc_zgloszen sets and from every size
        // bledy sets, so each later resize is a real change.
        okno.resize(300, 240);
    }

    void pokaz()
    {
        okno.show();
        // qFatal ends the whole test run, not just this slot.
        if (!QTest::qWaitForWindowExposed(&okno, czekaj_ms))
            qFatal("the window never came on screen");
        // A box the first frame's error opens takes the activation until it
        // is closed; the window asks for it again until it has it.
        QElapsedTimer czas;
        czas.start();
        // The activation is asked for again every 50 ms until the window has it or czekaj_ms has
        // passed.
        while (!okno.isActiveWindow()) {
            if (czas.elapsed() > czekaj_ms)
                qFatal("the window never became active");
            okno.activateWindow();
            QTest::qWait(50);
        }
    }
};

// The press goes straight to cel whatever has focus; the result tells whether the surface accepted
// it, which wejscie compares with klawisze_przyjete.
bool nacisnij(QWidget& cel, int klawisz, Qt::KeyboardModifiers modyfikatory, const QString& tekst)
{
    QKeyEvent zdarzenie(QEvent::KeyPress, klawisz, modyfikatory, tekst);
    QCoreApplication::sendEvent(&cel, &zdarzenie);
    return zdarzenie.isAccepted();
}

void przesun_mysz(QWidget& cel, QPoint gdzie, Qt::MouseButtons przyciski)
{
    // A move with no button causing it; przyciski are the buttons held, and the global position is
    // mapped from the widget's own.
    QMouseEvent zdarzenie(QEvent::MouseMove, QPointF(gdzie), cel.mapToGlobal(QPointF(gdzie)), Qt::NoButton, przyciski,
                          Qt::NoModifier);
    QCoreApplication::sendEvent(&cel, &zdarzenie);
}

}  // namespace

class TestPowierzchnia : public QObject {
    Q_OBJECT

private slots:
    // Shown, the context comes up once, before the first frame; a resize
    // reports the widget's new size and the context's, and a frame follows.
    void kolejnosc_zgloszen()
    {
        OknoZPowierzchnia o;
        Zapis zapis(*o.powierzchnia);
        o.pokaz();
        // Waits for the first frame before checking that the context came up once and ahead of it.
        QTRY_VERIFY_WITH_TIMEOUT(zapis.ile("rysowanie") >= 1, czekaj_ms);
        QCOMPARE(zapis.ile("kontekst_gotowy"), 1);
        QVERIFY(zapis.zgloszenia.indexOf("kontekst_gotowy") < zapis.zgloszenia.indexOf("rysowanie"));

        // Cleared so that only the resize's reports are looked at.
        zapis.zgloszenia.clear();
        o.okno.resize(360, 280);
        QTRY_VERIFY_WITH_TIMEOUT(zapis.ile("rysowanie") >= 1, czekaj_ms);
        QCOMPARE(zapis.ile("kontekst_gotowy"), 0);
        const qsizetype kontekst = zapis.zgloszenia.indexOf("kontekst_zmienil_rozmiar");
        // On failure, every report seen is printed.
        QVERIFY2(kontekst >= 0 && zapis.ile("zmiana_rozmiaru") >= 1, qPrintable(zapis.zgloszenia.join(", ")));
        // The context's resize must come before the last frame, so that frame is drawn at the new
        // size.
        QVERIFY(kontekst < zapis.zgloszenia.lastIndexOf("rysowanie"));
    }

    void wejscie_data()
    {
        QTest::addColumn<QString>("fokus");  // "powierzchnia" or "pole"
        // m<x>,<y>[L]: the pointer there, L: the left button held;
        // k<key, hex>[S][:text]: a key pressed, S: with Shift, typing text;
        // w<angle>@<x>,<y>: the wheel turned with the pointer there (W:
        // sideways), handed to the window as the window system hands it.
        QTest::addColumn<QString>("kroki");
        QTest::addColumn<QStringList>("zgloszenia");
        QTest::addColumn<bool>("klawisze_przyjete");

        QTest::newRow("ruch bez przycisku") << "powierzchnia"
                                            << "m10,20" << QStringList{"ruch_myszy 0 10 20"} << true;
        QTest::newRow("ruch z lewym przyciskiem")
            << "powierzchnia"
            << "m10,20L m-5,300L" << QStringList{"ruch_myszy 1 10 20", "ruch_myszy 1 -5 300"} << true;
        // A key with one character of text reports the key, then the character.
        QTest::newRow("plus: klawisz, potem znak") << "powierzchnia"
                                                   << "k2b:+" << QStringList{"klawisz 2b 0", "znak +"} << true;
        QTest::newRow("strzałka bez tekstu") << "powierzchnia"
                                             << "k1000012" << QStringList{"klawisz 1000012 0"} << true;
        QTest::newRow("strzałka z Shiftem") << "powierzchnia"
                                            << "k1000012S" << QStringList{"klawisz 1000012 2000000"} << true;
        // With two characters of text, only the key is reported, with no znak.
        QTest::newRow("dwa znaki tekstu: sam klawisz") << "powierzchnia"
                                                       << "k41:ab" << QStringList{"klawisz 41 0"} << true;
        // The keys are sent to the surface, yet with focus in the field it neither accepts nor
        // reports them.
        QTest::newRow("fokus w polu: klawisze nie są widoku") << "pole"
                                                              << "k2b:+ k1000012" << QStringList{} << false;
        QTest::newRow("fokus w polu: ruch myszy dalej zgłaszany") << "pole"
                                                                  << "m7,8" << QStringList{"ruch_myszy 0 7 8"} << true;
        QTest::newRow("kółko z miejscem wskaźnika na powierzchni")
            << "powierzchnia"
            << "w120@30,40 w-60@200,7" << QStringList{"kolko 120 30 40", "kolko -60 200 7"} << true;
        // Only a vertical wheel turn is reported.
        QTest::newRow("kółko w bok nic") << "powierzchnia"
                                         << "W120@30,40" << QStringList{} << true;
        QTest::newRow("fokus w polu: kółko dalej zgłaszane") << "pole"
                                                             << "w240@5,6" << QStringList{"kolko 240 5 6"} << true;
    }

    // What each input reports, in order, and nothing else.
    void wejscie()
    {
        QFETCH(QString, fokus);
        QFETCH(QString, kroki);
        QFETCH(QStringList, zgloszenia);
        QFETCH(bool, klawisze_przyjete);

        OknoZPowierzchnia o;
        o.pokaz();
        (fokus == "pole" ? static_cast<QWidget*>(o.pole) : o.powierzchnia)->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(
            o.okno.focusWidget() == (fokus == "pole" ? static_cast<QWidget*>(o.pole) : o.powierzchnia), czekaj_ms);
        // Created after the window is up, so the start's context report is not recorded.
        Zapis zapis(*o.powierzchnia);
        for (const QString& krok : kroki.split(u' ', Qt::SkipEmptyParts)) {
            if (krok.startsWith(u'w') || krok.startsWith(u'W')) {
                // For "w120@30,40", mid(1) is "120@30,40" and the part before "@" gives 120.
                const int kat = krok.mid(1).section(u'@', 0, 0).toInt();
                const QStringList xy = krok.section(u'@', 1).split(u',');
                // The position is given in the surface's coordinates and mapped to the window's,
                // where the wheel event is delivered.
                QPoint gdzie = o.powierzchnia->mapTo(&o.okno, QPoint(xy[0].toInt(), xy[1].toInt()));
                QWindow* okno = okno_pod_wskaznikiem(o.okno, gdzie);
                // No pixel delta; the angle goes on the vertical axis for "w" and the horizontal
                // one for "W".
                QWheelEvent kolko(QPointF(gdzie), QPointF(okno->mapToGlobal(gdzie)), QPoint(),
                                  krok.startsWith(u'w') ? QPoint(0, kat) : QPoint(kat, 0), Qt::NoButton, Qt::NoModifier,
                                  Qt::NoScrollPhase, false);
                QCoreApplication::sendEvent(okno, &kolko);
            } else if (krok.startsWith(u'm')) {
                const bool lewy = krok.endsWith(u'L');
                // The trailing L is dropped by shortening the length: "m-5,300L" has 8 characters,
                // and mid(1, 6) is "-5,300".
                const QStringList xy = krok.mid(1, krok.size() - 1 - lewy).split(u',');
                przesun_mysz(*o.powierzchnia, QPoint(xy[0].toInt(), xy[1].toInt()),
                             lewy ? Qt::LeftButton : Qt::NoButton);
            } else {
                // The code is hex, with an optional S before any colon; with no colon, tekst is
                // empty.
                QString kod = krok.mid(1).section(u':', 0, 0);
                const QString tekst = krok.section(u':', 1);
                // Default-constructed, this is Qt::NoModifier.
                Qt::KeyboardModifiers modyfikatory;
                if (kod.endsWith(u'S')) {
                    modyfikatory = Qt::ShiftModifier;
                    kod.chop(1);
                }
                // Keys are checked one by one as accepted or not, before the reports are compared.
                QCOMPARE(nacisnij(*o.powierzchnia, kod.toInt(nullptr, 16), modyfikatory, tekst), klawisze_przyjete);
            }
        }
        // Frames may come in between; only the input's reports count here.
        zapis.zgloszenia.removeIf([](const QString& z) {
            return !z.startsWith("ruch_myszy") && !z.startsWith("klawisz") && !z.startsWith("znak") &&
                   !z.startsWith("kolko");
        });
        QCOMPARE(zapis.zgloszenia, zgloszenia);
    }

    void bledy_data()
    {
        QTest::addColumn<QString>("zgloszenie");
        QTest::addColumn<bool>("powtarza_sie");  // comes again after the error
        // The context comes up once, when the window is shown, so its report cannot come again.
        QTest::newRow("kontekst gotowy") << "kontekst_gotowy" << false;
        QTest::newRow("kontekst zmienił rozmiar") << "kontekst_zmienil_rozmiar" << true;
        QTest::newRow("rysowanie") << "rysowanie" << true;
        QTest::newRow("zmiana rozmiaru") << "zmiana_rozmiaru" << true;
        QTest::newRow("ruch myszy") << "ruch_myszy" << true;
        QTest::newRow("klawisz") << "klawisz" << true;
        QTest::newRow("znak") << "znak" << true;
    }

    // An error in what answers any report is shown once in the error box,
    // and the surface goes on reporting.
    void bledy()
    {
        QFETCH(QString, zgloszenie);
        QFETCH(bool, powtarza_sie);

        ObserwatorBledow obserwator;
        OknoZPowierzchnia o;
        // Set up before pokaz so the context's report at the show is the one that can throw.
        Zapis zapis(*o.powierzchnia, zgloszenie);
        // One round raises every report but the wheel's: the resize gives both size reports, then
        // a frame, a move and "+" for klawisz and znak. n changes the size and position each
        // round, so n = 1 gives 320 x 250 and x 6.
        const auto wszystko = [&](int n) {
            o.okno.resize(300 + 20 * n, 240 + 10 * n);
            o.powierzchnia->zadaj_klatke();
            przesun_mysz(*o.powierzchnia, QPoint(5 + n, 6), Qt::NoButton);
            nacisnij(*o.powierzchnia, Qt::Key_Plus, {}, QStringLiteral("+"));
        };
        o.pokaz();
        o.powierzchnia->setFocus();
        QTRY_COMPARE_WITH_TIMEOUT(o.okno.focusWidget(), o.powierzchnia, czekaj_ms);
        wszystko(1);
        // One box after the first round, even when one report failed.
        QTRY_COMPARE_WITH_TIMEOUT(obserwator.okna.size(), 1, czekaj_ms);
        QCOMPARE(obserwator.okna.front().tytul, QStringLiteral("Melvan 3D"));
        QCOMPARE(obserwator.okna.front().tekst, "Awaria: " + zgloszenie + ".");
        // The report threw only once, so a second round must record it.
        if (powtarza_sie) {
            wszystko(2);
            QTRY_VERIFY_WITH_TIMEOUT(zapis.ile(zgloszenie) >= 1, czekaj_ms);
        }
        // Frames still come after the error, and no second box opens.
        QTRY_VERIFY_WITH_TIMEOUT(zapis.ile("rysowanie") >= 1, czekaj_ms);
        QCOMPARE(obserwator.okna.size(), 1);
    }
};

int main(int argc, char** argv)
{
    TestPowierzchnia test;
    return uruchom_testy(test, argc, argv);
}

#include "powierzchnia_test.moc"
