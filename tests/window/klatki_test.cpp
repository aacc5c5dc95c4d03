// Frames on the real surface: background and mesh colours, the light, the
// stretched square frustum, a high raster opening pitched and in its true
// proportions, the state after a resize,
// the maximise one second after start, the ceiling of the two fast timers,
// the first frame of a huge declared grid, and frames drawn short of memory.

#include "Okno3d.h"
#include "Powierzchnia.h"
#include "bufory_terenu.h"
#include "import_rastra.h"
#include "obiekty.h"
#include "rysowanie.h"
#include "pomocnicze.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <GL/gl.h>

#include <optional>
#include <stdexcept>

namespace {

const QColor jasnoszary(179, 179, 179);   // 0.7
const QColor ciemnomorski(0, 46, 46);     // (0, 0.9, 0.9) under the 0.2 global ambient
const QColor ciemnoniebieski(0, 0, 128);  // 0.5

// The background of every frame as it leaves the frame routine.
class TloKlatek : public QObject {
public:
    explicit TloKlatek(TOpenGL& okno)
    {
        connect(&okno, &TOpenGL::narysowano_klatke, this, [this] {
            GLubyte p[4] = {};
            glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
            kolory.append(QColor(p[0], p[1], p[2]));
        });
    }
    QList<QColor> kolory;
};

}  // namespace

class TestKlatki : public QObject {
    Q_OBJECT

    QTemporaryDir folder_;
    QString plaska_;
    std::optional<MenedzerOkien> menedzer_okien_;

    // A window on the flat map, seen from straight above.
    void z_gory(TOpenGL& okno)
    {
        pokaz_i_czekaj(okno);
        okno.widok.spinx = 90;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(folder_.isValid());
        // 101 x 101 at height 0: drawn at stride 2 as a square of 96 x 96.
        plaska_ = zapisz_mape(folder_, QStringLiteral("plaska.ckrv"), 101, 101, 1.0, [](int, int) { return 0; });
        // Maximising needs a window manager.
        menedzer_okien_.emplace();
    }

    // A test's budget and huge grid end with it, so that the next map is
    // loaded on its own.
    void cleanup()
    {
        obiekty::limit_pamieci_mapy = 0;
        if (obiekty::kolumny >= 30000) {
            obiekty::wysokosci.zwolnij();
            obiekty::wiersze = obiekty::kolumny = 0;
        }
    }

    void cleanupTestCase() { menedzer_okien_.reset(); }

    void init()
    {
        obiekty::ustaw_tryb_rysowania("siatka");
        obiekty::ustaw_kolorowanie(false);
        obiekty::ustaw_wyroznienie(0);
    }

    void tlo_jasnoszare_bez_mapy()
    {
        OknoTestowe okno;
        pokaz_i_czekaj(okno);
        const QImage obraz = klatka(okno);
        QCOMPARE(obraz.size(), QSize(615, 491));
        QCOMPARE(znajdz_kolor(obraz, jasnoszary, 1).liczba, 615 * 491);
    }

    // The plain mesh is dark teal on light grey, and the square frustum is
    // stretched over the whole client area.
    void siatka_ciemnomorska_rozciagnieta()
    {
        OknoTestowe okno(QStringList{"melvan3d", u'\'' + plaska_ + u'\''});
        z_gory(okno);
        const QImage obraz = klatka(okno);
        const Obszar siatka = znajdz_kolor(obraz, ciemnomorski, 2);
        QVERIFY2(siatka.liczba > 2000, qPrintable(QString::number(siatka.liczba)));
        QCOMPARE(siatka.liczba + znajdz_kolor(obraz, jasnoszary, 1).liczba, 615 * 491);
        const double proporcja = double(siatka.granice.width()) / siatka.granice.height();
        QVERIFY2(qAbs(proporcja - 615.0 / 491.0) < 0.03, qPrintable(QString::number(proporcja)));
        QVERIFY(qAbs(siatka.granice.center().x() - 307) <= 2);
        QVERIFY(qAbs(siatka.granice.center().y() - 245) <= 2);
    }

