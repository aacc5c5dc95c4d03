// The About window: its layout and picture, and showing it from the menu:
// modeless, centred over the main window on every show, the version line
// set each time, hidden by "OK" and by the close box.

#include "Okno3d.h"
#include "Oprogziefrm.h"
#include "pomocnicze.h"
#include "wersja.h"

#include <QAction>
#include <QFile>
#include <QFontInfo>
#include <QImageReader>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <QWindow>

namespace {

const QString wersja = QStringLiteral("Wersja oprogramowania: " MELVAN_WERSJA);

// Centres within a few pixels: the window manager's frames may differ a
// little. The frames' centres, or the client areas' where Qt has not heard
// of one window's frame yet (the window manager's extents come after it
// maps the window, and now and then Qt keeps none): both windows wear the
// same frame, so their client areas are centred alike.
bool nad_srodkiem(const QWidget& okno, const QWidget& glowne)
{
    const auto blisko = [](const QRect& a, const QRect& b) { return (a.center() - b.center()).manhattanLength() <= 4; };
    return blisko(okno.frameGeometry(), glowne.frameGeometry()) || blisko(okno.geometry(), glowne.geometry());
}

QString polozenie(const QWidget& okno, const QWidget& glowne)
{
    const auto r = [](const QRect& g) {
        return QStringLiteral("%1,%2 %3x%4").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height());
    };
    return r(okno.frameGeometry()) + QStringLiteral(" over ") + r(glowne.frameGeometry()) +
           QStringLiteral(", clients ") + r(okno.geometry()) + QStringLiteral(" over ") + r(glowne.geometry());
}

}  // namespace

class TestOprogzie : public QObject {
    Q_OBJECT

private slots:
    void uklad_data()
    {
        QTest::addColumn<QString>("nazwa");
        QTest::addColumn<int>("gora");
        QTest::addColumn<int>("wysokosc");
        QTest::addColumn<int>("piksele");
        QTest::addColumn<bool>("pogrubiona");
        QTest::addColumn<QColor>("kolor");  // invalid: the window-text colour
        const QColor tekst;
        QTest::newRow("opis 1") << "Label1" << 8 << 16 << 13 << true << tekst;
        QTest::newRow("opis 2") << "Label3" << 24 << 16 << 13 << true << tekst;
        QTest::newRow("moduł 1") << "Label7" << 63 << 16 << 8 << false << QColor(128, 128, 128);
        QTest::newRow("moduł 2") << "Label5" << 80 << 17 << 11 << false << QColor(128, 128, 128);
        QTest::newRow("moduł 3, ta przeglądarka") << "Label6" << 99 << 16 << 13 << true << QColor(0, 0, 0);
        QTest::newRow("wersja") << "Label4" << 208 << 16 << 13 << true << tekst;
        QTest::newRow("wykonawca") << "Label2" << 240 << 16 << 13 << true << tekst;
    }

