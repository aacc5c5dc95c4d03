// Start-up: the creation sequence with and without a map on the command
// line, the error box, the window's layout and its menu bar.

#include "Aplikacja.h"
#include "Okno3d.h"
#include "Powierzchnia.h"
#include "Wiersz_polecen.h"
#include "obiekty.h"
#include "pomocnicze.h"

#include <QDir>
#include <QFrame>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <new>
#include <stdexcept>

namespace {

// Expected captions are built from this: the bare title when no map is loaded, or the title, " - "
// and the map path after a load.
const QString tytul = QString::fromUtf8(tytul_okna);

// Turns a menu caption into the text the user reads by dropping the single '&' access-key markers
// while keeping a doubled "&&" as one literal '&'. For example, "&Plik" becomes "Plik" and "A &&
// B" becomes "A & B". The \x01 placeholder keeps "&&" from being eaten by the removal step, so
// captions must not contain \x01 themselves.
QString bez_klawisza(QString podpis)
{
    podpis.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    podpis.remove(u'&');
    podpis.replace(u'\x01', u'&');
    return podpis;
}

}  // namespace

class TestStart : public QObject {
    Q_OBJECT

    QTemporaryDir folder_;
    // Absolute path of the 12 by 12 map written once in initTestCase; every data row of
    // uruchomienie builds its arguments and expected caption from it.
    QString mapa_;

private slots:
    void initTestCase()
    {
        QVERIFY(folder_.isValid());
        // Each height is column times row, so a loaded map can be checked at a single point:
        // wysokosci[5][7] must be 5 * 7 = 35.
        mapa_ = zapisz_mape(folder_, QStringLiteral("gory.ckrv"), 12, 12, 1.0, [](int c, int r) { return c * r; });
        // The first line of this file is not a whole number; the row that opens it expects the
        // "Invalid numeric input." box.
        zapisz_plik(folder_, QStringLiteral("zla.ckrv"), "3.5\n4\n1\n");
    }

    void uruchomienie_data()
    {
        QTest::addColumn<QStringList>("argumenty");
        QTest::addColumn<QString>("podpis");    // caption after start-up
        QTest::addColumn<QString>("blad");      // error box text, empty: none
        QTest::addColumn<QString>("wczytana");  // plik_mapy afterwards

        const QString program = QStringLiteral("melvan3d");
        // Wraps the path in apostrophes, because the argument parser drops the first and last
        // character of the argument.
        const QString w_apostrofach = u'\'' + mapa_ + u'\'';
        QTest::newRow("bez argumentu") << QStringList{program} << tytul << QString() << QString();
        QTest::newRow("ścieżka w apostrofach")
            << QStringList{program, w_apostrofach} << tytul + " - " + mapa_ << QString() << mapa_;
        // Only the first non-empty argument after the program name is used, so a third argument
        // naming a missing file causes no error.
        QTest::newRow("dalsze argumenty pomijane")
            << QStringList{program, w_apostrofach, QStringLiteral("'/nie/ma.ckrv'")} << tytul + " - " + mapa_
            << QString() << mapa_;
        QTest::newRow("pusty argument pomijany")
            << QStringList{program, QString(), w_apostrofach} << tytul + " - " + mapa_ << QString() << mapa_;
        // Quotes the shell took away: the path loses its own first and last
        // letters ("gory.ckrv" becomes "ory.ckr").
        QTest::newRow("ścieżka bez znaków obramowania")
            << QStringList{program, QStringLiteral("gory.ckrv")} << tytul
            << QStringLiteral("The specified file was not found.") << QStringLiteral("ory.ckr");
        // plik_mapy still holds the name after the failed read, so the name is stored before the
        // contents are parsed.
        QTest::newRow("zła liczba w mapie") << QStringList{program, QStringLiteral("'zla.ckrv'")} << tytul
                                            << QStringLiteral("Invalid numeric input.") << QStringLiteral("zla.ckrv");
    }