    // A raster plateau 3000 m high, one unit a cell, opens pitched and whole
    // in the window, from the command line and from the open command alike;
    // from straight above it is as square on screen as on the ground, the
    // frustum following the window's shape. A .ckrv map after it is
    // stretched over the window again.
    void plaskowyz_z_rastra_w_widoku()
    {
        import_rastra::zarejestruj_import_rastrow();
        QByteArray tresc = "ncols 101\nnrows 101\nxllcorner 0\nyllcorner 0\ncellsize 1\n";
        for (int r = 0; r < 101; ++r)
            tresc += QByteArray("3000 ").repeated(101) + '\n';
        const QString plaskowyz = zapisz_plik(folder_, QStringLiteral("plaskowyz.asc"), tresc);
        const auto w_oknie = [](const QRect& r, QSize klient) {
            return r.left() > 0 && r.top() > 0 && r.right() < klient.width() - 1 && r.bottom() < klient.height() - 1;
        };
        const auto sprawdz = [&](TOpenGL& okno) {
            QCOMPARE(okno.widok.spinx, pochylenie_startowe);
            QCOMPARE(okno.widok.spiny, 0.0);
            const QSize klient = powierzchnia(okno)->size();
            const Obszar ukos = znajdz_kolor(klatka(okno), ciemnomorski, 2);
            QVERIFY2(ukos.liczba > 2000, qPrintable(QString::number(ukos.liczba)));
            QVERIFY(w_oknie(ukos.granice, klient));
            // Pitched: lower than wide.
            QVERIFY2(ukos.granice.height() < 0.8 * ukos.granice.width(),
                     qPrintable(QStringLiteral("%1 x %2").arg(ukos.granice.width()).arg(ukos.granice.height())));
            okno.widok.spinx = 90;
            const Obszar z_gory = znajdz_kolor(klatka(okno), ciemnomorski, 2);
            QVERIFY(w_oknie(z_gory.granice, klient));
            const double proporcja = double(z_gory.granice.width()) / z_gory.granice.height();
            QVERIFY2(qAbs(proporcja - 1.0) < 0.03, qPrintable(QString::number(proporcja)));
        };
        {
            OknoTestowe okno(QStringList{"melvan3d", u'\'' + plaskowyz + u'\''});
            pokaz_i_czekaj(okno);
            sprawdz(okno);
            if (QTest::currentTestFailed())
                return;
        }
        OknoTestowe okno(QStringList{"melvan3d", u'\'' + plaska_ + u'\''});
        pokaz_i_czekaj(okno);
        QCOMPARE(okno.widok.spinx, 0.0);
        okno.otworz_mape(plaskowyz);
        sprawdz(okno);
        if (QTest::currentTestFailed())
            return;
        okno.otworz_mape(plaska_);
        const Obszar siatka = znajdz_kolor(klatka(okno), ciemnomorski, 2);
        const double proporcja = double(siatka.granice.width()) / siatka.granice.height();
        QVERIFY2(qAbs(proporcja - 615.0 / 491.0) < 0.03, qPrintable(QString::number(proporcja)));
    }

    // With the light on the background turns dark blue one frame after the
    // check, and filled terrain over it is opaque: no blue shows through.
    void swiatlo_tlo_ciemnoniebieskie_teren_nieprzezroczysty()
    {
        obiekty::ustaw_tryb_rysowania("wypelnienie");
        OknoTestowe okno(QStringList{"melvan3d", u'\'' + plaska_ + u'\''});
        z_gory(okno);
        TloKlatek tlo(okno);
        pozycja(okno, "Ustawowietlenie1")->setChecked(true);
        QTRY_VERIFY_WITH_TIMEOUT(tlo.kolory.size() >= 3, czekaj_ms);
        QVERIFY(bliski(tlo.kolory[0], jasnoszary, 1));
        QVERIFY(bliski(tlo.kolory[1], ciemnoniebieski, 1));

        const QImage obraz = klatka(okno);
        const int tlo_ile = znajdz_kolor(obraz, ciemnoniebieski, 1).liczba;
        int teren = 0;
        for (int y = 0; y < obraz.height(); ++y)
            for (int x = 0; x < obraz.width(); ++x) {
                const QColor c = obraz.pixelColor(x, y);
                if (bliski(c, ciemnoniebieski, 1))
                    continue;
                ++teren;
                QVERIFY2(c.red() == 0 && c.green() > 46 && qAbs(c.blue() - c.green()) <= 1,
                         qPrintable(QStringLiteral("(%1, %2) is %3").arg(x).arg(y).arg(c.name())));
            }
        QVERIFY2(teren > 10000, qPrintable(QString::number(teren)));
        QCOMPARE(teren + tlo_ile, 615 * 491);
    }

