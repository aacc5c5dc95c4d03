// Navigation: sequences of mouse and keyboard input and the view state they
// leave. Input goes in through the window system's side of Qt, so the
// implicit mouse grab and the keyboard focus take part as they do for a user.

#include "Okno3d.h"
#include "Powierzchnia.h"
#include "pomocnicze.h"

#include <QCursor>
#include <QFrame>
#include <QSpinBox>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>

namespace {

struct Stan {
    double spinx, spiny;
    int Odleglosc, przes, przes2, sx, sy;
};

// Steps, blank-separated:
//   m<x>,<y>   pointer to client position (x, y), buttons as held
//   L+ L- R+ R-  left / right button down / up where the pointer is
//   k<Key>     key press: Left Right Up Down Home PgUp; K<Key> with Shift
//   t<c>       a typed character
//   w<a> W<a>  the wheel where the pointer is: a units up (away from the
//              user; negative: down), sideways
//   <n>*<step> the step n times
//   panele     both panels shown
//   pole       the precision field takes the focus
void wykonaj(TOpenGL& okno, const QString& kroki)
{
    // The window under the pointer gets its events, as the window system
    // hands them; while a button is held, the window it went down on (the
    // window system's grab).
    QWindow* chwycone = nullptr;
    int przyciski = 0;
    const auto okno_dla = [&](QPoint& punkt) {
        if (chwycone) {
            punkt = chwycone->mapFromGlobal(okno.mapToGlobal(punkt));
            return chwycone;
        }
        return okno_pod_wskaznikiem(okno, punkt);
    };
    const auto przycisk = [&](bool wcisniety, Qt::MouseButton ktory, QPoint punkt) {
        QWindow* w = okno_dla(punkt);
        if (wcisniety) {
            QTest::mousePress(w, ktory, {}, punkt);
            chwycone = w;
            ++przyciski;
        } else {
            QTest::mouseRelease(w, ktory, {}, punkt);
            if (--przyciski == 0)
                chwycone = nullptr;
        }
    };
    QPoint gdzie;  // last pointer position, window coordinates
    const auto klawisz = [](const QString& nazwa) {
        static const QHash<QString, Qt::Key> klawisze = {
            {"Left", Qt::Key_Left}, {"Right", Qt::Key_Right}, {"Up", Qt::Key_Up},
            {"Down", Qt::Key_Down}, {"Home", Qt::Key_Home},   {"PgUp", Qt::Key_PageUp},
        };
        if (!klawisze.contains(nazwa))
            qFatal("unknown key %s", qPrintable(nazwa));
        return klawisze.value(nazwa);
    };
    const auto fokus = [&] {
        QWidget* cel = okno.focusWidget();
        if (!cel)
            qFatal("no widget of the window has the focus");
        return cel;
    };
    for (QString krok : kroki.split(u' ', Qt::SkipEmptyParts)) {
        int razy = 1;
        if (const auto gwiazdka = krok.indexOf(u'*'); gwiazdka > 0) {
            razy = krok.left(gwiazdka).toInt();
            krok = krok.mid(gwiazdka + 1);
        }
        for (int n = 0; n < razy; ++n) {
            if (krok.startsWith(u'm')) {
                const QStringList xy = krok.mid(1).split(u',');
                gdzie = powierzchnia(okno)->mapTo(&okno, QPoint(xy[0].toInt(), xy[1].toInt()));
                QPoint punkt = gdzie;
                QWindow* w = okno_dla(punkt);
                QTest::mouseMove(w, punkt);
            } else if (krok == "L+" || krok == "L-") {
                przycisk(krok == "L+", Qt::LeftButton, gdzie);
            } else if (krok == "R+" || krok == "R-") {
                przycisk(krok == "R+", Qt::RightButton, gdzie);
            } else if (krok.startsWith(u'k')) {
                QTest::keyClick(fokus(), klawisz(krok.mid(1)));
            } else if (krok.startsWith(u'K')) {
                QTest::keyClick(fokus(), klawisz(krok.mid(1)), Qt::ShiftModifier);
            } else if (krok.startsWith(u't')) {
                QTest::keyClick(fokus(), krok.at(1).toLatin1());
            } else if (krok.startsWith(u'w') || krok.startsWith(u'W')) {
                const int kat = krok.mid(1).toInt();
                const QPoint obrot = krok.startsWith(u'w') ? QPoint(0, kat) : QPoint(kat, 0);
                // To the window under the pointer, as the window system's
                // wheel goes, which hands it to the widget there.
                QPoint punkt = gdzie;
                QWindow* w = okno_dla(punkt);
                QWheelEvent kolko(QPointF(punkt), QPointF(w->mapToGlobal(punkt)), QPoint(), obrot, Qt::NoButton,
                                  Qt::NoModifier, Qt::NoScrollPhase, false);
                QCoreApplication::sendEvent(w, &kolko);
            } else if (krok == "panele") {
                skladnik<QFrame>(okno, "Panel1")->show();
                skladnik<QFrame>(okno, "Panel2")->show();
            } else if (krok == "pole") {
                skladnik<QSpinBox>(okno, "SpinEdit1")->setFocus();
            } else {
                qFatal("unknown step %s", qPrintable(krok));
            }
        }
    }
}

}  // namespace