    // Captions, check marks and the view and model state start-up leaves;
    // a failed load is reported and the rest of the sequence skipped.
    void uruchomienie()
    {
        QFETCH(QStringList, argumenty);
        QFETCH(QString, podpis);
        QFETCH(QString, blad);
        QFETCH(QString, wczytana);

        const QString poprzedni_folder = QDir::currentPath();
        // The relative names in some rows, such as 'zla.ckrv', resolve against the current folder.
        // It is switched only while the window is built, because start-up reads the map inside the
        // constructor.
        QDir::setCurrent(folder_.path());
        // Cleared so that a name left by an earlier row cannot pass the plik_mapy comparison.
        plik_mapy.clear();
        // Values start-up must replace, or leave alone after a failed load.
        obiekty::ustaw_tryb_rysowania("");
        obiekty::ustaw_precyzje(0);
        obiekty::ustaw_wyroznienie(3);

        ObserwatorBledow obserwator;
        // Building the window runs the whole start-up sequence, including any map load and its
        // error box, before the constructor returns.
        OknoTestowe okno(argumenty);
        QDir::setCurrent(poprzedni_folder);

        // An empty expected error text marks a row where start-up must finish without a box.
        const bool udane = blad.isEmpty();
        if (udane) {
            QVERIFY(obserwator.okna.isEmpty());
        } else {
            QCOMPARE(obserwator.okna.size(), 1);
            const auto& pudlo = obserwator.okna.front();
            QCOMPARE(pudlo.tytul, QStringLiteral("Melvan 3D"));
            QCOMPARE(pudlo.tekst, blad);
            QCOMPARE(pudlo.ikona, int(QMessageBox::Critical));
            QCOMPARE(pudlo.przyciski, int(QMessageBox::Ok));
            QCOMPARE(pudlo.liczba_przyciskow, 1);
        }
        QCOMPARE(okno.windowTitle(), podpis);
        QCOMPARE(plik_mapy, wczytana);
        QCOMPARE(obiekty::tryb_rysowania, std::string("siatka"));
        // Teren1 is checked only when a map was actually read; a start without an argument leaves
        // it unchecked.
        QCOMPARE(pozycja(okno, "Teren1")->isChecked(), udane && !wczytana.isEmpty());
        QVERIFY(pozycja(okno, "Siatka1")->isChecked());
        // Odleglosc, precyzja and wyroznienie all keep their pre-set values after a failed load,
        // showing that the remaining steps were skipped.
        QCOMPARE(okno.widok.Odleglosc, udane ? -800 : 0);
        QCOMPARE(obiekty::precyzja, udane ? 2 : 0);
        QCOMPARE(obiekty::wyroznienie, udane ? 0 : 3);
        if (udane && !wczytana.isEmpty()) {
            QCOMPARE(obiekty::wiersze, 12);
            QCOMPARE(obiekty::wysokosci[5][7], 35);
        }

        // Start-up goes on either way: the window comes up and draws.
        pokaz_i_czekaj(okno);
        // The drawing surface must end up at the fixed client size even after an error box.
        QCOMPARE(powierzchnia(okno)->size(), QSize(szerokosc_klienta, wysokosc_klienta));
    }

    void argument_mapy_data()
    {
        QTest::addColumn<QStringList>("argumenty");
        QTest::addColumn<QString>("nazwa");  // "<brak>": no map argument
        // Rows where no usable map argument exists return no value, shown here as "<brak>"; this
        // covers an empty list and a list whose only extra arguments are empty strings.
        QTest::newRow("tylko program") << QStringList{"melvan3d"} << "<brak>";
        QTest::newRow("pusta lista") << QStringList{} << "<brak>";
        QTest::newRow("same puste") << QStringList{"melvan3d", "", ""} << "<brak>";
        QTest::newRow("apostrofy") << QStringList{"melvan3d", "'C:\\mapy\\gory.ckrv'"} << "C:\\mapy\\gory.ckrv";
        // Without framing characters the drive letter and the final 'v' are cut off, because
        // exactly one character is always dropped at each end.
        QTest::newRow("bez obramowania") << QStringList{"melvan3d", "C:\\mapy\\gory.ckrv"} << ":\\mapy\\gory.ckr";
        // One or two characters leave an empty name, not a missing one: the empty string is
        // returned, not "<brak>".
        QTest::newRow("jeden znak") << QStringList{"melvan3d", "x"} << "";
        QTest::newRow("dwa znaki") << QStringList{"melvan3d", "xy"} << "";
        QTest::newRow("polskie litery") << QStringList{"melvan3d", "ą/mapy/żółw.ckrvę"} << "/mapy/żółw.ckrv";
        // Per the row name, the framing character lies outside the BMP and takes two UTF-16 units.
        // The expected "/m.ckrv" shows that a whole code point, not a single unit, is dropped at
        // each end.
        QTest::newRow("znak spoza BMP") << QStringList{"melvan3d",
                                                       QString::fromUtf8("\xF0\x9F\x97\xBA/m.ckrv\xF0\x9F\x97\xBA")}
                                        << "/m.ckrv";
    }