    // After a resize the fixed state is set again: the first frame clears
    // light grey even with the light on.
    void zmiana_rozmiaru_ustawia_stan_od_nowa()
    {
        OknoTestowe okno;
        pokaz_i_czekaj(okno);
        pozycja(okno, "Ustawowietlenie1")->setChecked(true);
        TloKlatek tlo(okno);
        QTRY_VERIFY_WITH_TIMEOUT(tlo.kolory.size() >= 2, czekaj_ms);
        QVERIFY(bliski(tlo.kolory.back(), ciemnoniebieski, 1));

        skladnik<QTimer>(okno, "Timer1")->stop();
        const QOpenGLContext* kontekst = powierzchnia(okno)->context();
        const qsizetype przed = tlo.kolory.size();
        okno.resize(800, okno.height() + 50);
        QTRY_COMPARE_WITH_TIMEOUT(powierzchnia(okno)->width(), 800, czekaj_ms);
        QTRY_VERIFY_WITH_TIMEOUT(tlo.kolory.size() > przed, czekaj_ms);
        QVERIFY(bliski(tlo.kolory[przed], jasnoszary, 1));
        skladnik<QTimer>(okno, "Timer1")->start();
        QTRY_VERIFY_WITH_TIMEOUT(tlo.kolory.size() > przed + 1, czekaj_ms);
        QVERIFY(bliski(tlo.kolory.back(), ciemnoniebieski, 1));
        // The same context goes on; none is left behind.
        QCOMPARE(powierzchnia(okno)->context(), kontekst);
    }

    // One second after start the window is maximised; the picture fills the
    // new client area and stretches with it.
    void autorun_maksymalizuje()
    {
        TOpenGL okno(QStringList{"melvan3d", u'\'' + plaska_ + u'\''});
        z_gory(okno);
        QTRY_VERIFY_WITH_TIMEOUT(okno.isMaximized() && powierzchnia(okno)->width() > 1000, czekaj_ms);
        QVERIFY(!skladnik<QTimer>(okno, "AutoRun")->isActive());
        const QSize klient = powierzchnia(okno)->size();
        QTRY_COMPARE_WITH_TIMEOUT(klatka(okno).size(), klient, czekaj_ms);
        const QImage obraz = klatka(okno);
        const Obszar siatka = znajdz_kolor(obraz, ciemnomorski, 2);
        QCOMPARE(siatka.liczba + znajdz_kolor(obraz, jasnoszary, 1).liczba, klient.width() * klient.height());
        const double proporcja = double(siatka.granice.width()) / siatka.granice.height();
        const double oczekiwana = double(klient.width()) / klient.height();
        QVERIFY2(qAbs(proporcja - oczekiwana) < 0.02 * oczekiwana,
                 qPrintable(QStringLiteral("%1 vs %2").arg(proporcja).arg(oczekiwana)));
    }

    // An error inside a frame is reported once in the error box, and the
    // surface goes on drawing.
    void blad_w_klatce_zgloszony_rysowanie_trwa()
    {
        OknoTestowe okno;
        pokaz_i_czekaj(okno);
        ObserwatorBledow obserwator;
        int ile = 0;
        connect(&okno, &TOpenGL::narysowano_klatke, this, [&] {
            if (++ile == 1)
                throw std::runtime_error("Awaria klatki");
        });
        QTRY_COMPARE_WITH_TIMEOUT(obserwator.okna.size(), 1, czekaj_ms);
        QCOMPARE(obserwator.okna.front().tekst, QStringLiteral("Awaria klatki."));
        const int po_bledzie = ile;
        QTRY_VERIFY_WITH_TIMEOUT(ile > po_bledzie + 2, czekaj_ms);
        QCOMPARE(znajdz_kolor(klatka(okno), jasnoszary, 1).liczba, 615 * 491);
        QCOMPARE(obserwator.okna.size(), 1);
    }