Q_DECLARE_METATYPE(Stan)

class TestNawigacja : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The real pointer stays out of the way of the synthetic one.
        QCursor::setPos(0, 0);
    }

    void sekwencje_data()
    {
        QTest::addColumn<QString>("kroki");
        QTest::addColumn<Stan>("stan");
        // spinx, spiny, Odleglosc, przes, przes2, sx, sy
        QTest::newRow("ruch bez przycisku nie obraca") << "m100,100 m140,60" << Stan{0, 0, -800, 0, 0, 140, 60};
        QTest::newRow("przeciągnięcie liczone od ostatniej pozycji bez przycisku")
            << "m100,100 m120,100 L+ m110,100 L-" << Stan{0, 5, -800, 0, 0, 110, 100};
        QTest::newRow("nieparzyste piksele dają pół stopnia")
            << "m100,100 L+ m97,100 L-" << Stan{0, 1.5, -800, 0, 0, 97, 100};
        QTest::newRow("w prawo zmniejsza odchylenie")
            << "m100,100 L+ m130,100 m160,100 L-" << Stan{0, -30, -800, 0, 0, 160, 100};
        QTest::newRow("w górę staje na 90.5") << "m100,400 L+ m100,100 L-" << Stan{90.5, 0, -800, 0, 0, 100, 100};
        QTest::newRow("dalej w górę zostaje, piksel w dół daje 90")
            << "m100,400 L+ m100,100 m100,50 m100,51 L-" << Stan{90, 0, -800, 0, 0, 100, 51};
        QTest::newRow("w dół od poziomu zostaje 0") << "m100,100 L+ m100,200 L-" << Stan{0, 0, -800, 0, 0, 100, 200};
        QTest::newRow("ukośnie") << "m300,300 L+ m290,280 L-" << Stan{10, 5, -800, 0, 0, 290, 280};
        QTest::newRow("prawy przycisk nie obraca") << "m100,100 R+ m60,60 R-" << Stan{0, 0, -800, 0, 0, 60, 60};
        QTest::newRow("przeciągnięcie poza okno trwa dalej")
            << "m100,100 L+ m-40,100 L-" << Stan{0, 70, -800, 0, 0, -40, 100};
        QTest::newRow("przeciągnięcie przez panel trwa dalej")
            << "panele m300,200 L+ m450,30 L-" << Stan{85, -75, -800, 0, 0, 450, 30};
        QTest::newRow("ruch nad panelem bez przycisku nie jest widoku")
            << "panele m300,200 m450,30 m30,20" << Stan{0, 0, -800, 0, 0, 300, 200};
        QTest::newRow("przeciągnięcie zaczęte na panelu nie jest widoku")
            << "panele m450,30 L+ m400,60 m300,200 L-" << Stan{0, 0, -800, 0, 0, 0, 0};
        QTest::newRow("plus 80 razy") << "80*t+" << Stan{0, 0, 0, 0, 0, 0, 0};
        QTest::newRow("plus i minus") << "t- t- t+" << Stan{0, 0, -810, 0, 0, 0, 0};
        QTest::newRow("strzałki") << "kLeft kLeft kRight kDown kUp kUp" << Stan{0, 0, -800, 1, -1, 0, 0};
        QTest::newRow("modyfikator nie zmienia strzałek") << "KLeft KDown KDown" << Stan{0, 0, -800, 1, 2, 0, 0};
        QTest::newRow("inne klawisze nic") << "kHome kPgUp ta t=" << Stan{0, 0, -800, 0, 0, 0, 0};
        QTest::newRow("nic gdy pole precyzji ma fokus")
            << "panele pole kLeft kDown t+ t-" << Stan{0, 0, -800, 0, 0, 0, 0};
        QTest::newRow("kółko od siebie przybliża") << "m200,200 m300,300 w120" << Stan{0, 0, -790, 0, 0, 300, 300};
        QTest::newRow("kółko do siebie oddala") << "m200,200 m300,300 w-120 w-120" << Stan{0, 0, -820, 0, 0, 300, 300};
        QTest::newRow("trzy ząbki naraz") << "m200,200 m300,300 w360" << Stan{0, 0, -770, 0, 0, 300, 300};
        QTest::newRow("drobne obroty składają się w ząbek")
            << "m200,200 m300,300 4*w30" << Stan{0, 0, -790, 0, 0, 300, 300};
        QTest::newRow("mniej niż ząbek nic")
            << "m200,200 m300,300 w119 m310,300 w-60" << Stan{0, 0, -800, 0, 0, 310, 300};
        // 90 + 60 is a notch and 30 over; 30 + 90 the next.
        QTest::newRow("reszta zostaje do następnego")
            << "m200,200 m300,300 w90 w60 w90" << Stan{0, 0, -780, 0, 0, 300, 300};
        QTest::newRow("reszta w dół też") << "m200,200 m300,300 w-100 w-50 w-90" << Stan{0, 0, -820, 0, 0, 300, 300};
        QTest::newRow("tam i z powrotem") << "m200,200 m300,300 w60 w-60 w100 w20" << Stan{0, 0, -790, 0, 0, 300, 300};
        QTest::newRow("kółko w bok nic") << "m200,200 m300,300 W120 W-240" << Stan{0, 0, -800, 0, 0, 300, 300};
        QTest::newRow("kółko nad panelem nie jest widoku") << "panele m450,30 w120" << Stan{0, 0, -800, 0, 0, 0, 0};
        QTest::newRow("kółko gdy pole precyzji ma fokus")
            << "panele pole m200,200 m300,300 w120" << Stan{0, 0, -790, 0, 0, 300, 300};
    }

    void sekwencje()
    {
        QFETCH(QString, kroki);
        QFETCH(Stan, stan);
        OknoTestowe okno;
        pokaz_i_czekaj(okno);
        QCOMPARE(okno.focusWidget(), powierzchnia(okno));

        wykonaj(okno, kroki);

        QCOMPARE(okno.widok.spinx, stan.spinx);
        QCOMPARE(okno.widok.spiny, stan.spiny);
        QCOMPARE(okno.widok.Odleglosc, stan.Odleglosc);
        QCOMPARE(okno.widok.przes, stan.przes);
        QCOMPARE(okno.widok.przes2, stan.przes2);
        QCOMPARE(okno.widok.sx, stan.sx);
        QCOMPARE(okno.widok.sy, stan.sy);
    }

    // A notch of the wheel is a "+" or a "-" and nothing else: the same
    // steps with the keys leave the same view.
    void kolko_jak_klawisze_data()
    {
        QTest::addColumn<QString>("kolko");
        QTest::addColumn<QString>("klawisze");
        QTest::newRow("od siebie") << "m200,200 m300,300 w120"
                                   << "m200,200 m300,300 t+";
        QTest::newRow("do siebie") << "m200,200 m300,300 w-120"
                                   << "m200,200 m300,300 t-";
        QTest::newRow("z przeciągnięciem i strzałkami") << "m100,100 L+ m90,80 L- w240 kLeft w-120 w-360"
                                                        << "m100,100 L+ m90,80 L- t+ t+ kLeft t- t- t- t-";
        QTest::newRow("drobne") << "m200,200 m300,300 10*w36"
                                << "m200,200 m300,300 t+ t+ t+";
    }

    void kolko_jak_klawisze()
    {
        QFETCH(QString, kolko);
        QFETCH(QString, klawisze);
        QList<Stan> stany;
        for (const QString& kroki : {kolko, klawisze}) {
            OknoTestowe okno;
            pokaz_i_czekaj(okno);
            wykonaj(okno, kroki);
            stany.append(
                {okno.widok.spinx, okno.widok.spiny, okno.widok.Odleglosc, okno.widok.przes, okno.widok.przes2, 0, 0});
        }
        QCOMPARE(stany[0].spinx, stany[1].spinx);
        QCOMPARE(stany[0].spiny, stany[1].spiny);
        QCOMPARE(stany[0].Odleglosc, stany[1].Odleglosc);
        QCOMPARE(stany[0].przes, stany[1].przes);
        QCOMPARE(stany[0].przes2, stany[1].przes2);
        QVERIFY(stany[0].Odleglosc != -800);
    }

    // Showing the window again turns it edge-on and keeps the rest.
    void pokazanie_zeruje_katy()
    {
        OknoTestowe okno;
        pokaz_i_czekaj(okno);
        wykonaj(okno, "m100,300 L+ m80,200 L- t+ kLeft");
        QCOMPARE(okno.widok.spinx, 50.0);
        QCOMPARE(okno.widok.spiny, 10.0);
        okno.hide();
        okno.show();
        QCOMPARE(okno.widok.spinx, 0.0);
        QCOMPARE(okno.widok.spiny, 0.0);
        QCOMPARE(okno.widok.Odleglosc, -790);
        QCOMPARE(okno.widok.przes, 1);
        QCOMPARE(okno.widok.sx, 80);
    }
};

int main(int argc, char** argv)
{
    TestNawigacja test;
    return uruchom_testy(test, argc, argv);
}

#include "nawigacja_test.moc"