    void argument_mapy()
    {
        QFETCH(QStringList, argumenty);
        QFETCH(QString, nazwa);
        // The :: prefix reaches the free function, since this slot has the same name.
        const auto wynik = ::argument_mapy(argumenty);
        QCOMPARE(wynik.value_or(QStringLiteral("<brak>")), nazwa);
    }

    // Every menu and item in order, captions as the user reads them, check
    // marks, separators, and an access letter for each item, distinct
    // within its menu.
    void menu()
    {
        ObserwatorBledow obserwator;
        TOpenGL okno(QStringList{"melvan3d"});

        struct Pozycja {
            const char* nazwa;
            const char* podpis;  // "-": separator
            bool zaznaczona;
        };
        struct Menu {
            const char* nazwa;
            const char* podpis;
            QList<Pozycja> pozycje;
        };
        // Object names, captions, separator positions and initial check states of the whole menu
        // bar, in the order the actions must appear.
        const QList<Menu> oczekiwane = {
            {"Plik1",
             "Plik",
             {{"Otwrzmapcyfrow1", "Otwórz mapę cyfrową", false}, {"N1", "-", false}, {"Zamknij1", "Zamknij", false}}},
            {"Obiekty1", "Obiekty", {{"Teren1", "Teren", false}, {"Poziomzerowy1", "Poziom zerowy", false}}},
            {"Operacje1",
             "Operacje",
             {{"Wyrnieniedepresji1", "Wyróżnienie depresji", false},
              {"Wyrnieniedolin1", "Wyróżnienie dolin", false},
              {"Wyrnieniewyyn1", "Wyróżnienie wyżyn", false},
              {"Wyrnieniegr1", "Wyróżnienie gór", false}}},
            {"Animacja1", "Animacja", {{"Obrtpoziomy1", "Obrót poziomy", false}}},
            {"Ustawienia1",
             "Ustawienia",
             {{"Ustawowietlenie1", "Ustaw oświetlenie", false},
              {"Poziomprecyzji1", "Poziom precyzji", false},
              {"N2", "-", false},
              {"Siatka1", "Siatka", true},
              {"Wypenienie1", "Wypełnienie", false},
              {"Kolorujteren1", "Koloruj teren", false}}},
            {"Pomoc1",
             "Pomoc",
             {{"Sterowanie1", "Sterowanie widokiem", false},
              {"N3", "-", false},
              {"Oprogramie1", "O programie...", false}}},
        };

        // QKeySequence::mnemonic yields the access key marked by '&' in a caption, or an empty
        // sequence when there is none. Each non-separator action must therefore carry one, and no
        // two may share a key within the same action list.
        const auto sprawdz_klawisze = [](const QList<QAction*>& akcje) {
            QList<QKeySequence> klawisze;
            for (QAction* a : akcje) {
                if (a->isSeparator())
                    continue;
                const QKeySequence klawisz = QKeySequence::mnemonic(a->text());
                QVERIFY2(!klawisz.isEmpty(), qPrintable(a->text()));
                QVERIFY2(!klawisze.contains(klawisz), qPrintable(a->text()));
                klawisze.append(klawisz);
            }
        };

        const QList<QAction*> menu_bar = skladnik<QMenuBar>(okno, "MainMenu1")->actions();
        QCOMPARE(menu_bar.size(), oczekiwane.size());
        // The top-level menus form one list, so their access letters must also differ from one
        // another.
        sprawdz_klawisze(menu_bar);
        for (qsizetype m = 0; m < oczekiwane.size(); ++m) {
            QMenu* menu = menu_bar[m]->menu();
            QVERIFY(menu);
            QCOMPARE(menu->objectName(), QString::fromLatin1(oczekiwane[m].nazwa));
            QCOMPARE(bez_klawisza(menu->title()), QString::fromUtf8(oczekiwane[m].podpis));
            const QList<QAction*> akcje = menu->actions();
            QCOMPARE(akcje.size(), oczekiwane[m].pozycje.size());
            sprawdz_klawisze(akcje);
            for (qsizetype i = 0; i < akcje.size(); ++i) {
                const Pozycja& p = oczekiwane[m].pozycje[i];
                QCOMPARE(akcje[i]->objectName(), QString::fromLatin1(p.nazwa));
                // A caption of "-" in the table stands for a separator; only real items have their
                // caption compared.
                QCOMPARE(akcje[i]->isSeparator(), QByteArray(p.podpis) == "-");
                if (!akcje[i]->isSeparator())
                    QCOMPARE(bez_klawisza(akcje[i]->text()), QString::fromUtf8(p.podpis));
                QCOMPARE(akcje[i]->isChecked(), p.zaznaczona);
            }
        }
        // The scene switches are read straight from these items.
        QCOMPARE(pozycja(okno, "Teren1"), skladnik<QMenu>(okno, "Obiekty1")->actions().value(0));
        // These three items must be checkable so that they can hold their on or off state.
        QVERIFY(pozycja(okno, "Teren1")->isCheckable() && pozycja(okno, "Poziomzerowy1")->isCheckable() &&
                pozycja(okno, "Ustawowietlenie1")->isCheckable());
    }