    // A 43-byte header declaring 30000 x 30000 cells on the command line:
    // the first frame with the terrain in it arrives, built for the part in
    // view, with no box. The budget is set so that the grid fits on any
    // machine; it is never made resident.
    void pierwsza_klatka_naglowka_30000()
    {
        obiekty::limit_pamieci_mapy = std::size_t{4} << 30;
        ObserwatorBledow obserwator;
        OknoTestowe okno(
            QStringList{"melvan3d", u'\'' + QStringLiteral(DANE_TESTOW "/terrain/dane/naglowek_30000.ckrv") + u'\''});
        int z_terenem = 0;
        connect(&okno, &TOpenGL::narysowano_klatke, this, [&] {
            if (pozycja(okno, "Teren1")->isChecked() && obiekty::kolumny == 30000 && obiekty::pamiec_buforow() > 0)
                ++z_terenem;
        });
        okno.show();
        QTRY_VERIFY_WITH_TIMEOUT(z_terenem > 0, 60000);
        QVERIFY(!obiekty::bufory_bez_pamieci());
        QCOMPARE(obserwator.okna.size(), 0);
    }

    // A budget the map fits but the drawing's arrays hardly do: frames go on,
    // drawing what finds no room cell by cell, the same picture, no box.
    void bez_pamieci_na_bufory_bez_okna_bledu()
    {
        const QString mapa = zapisz_mape(folder_, QStringLiteral("gorki.ckrv"), 300, 300, 1.0,
                                         [](int c, int r) { return (c * 7 + r * 3) % 150; });
        const std::size_t siatka = 301 * 301 * sizeof(std::int32_t);
        obiekty::limit_pamieci_mapy = siatka + obiekty::pamiec_rysowania_siatki(301, 301) + (std::size_t{1} << 20);
        ObserwatorBledow obserwator;
        OknoTestowe okno(QStringList{"melvan3d", u'\'' + mapa + u'\''});
        z_gory(okno);
        obiekty::ustaw_precyzje(1);
        obiekty::ustaw_kolorowanie(true);
        QSignalSpy klatki(&okno, &TOpenGL::narysowano_klatke);
        QTRY_VERIFY_WITH_TIMEOUT(klatki.size() > 20, czekaj_ms);
        QVERIFY(obiekty::bufory_bez_pamieci());
        QVERIFY(obiekty::pamiec_buforow() > 0);
        const QImage z_buforow = klatka(okno);
        obiekty::rysuj_z_buforow = false;
        const QImage wprost = klatka(okno);
        obiekty::rysuj_z_buforow = true;
        QCOMPARE(z_buforow, wprost);
        QCOMPARE(obserwator.okna.size(), 0);
    }

    // At most 100 redraws and 100 rotation ticks a second, each tick one
    // degree.
    void najwyzej_sto_na_sekunde()
    {
        OknoTestowe okno(QStringList{"melvan3d", u'\'' + plaska_ + u'\''});
        pokaz_i_czekaj(okno);
        QSignalSpy odswiezenia(skladnik<QTimer>(okno, "Timer1"), &QTimer::timeout);
        QSignalSpy klatki(&okno, &TOpenGL::narysowano_klatke);
        QSignalSpy obroty(skladnik<QTimer>(okno, "Obrot"), &QTimer::timeout);
        const double yaw = okno.widok.spiny;
        QElapsedTimer zegar;
        skladnik<QTimer>(okno, "Obrot")->start();
        zegar.start();
        QTest::qWait(1000);
        skladnik<QTimer>(okno, "Obrot")->stop();
        const qint64 ms = zegar.elapsed();
        const qint64 sufit = ms / najkrotszy_odstep_timera_ms + 2;
        QVERIFY2(odswiezenia.size() <= sufit, qPrintable(QString::number(odswiezenia.size())));
        QVERIFY2(klatki.size() <= sufit, qPrintable(QString::number(klatki.size())));
        QVERIFY2(obroty.size() <= sufit, qPrintable(QString::number(obroty.size())));
        QVERIFY(!odswiezenia.isEmpty() && !obroty.isEmpty());
        QCOMPARE(okno.widok.spiny - yaw, double(obroty.size()));
    }
};

int main(int argc, char** argv)
{
    TestKlatki test;
    return uruchom_testy(test, argc, argv);
}

#include "klatki_test.moc"
