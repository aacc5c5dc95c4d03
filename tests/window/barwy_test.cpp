// Filled terrain on the real surface, set up through the menu: the band
// colours, the zero-level plane hiding what lies below it, and one band
// highlighted against the grey relief.

#include "Okno3d.h"
#include "obiekty.h"
#include "pomocnicze.h"

#include <QAction>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A run of one colour along a row of the picture.
struct Odcinek {
    QColor kolor;
    int od = 0, dlugosc = 0;
};

// The runs of at least najkrotszy pixels of one colour (within tol of the
// run's first pixel) along row y, the background left out.
QList<Odcinek> odcinki(const QImage& obraz, int y, int najkrotszy, int tol)
{
    const QColor tlo(179, 179, 179);
    QList<Odcinek> wynik;
    int x = 0;
    while (x < obraz.width()) {
        const QColor kolor = obraz.pixelColor(x, y);
        int koniec = x + 1;
        while (koniec < obraz.width() && bliski(obraz.pixelColor(koniec, y), kolor, tol))
            ++koniec;
        if (koniec - x >= najkrotszy && !bliski(kolor, tlo, tol))
            wynik.append({kolor, x, koniec - x});
        x = koniec;
    }
    return wynik;
}

QString opis(const QList<Odcinek>& lista)
{
    QStringList czesci;
    for (const Odcinek& o : lista)
        czesci.append(QStringLiteral("%1 at %2 (%3 px)").arg(o.kolor.name()).arg(o.od).arg(o.dlugosc));
    return czesci.join(QStringLiteral(", "));
}

// Colours as the scene's lighting renders them with the light off: the 0.2
// global ambient times the colour the height is given.
QColor barwa(double r, double g, double b)
{
    const auto skladowa = [](double c) { return qBound(0, qRound(0.2 * c * 255.0), 255); };
    return QColor(skladowa(r), skladowa(g), skladowa(b));
}

}  // namespace

class TestBarwy : public QObject {
    Q_OBJECT

    QTemporaryDir folder_;
    QString pasy_;

private slots:
    void initTestCase()
    {
        QVERIFY(folder_.isValid());
        // Four strips of columns, left to right: a depression (drawn below
        // the zero level), a valley, an upland and a mountain. Bands of the
        // helper: depressions -100..0, valleys 0..50, uplands 50..100,
        // mountains 100..200.
        pasy_ = zapisz_mape(folder_, QStringLiteral("pasy.ckrv"), 101, 101, 10.0, [](int c, int) {
            return c <= 25 ? -50 : c <= 50 ? 25 : c <= 75 ? 75 : 150;
        });
    }

    void init()
    {
        obiekty::ustaw_tryb_rysowania("siatka");
        obiekty::ustaw_kolorowanie(false);
        obiekty::ustaw_wyroznienie(0);
    }

    void pasy_data()
    {
        QTest::addColumn<QStringList>("klikniete");
        QTest::addColumn<QList<QColor>>("kolory");  // the four strips, left to right

        // Band colours: depression blue 5 - 0.5 * (-50 * 5 / -100) = 3.75,
        // valley green 25 * 5 / 50 = 2.5, upland yellow 75 * 5 / 100 = 3.75,
        // mountain red 5 - 0.5 * (150 * 5 / 200) = 3.125.
        const QList<QColor> pasma = {barwa(0, 0, 3.75), barwa(0, 2.5, 0), barwa(3.75, 3.75, 0), barwa(3.125, 0, 0)};
        const QStringList kolorowe = {"Wypenienie1", "Kolorujteren1"};
        QTest::newRow("wypełnienie w kolorach pasm") << kolorowe << pasma;
        // The plane, (0, 0, 2.5), covers the strip below it and shows round
        // the terrain's edge, one run with it on the left.
        QList<QColor> z_poziomem = pasma;
        z_poziomem[0] = barwa(0, 0, 2.5);
        QTest::newRow("poziom zerowy") << kolorowe + QStringList{"Poziomzerowy1"} << z_poziomem;
        // Mountains against light grey h * 5 / 200 + 0.8: -0.45 (black),
        // 1.425 and 2.675.
        QTest::newRow("wyróżnienie gór") << kolorowe + QStringList{"Wyrnieniegr1"}
                                         << QList<QColor>{barwa(0, 0, 0), barwa(1.425, 1.425, 1.425),
                                                          barwa(2.675, 2.675, 2.675), pasma[3]};
        // Depressions against grey h * 5 / 200, without band colouring.
        QTest::newRow("wyróżnienie depresji")
            << QStringList{"Wypenienie1", "Wyrnieniedepresji1"}
            << QList<QColor>{pasma[0], barwa(0.625, 0.625, 0.625), barwa(1.875, 1.875, 1.875), barwa(3.75, 3.75, 3.75)};
        QTest::newRow("wyróżnienie zdjęte, pasma wracają")
            << kolorowe + QStringList{"Wyrnieniegr1", "Wyrnieniegr1"} << pasma;
    }

    void pasy()
    {
        QFETCH(QStringList, klikniete);
        QFETCH(QList<QColor>, kolory);

        OknoTestowe okno(QStringList{"melvan3d", u'\'' + pasy_ + u'\''});
        pokaz_i_czekaj(okno);
        okno.widok.spinx = 90;  // straight from above
        for (const QString& nazwa : klikniete)
            wybierz(okno, okno.findChild<QAction*>(nazwa));

        const QImage obraz = klatka(okno);
        // The middle row crosses all four strips; a strip is some 40 pixels
        // wide, the cells between two strips blend over a few.
        const QList<Odcinek> znalezione = odcinki(obraz, obraz.height() / 2, 20, 3);
        QVERIFY2(znalezione.size() == kolory.size(), qPrintable(opis(znalezione)));
        for (qsizetype i = 0; i < kolory.size(); ++i)
            QVERIFY2(
                bliski(znalezione[i].kolor, kolory[i], 2),
                qPrintable(
                    QStringLiteral("strip %1: %2, expected %3").arg(i).arg(opis(znalezione)).arg(kolory[i].name())));
    }
};

int main(int argc, char** argv)
{
    TestBarwy test;
    return uruchom_testy(test, argc, argv);
}

#include "barwy_test.moc"