    // The client area, the always-on-top window and the two panels, hidden.
    void uklad()
    {
        ObserwatorBledow obserwator;
        OknoTestowe okno;
        // The stay-on-top flag is set at construction, before the window is shown.
        QVERIFY(okno.windowFlags() & Qt::WindowStaysOnTopHint);
        pokaz_i_czekaj(okno);
        QCOMPARE(powierzchnia(okno)->size(), QSize(615, 491));
        // The surface starts below the window's top edge, leaving room for the menu bar above it.
        QVERIFY(okno.geometry().top() < powierzchnia(okno)->mapToGlobal(QPoint(0, 0)).y());
        // Centred on the screen; a window manager's frame may shift it a little.
        const QPoint srodek = okno.screen()->availableGeometry().center();
        // The tolerance is a Manhattan distance of 40 pixels between the window centre and the
        // centre of the available screen area. The message prints the actual centre when the check
        // fails.
        QVERIFY2(
            (okno.geometry().center() - srodek).manhattanLength() <= 40,
            qPrintable(QStringLiteral("%1,%2").arg(okno.geometry().center().x()).arg(okno.geometry().center().y())));

        const auto* panel1 = skladnik<QFrame>(okno, "Panel1");
        const auto* panel2 = skladnik<QFrame>(okno, "Panel2");
        const auto* precyzja = skladnik<QSpinBox>(okno, "SpinEdit1");
        const auto* ok = skladnik<QToolButton>(okno, "SpeedButton1");
        const auto* zamknij = skladnik<QToolButton>(okno, "SpeedButton2");
        const QList<QLabel*> etykiety = {skladnik<QLabel>(okno, "Label1"), skladnik<QLabel>(okno, "Label2"),
                                         skladnik<QLabel>(okno, "Label3")};
        QVERIFY(panel1->isHidden());
        QVERIFY(panel2->isHidden());
        // Both panels have fixed geometry even while hidden; Panel2's left edge of 395 comes from
        // the centring rule tested below.
        QCOMPARE(panel1->geometry(), QRect(8, 8, 185, 41));
        QCOMPARE(panel2->geometry(), QRect(395, 8, 209, 65));
        QCOMPARE(precyzja->geometry(), QRect(24, 11, 49, 22));
        // The precision spin box allows 1 to 6 and starts at 2, the same value start-up gives
        // obiekty::precyzja.
        QCOMPARE(precyzja->minimum(), 1);
        QCOMPARE(precyzja->maximum(), 6);
        QCOMPARE(precyzja->value(), 2);
        QCOMPARE(ok->text(), QStringLiteral("OK"));
        QCOMPARE(zamknij->text(), QStringLiteral("X"));
        QCOMPARE(zamknij->geometry(), QRect(184, 8, 15, 14));
        QCOMPARE(etykiety[0]->text(), QStringLiteral("Skalowanie            : +/-"));
        QCOMPARE(etykiety[1]->text(), QString::fromUtf8("Przemieszczanie     : strzałki"));
        QCOMPARE(etykiety[2]->text(), QStringLiteral("Obracanie              : myszka"));
        for (const QLabel* e : etykiety) {
            QVERIFY(e->font().bold());
            QCOMPARE(e->font().pixelSize(), 11);
            QCOMPARE(e->pos().x(), 9);
            // The whole line shows, whatever face stands in for the original.
            QVERIFY(e->width() >= e->fontMetrics().horizontalAdvance(e->text()));
        }
    }

    void panel2_przy_zmianie_rozmiaru_data()
    {
        QTest::addColumn<int>("szerokosc");
        QTest::addColumn<int>("lewa");
        // The expected left edge is round(499 * width / 615) minus 104. For example, at 1900 the
        // centre 1541.6 rounds to 1542 and 1542 - 104 = 1438; at 300 the centre 243.41 rounds to
        // 243, giving 139.
        QTest::newRow("jak w układzie") << 615 << 395;
        QTest::newRow("dwa razy szersze") << 1230 << 894;
        QTest::newRow("ekran") << 1900 << 1438;       // 499 * 1900 / 615 = 1541.6
        QTest::newRow("węższe") << 400 << 221;        // 324.6 rounds up
        QTest::newRow("połowa w dół") << 300 << 139;  // 243.41
    }