    // Every label across the window at its top, centred, in its font and
    // colour, its whole text fitting.
    void uklad()
    {
        QFETCH(QString, nazwa);
        QFETCH(int, gora);
        QFETCH(int, wysokosc);
        QFETCH(int, piksele);
        QFETCH(bool, pogrubiona);
        QFETCH(QColor, kolor);

        TOprogzie okno;
        auto* e = okno.findChild<QLabel*>(nazwa);
        QVERIFY(e);
        QCOMPARE(e->geometry(), QRect(8, gora, 393, wysokosc));
        QCOMPARE(e->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        QVERIFY(!e->autoFillBackground());  // the picture shows through
        QVERIFY(!e->text().isEmpty());
        QVERIFY2(e->fontMetrics().horizontalAdvance(e->text()) <= 393, qPrintable(e->text()));
        QCOMPARE(e->font().pixelSize(), piksele);
        QCOMPARE(QFontInfo(e->font()).pixelSize(), piksele);
        QCOMPARE(e->font().bold(), pogrubiona);
        const QColor oczekiwany = kolor.isValid() ? kolor : okno.palette().color(QPalette::WindowText);
        QCOMPARE(e->palette().color(QPalette::WindowText), oczekiwany);
    }

    // The window itself and its picture: a baseline JPEG of 409 x 293, a
    // pale grey field with a light-blue iris at its left edge.
    void okno_i_obraz()
    {
        TOprogzie okno;
        QVERIFY(okno.isHidden());
        QCOMPARE(okno.windowTitle(), QStringLiteral("O programie..."));
        QVERIFY(okno.windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(!okno.isModal());
        QCOMPARE(okno.size(), QSize(409, 293));
        QCOMPARE(okno.minimumSize(), QSize(409, 293));
        QCOMPARE(okno.maximumSize(), QSize(409, 293));
        QCOMPARE(okno.Image1->geometry(), QRect(0, 0, 409, 293));
        QCOMPARE(okno.Image1->pixmap().size(), QSize(409, 293));
        QCOMPARE(okno.SpeedButton1->geometry(), QRect(376, 264, 23, 22));
        QCOMPARE(okno.SpeedButton1->text(), QStringLiteral("OK"));
        QVERIFY(okno.SpeedButton1->autoRaise());

        QFile plik(QStringLiteral(":/oprogzie/oko.jpg"));
        QVERIFY(plik.open(QIODevice::ReadOnly));
        const QByteArray dane = plik.readAll();
        // Baseline: a start-of-frame 0 marker, no progressive one.
        QVERIFY(dane.startsWith("\xFF\xD8"));
        QVERIFY(dane.contains("\xFF\xC0"));
        QVERIFY(!dane.contains("\xFF\xC2"));
        QImage obraz;
        QVERIFY(obraz.loadFromData(dane, "JPEG"));
        QCOMPARE(obraz.size(), QSize(409, 293));
        const QColor pole = obraz.pixelColor(360, 40);
        QVERIFY2(pole.lightness() > 200 && pole.hslSaturation() < 20, qPrintable(pole.name()));
        int niebieskie = 0;
        for (int y = 0; y < obraz.height(); ++y)
            for (int x = 0; x < obraz.width(); ++x) {
                const QColor c = obraz.pixelColor(x, y);
                if (c.blue() > c.red() + 50 && c.lightness() > 100)
                    niebieskie += x < 140 ? 1 : -100;
            }
        QVERIFY2(niebieskie > 2000, qPrintable(QString::number(niebieskie)));
    }

    // From the menu: modeless over a main window that stays usable,
    // centred each time, the version line set on every show.
    void pokazywanie()
    {
        ObserwatorBledow obserwator;
        OknoTestowe glowne;
        TOprogzie okno(&glowne);
        glowne.Oprogzie = &okno;
        pokaz_i_czekaj(glowne);
        QVERIFY(okno.isHidden());

        const auto pokaz = [&] {
            // The window manager may still be placing the main window on a
            // busy machine: it is centred over where the main window stays.
            QRect przed;
            int bez_zmiany = 0;
            QTRY_VERIFY_WITH_TIMEOUT(
                [&] {
                    const QRect teraz = glowne.frameGeometry();
                    bez_zmiany = teraz == przed ? bez_zmiany + 1 : 0;
                    przed = teraz;
                    return bez_zmiany >= 5;
                }(),
                czekaj_ms);
            wybierz(glowne, "Oprogramie1");
            QVERIFY(QTest::qWaitForWindowExposed(&okno, czekaj_ms));
            QCOMPARE(okno.Label4->text(), wersja);
            QVERIFY(!QApplication::activeModalWidget());
            QTRY_VERIFY2_WITH_TIMEOUT(nad_srodkiem(okno, glowne), qPrintable(polozenie(okno, glowne)), czekaj_ms);
        };

        pokaz();
        QCOMPARE(okno.windowHandle()->transientParent(), glowne.windowHandle());
        QCOMPARE(okno.size(), QSize(409, 293));
        // The main window's commands go on while it is open.
        wybierz(glowne, "Teren1");
        QVERIFY(pozycja(glowne, "Teren1")->isChecked());
        QVERIFY(okno.isVisible());

        // "OK" hides it; shown again, the version line is set anew.
        okno.Label4->setText(QStringLiteral("zmieniona"));
        okno.SpeedButton1->click();
        QTRY_VERIFY_WITH_TIMEOUT(okno.isHidden(), czekaj_ms);
        const QPoint przesuniete = glowne.pos() + QPoint(120, 60);
        glowne.move(przesuniete);
        QTRY_COMPARE_WITH_TIMEOUT(glowne.pos(), przesuniete, czekaj_ms);
        pokaz();

        // The close box hides it too, and it comes back over the moved window.
        okno.Label4->setText(QStringLiteral("zmieniona"));
        QVERIFY(okno.close());
        QVERIFY(okno.isHidden());
        const QPoint z_powrotem = glowne.pos() - QPoint(200, 100);
        glowne.move(z_powrotem);
        QTRY_COMPARE_WITH_TIMEOUT(glowne.pos(), z_powrotem, czekaj_ms);
        pokaz();
        QVERIFY(obserwator.okna.isEmpty());
    }
};

int main(int argc, char** argv)
{
    TestOprogzie test;
    return uruchom_testy(test, argc, argv);
}

#include "oprogzie_test.moc"