    // Panel2 keeps its size and top, and its centre at 499/615 of the width.
    void panel2_przy_zmianie_rozmiaru()
    {
        QFETCH(int, szerokosc);
        QFETCH(int, lewa);
        ObserwatorBledow obserwator;
        OknoTestowe okno;
        pokaz_i_czekaj(okno);
        // The resize may arrive asynchronously, so the wait polls until the surface has reached
        // the new width before the panels are measured.
        okno.resize(szerokosc, okno.height());
        QTRY_COMPARE_WITH_TIMEOUT(powierzchnia(okno)->width(), szerokosc, czekaj_ms);
        QCOMPARE(skladnik<QFrame>(okno, "Panel2")->geometry(), QRect(lewa, 8, 209, 65));
        // Panel1 stays pinned at the top left whatever the width.
        QCOMPARE(skladnik<QFrame>(okno, "Panel1")->geometry(), QRect(8, 8, 185, 41));
    }

    void tekst_okna_bledu_data()
    {
        QTest::addColumn<QString>("komunikat");
        QTest::addColumn<QString>("tekst");
        // The expected texts fit a rule where a period is added only when the last character's
        // code is above 46, the code of '.'. So "-" (45) gets none and "/" (47) gets one, space
        // and tab get none, and letters, digits and non-ASCII letters get one.
        QTest::newRow("litera") << "Invalid numeric input"
                                << "Invalid numeric input.";
        QTest::newRow("kropka") << "Koniec."
                                << "Koniec.";
        QTest::newRow("spacja") << "Koniec "
                                << "Koniec ";
        QTest::newRow("łącznik, kod 45") << "Invalid file name - "
                                         << "Invalid file name - ";
        QTest::newRow("ukośnik, kod 47") << "a/"
                                         << "a/.";
        QTest::newRow("cyfra") << "I/O error 13"
                               << "I/O error 13.";
        QTest::newRow("tabulator") << "x\t"
                                   << "x\t";
        QTest::newRow("litera spoza ASCII") << "żółć"
                                            << "żółć.";
        // An empty message stays empty rather than becoming ".".
        QTest::newRow("pusty") << ""
                               << "";
    }

    void tekst_okna_bledu()
    {
        QFETCH(QString, komunikat);
        QFETCH(QString, tekst);
        QCOMPARE(::tekst_okna_bledu(komunikat), tekst);
    }

    // An exception leaving any handler is shown once and the program goes
    // on delivering the next events.
    void wyjatek_z_obslugi_zdarzenia()
    {
        ObserwatorBledow obserwator;
        bool dalej = false;
        // Zero-delay timers fire in the order they were started, so the flag set by the fourth
        // handler proves that event delivery went on after all three throws.
        QTimer::singleShot(0, [] { throw std::runtime_error("Awaria timera"); });
        // A std::bad_alloc has no message of its own to show; the box reads "Out of memory.".
        QTimer::singleShot(0, [] { throw std::bad_alloc(); });
        // A map error is shown with its own message text plus the added period, like any other
        // exception.
        QTimer::singleShot(0, [] { throw obiekty::blad_mapy(obiekty::kod_zla_liczba, "Invalid numeric input"); });
        QTimer::singleShot(0, [&] { dalej = true; });
        QTRY_VERIFY_WITH_TIMEOUT(dalej, czekaj_ms);
        // Exactly three boxes are expected, one per throwing handler; the handler that only sets
        // the flag opens none.
        QTRY_COMPARE_WITH_TIMEOUT(obserwator.okna.size(), 3, czekaj_ms);
        // The later boxes open over the earlier ones, so the order is free.
        QStringList teksty;
        for (const auto& pudlo : obserwator.okna) {
            QCOMPARE(pudlo.tytul, QStringLiteral("Melvan 3D"));
            teksty.append(pudlo.tekst);
        }
        // Sorting makes the comparison independent of the order in which the boxes were recorded.
        teksty.sort();
        QCOMPARE(teksty, (QStringList{"Awaria timera.", "Invalid numeric input.", "Out of memory."}));
    }
};

int main(int argc, char** argv)
{
    TestStart test;
    // The runner receives the test object together with the command line, so the usual QTest
    // options still apply.
    return uruchom_testy(test, argc, argv);
}

#include "start_test.moc"
