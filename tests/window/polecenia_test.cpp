// Menu commands and the two panels, driven through the real menu items and
// buttons: check marks and model settings after each sequence, the open
// command through its dialog seam, the precision field, the help panel,
// closing, and files dropped on the window.

#include "Okno3d.h"
#include "Powierzchnia.h"
#include "import_rastra.h"
#include "obiekty.h"
#include "pomocnicze.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <memory>
#include <utility>

namespace {

const QString tytul = QString::fromUtf8(tytul_okna);
const QString podpis_poprzedniej = tytul + " - poprzednia.ckrv";

// A window as after an earlier map was opened, so that what a new open
// changes (or, failing, leaves) in the caption shows.
void jak_po_poprzedniej_mapie(TOpenGL& okno) { okno.setWindowTitle(podpis_poprzedniej); }

const QStringList zaznaczane = {
    "Teren1",         "Poziomzerowy1", "Wyrnieniedepresji1", "Wyrnieniedolin1",
    "Wyrnieniewyyn1", "Wyrnieniegr1",  "Obrtpoziomy1",       "Ustawowietlenie1",
    "Siatka1",        "Wypenienie1",   "Kolorujteren1",
};

QStringList zaznaczone(TOpenGL& okno)
{
    QStringList wynik;
    for (const QString& nazwa : zaznaczane)
        if (pozycja(okno, nazwa)->isChecked())
            wynik.append(nazwa);
    return wynik;
}

// Drag-and-drop events as the desktop delivers them over the window.
bool przeciagnij_i_upusc(TOpenGL& okno, const QList<QUrl>& adresy)
{
    QMimeData dane;
    dane.setUrls(adresy);
    const QPoint miejsce(300, 200);
    QDragEnterEvent wejscie(miejsce, Qt::CopyAction | Qt::MoveAction, &dane, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&okno, &wejscie);
    if (!wejscie.isAccepted())
        return false;
    QDropEvent upuszczenie(QPointF(miejsce), Qt::CopyAction | Qt::MoveAction, &dane, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&okno, &upuszczenie);
    QCoreApplication::sendPostedEvents(&okno, QEvent::MetaCall);
    return upuszczenie.isAccepted();
}

}  // namespace

class TestPolecenia : public QObject {
    Q_OBJECT

    QTemporaryDir folder_;
    QString dobra_, zla_, polska_, raster_, inna_nazwa_;

private slots:
    void initTestCase()
    {
        QVERIFY(folder_.isValid());
        // A window closed by "Zamknij" must not end the test run.
        QApplication::setQuitOnLastWindowClosed(false);
        dobra_ = zapisz_mape(folder_, QStringLiteral("gory.ckrv"), 12, 12, 1.0, [](int c, int r) { return c * r; });
        zla_ = zapisz_plik(folder_, QStringLiteral("zla.ckrv"), "3.5\n4\n1\n");
        inna_nazwa_ = zapisz_mape(folder_, QStringLiteral("volcano.txt"), 5, 6, 1.0, [](int c, int) { return c; });
        QVERIFY(QDir(folder_.path()).mkdir(QStringLiteral("Mapy łąk")));
        polska_ = zapisz_mape(folder_, QStringLiteral("Mapy łąk/żółw.CKRV"), 7, 9, 1.0, [](int, int) { return 1; });
        // Elevation rasters go through the import, as in the program.
        import_rastra::zarejestruj_import_rastrow();
        raster_ = zapisz_plik(folder_, QStringLiteral("teren.asc"),
                              "ncols 4\nnrows 3\nxllcorner 0\nyllcorner 0\ncellsize 30\nNODATA_value -9999\n"
                              "1 2 3 4\n5 6.5 7 8\n9 10 -9999 12\n");
    }

    void init()
    {
        obiekty::ustaw_tryb_rysowania("siatka");
        obiekty::ustaw_kolorowanie(false);
        obiekty::ustaw_wyroznienie(0);
        obiekty::wczytaj_mape(dobra_.toStdString());
        plik_mapy.clear();
    }

    void polecenia_data()
    {
        QTest::addColumn<QStringList>("klikniete");
        QTest::addColumn<QStringList>("zaznaczone");
        QTest::addColumn<QString>("tryb");
        QTest::addColumn<bool>("koloruj");
        QTest::addColumn<int>("wyroznienie");

        const auto wiersz = [](const char* nazwa, QStringList klikniete, QStringList zaznaczone,
                               const char* tryb = "siatka", bool koloruj = false, int wyroznienie = 0) {
            QTest::newRow(nazwa) << klikniete << zaznaczone << QString::fromLatin1(tryb) << koloruj << wyroznienie;
        };
        wiersz("nic", {}, {"Siatka1"});
        wiersz("teren", {"Teren1"}, {"Teren1", "Siatka1"});
        wiersz("teren dwa razy", {"Teren1", "Teren1"}, {"Siatka1"});
        wiersz("poziom zerowy", {"Poziomzerowy1"}, {"Poziomzerowy1", "Siatka1"});
        wiersz("poziom zerowy dwa razy", {"Poziomzerowy1", "Poziomzerowy1"}, {"Siatka1"});
        wiersz("oświetlenie", {"Ustawowietlenie1"}, {"Ustawowietlenie1", "Siatka1"});
        wiersz("oświetlenie dwa razy", {"Ustawowietlenie1", "Ustawowietlenie1"}, {"Siatka1"});
        wiersz("obrót", {"Obrtpoziomy1"}, {"Obrtpoziomy1", "Siatka1"});
        wiersz("obrót dwa razy", {"Obrtpoziomy1", "Obrtpoziomy1"}, {"Siatka1"});
        wiersz("koloruj", {"Kolorujteren1"}, {"Siatka1", "Kolorujteren1"}, "siatka", true);
        wiersz("koloruj dwa razy", {"Kolorujteren1", "Kolorujteren1"}, {"Siatka1"});
        // Mesh and fill: a radio pair; the checked one stays checked.
        wiersz("siatka zaznaczona", {"Siatka1"}, {"Siatka1"});
        wiersz("wypełnienie", {"Wypenienie1"}, {"Wypenienie1"}, "wypelnienie");
        wiersz("wypełnienie dwa razy", {"Wypenienie1", "Wypenienie1"}, {"Wypenienie1"}, "wypelnienie");
        wiersz("wypełnienie, siatka", {"Wypenienie1", "Siatka1"}, {"Siatka1"});
        // The four highlights: at most one, the checked one clears.
        wiersz("depresje", {"Wyrnieniedepresji1"}, {"Wyrnieniedepresji1", "Siatka1"}, "siatka", false, 1);
        wiersz("doliny", {"Wyrnieniedolin1"}, {"Wyrnieniedolin1", "Siatka1"}, "siatka", false, 2);
        wiersz("wyżyny", {"Wyrnieniewyyn1"}, {"Wyrnieniewyyn1", "Siatka1"}, "siatka", false, 3);
        wiersz("góry", {"Wyrnieniegr1"}, {"Wyrnieniegr1", "Siatka1"}, "siatka", false, 4);
        wiersz("doliny, góry", {"Wyrnieniedolin1", "Wyrnieniegr1"}, {"Wyrnieniegr1", "Siatka1"}, "siatka", false, 4);
        wiersz("doliny, góry, góry", {"Wyrnieniedolin1", "Wyrnieniegr1", "Wyrnieniegr1"}, {"Siatka1"});
        wiersz("depresje, wyżyny, depresje", {"Wyrnieniedepresji1", "Wyrnieniewyyn1", "Wyrnieniedepresji1"},
               {"Wyrnieniedepresji1", "Siatka1"}, "siatka", false, 1);
        // A highlight leaves the band colouring's mark alone.
        wiersz("koloruj, wyżyny", {"Kolorujteren1", "Wyrnieniewyyn1"}, {"Wyrnieniewyyn1", "Siatka1", "Kolorujteren1"},
               "siatka", true, 3);
        wiersz("koloruj, wyżyny, wyżyny", {"Kolorujteren1", "Wyrnieniewyyn1", "Wyrnieniewyyn1"},
               {"Siatka1", "Kolorujteren1"}, "siatka", true, 0);
        // Commands without marks change none.
        wiersz("panele i okno o programie", {"Poziomprecyzji1", "Sterowanie1", "Oprogramie1"}, {"Siatka1"});
    }

    void polecenia()
    {
        QFETCH(QStringList, klikniete);
        QFETCH(QStringList, zaznaczone);
        QFETCH(QString, tryb);
        QFETCH(bool, koloruj);
        QFETCH(int, wyroznienie);

        ObserwatorBledow obserwator;
        OknoTestowe okno;
        for (const QString& nazwa : klikniete)
            wybierz(okno, pozycja(okno, nazwa));

        QCOMPARE(::zaznaczone(okno), zaznaczone);
        QCOMPARE(QString::fromStdString(obiekty::tryb_rysowania), tryb);
        QCOMPARE(obiekty::koloruj, koloruj);
        QCOMPARE(obiekty::wyroznienie, wyroznienie);
        QCOMPARE(obiekty::precyzja, 2);
        // The rotation timer runs exactly while its item is checked.
        QCOMPARE(skladnik<QTimer>(okno, "Obrot")->isActive(), pozycja(okno, "Obrtpoziomy1")->isChecked());
        QVERIFY(obserwator.okna.isEmpty());
    }

    // Every checked item shows the same check mark, the grouped ones too: a
    // group would draw its items as radio items.
    void znaczki_grup()
    {
        OknoTestowe okno;
        pokaz_i_czekaj(okno);
        pozycja(okno, "Ustawowietlenie1")->setChecked(true);
        pozycja(okno, "Wyrnieniedolin1")->setChecked(true);
        // The row's mark: its left end, as long as the row is high, short of
        // the menu's frame above the first row and below the last.
        const auto znaczek = [&](const char* nazwa_menu, const char* nazwa) {
            QMenu* menu = skladnik<QMenu>(okno, nazwa_menu);
            const QRect wiersz = menu->actionGeometry(pozycja(okno, nazwa));
            return menu->grab(QRect(wiersz.left(), wiersz.top() + 2, wiersz.height(), wiersz.height() - 4)).toImage();
        };
        const QImage wzor = znaczek("Ustawienia1", "Ustawowietlenie1");
        QVERIFY(wzor != znaczek("Ustawienia1", "Poziomprecyzji1"));  // a mark to compare
        QCOMPARE(znaczek("Ustawienia1", "Siatka1"), wzor);
        QCOMPARE(znaczek("Operacje1", "Wyrnieniedolin1"), wzor);
    }

    // The same through the menu bar and its drop-down menu with the mouse.
    void przez_menu_myszka()
    {
        OknoTestowe okno;
        pokaz_i_czekaj(okno);
        QMenuBar* pasek = skladnik<QMenuBar>(okno, "MainMenu1");
        const auto kliknij = [&](const char* nazwa_menu, const char* nazwa) {
            QMenu* menu = skladnik<QMenu>(okno, nazwa_menu);
            QAction* a = pozycja(okno, nazwa);
            QTest::mouseClick(pasek, Qt::LeftButton, {}, pasek->actionGeometry(menu->menuAction()).center());
            QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), czekaj_ms);
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
            QTRY_VERIFY_WITH_TIMEOUT(!menu->isVisible(), czekaj_ms);
            QCoreApplication::sendPostedEvents(&okno, QEvent::MetaCall);
        };
        const QAction* siatka = pozycja(okno, "Siatka1");
        const QAction* wypelnienie = pozycja(okno, "Wypenienie1");
        const QAction* teren = pozycja(okno, "Teren1");
        kliknij("Ustawienia1", "Wypenienie1");
        QVERIFY(wypelnienie->isChecked() && !siatka->isChecked());
        QCOMPARE(obiekty::tryb_rysowania, std::string("wypelnienie"));
        kliknij("Ustawienia1", "Wypenienie1");
        QVERIFY(wypelnienie->isChecked() && !siatka->isChecked());
        kliknij("Obiekty1", "Teren1");
        QVERIFY(teren->isChecked());
        kliknij("Obiekty1", "Teren1");
        QVERIFY(!teren->isChecked());
    }

    void otwieranie_data()
    {
        QTest::addColumn<QString>("wybrany");  // from the dialog; empty: cancelled
        QTest::addColumn<bool>("teren_przed");
        QTest::addColumn<QString>("podpis");  // caption after
        QTest::addColumn<QString>("blad");    // error box text; empty: none
        QTest::addColumn<int>("wiersze");     // rows of the model after; -1: the loader's affair

        QTest::newRow("dobra mapa") << dobra_ << false << tytul + " - gory.ckrv" << QString() << 12;
        QTest::newRow("dobra mapa, teren już zaznaczony")
            << dobra_ << true << tytul + " - gory.ckrv" << QString() << 12;
        QTest::newRow("polskie litery w ścieżce")
            << polska_ << false << tytul + QString::fromUtf8(" - żółw.CKRV") << QString() << 7;
        QTest::newRow("zła liczba") << zla_ << false << podpis_poprzedniej << QStringLiteral("Invalid numeric input.")
                                    << -1;
        QTest::newRow("zła liczba, teren zaznaczony")
            << zla_ << true << podpis_poprzedniej << QStringLiteral("Invalid numeric input.") << -1;
        QTest::newRow("brak pliku") << folder_.filePath("nie_ma.ckrv") << true << podpis_poprzedniej
                                    << QStringLiteral("The specified file was not found.") << 12;
        QTest::newRow("anulowane") << QString() << false << podpis_poprzedniej << QString() << 12;
    }

    // The open command: a chosen map is loaded, named in the caption and
    // drawn; a failed one leaves caption and "Teren" as they were.
    void otwieranie()
    {
        QFETCH(QString, wybrany);
        QFETCH(bool, teren_przed);
        QFETCH(QString, podpis);
        QFETCH(QString, blad);
        QFETCH(int, wiersze);

        ObserwatorBledow obserwator;
        OknoTestowe okno;
        jak_po_poprzedniej_mapie(okno);
        pozycja(okno, "Teren1")->setChecked(teren_przed);
        int zapytania = 0;
        okno.wybierz_plik_mapy = [&] {
            ++zapytania;
            return wybrany.isEmpty() ? QStringList{} : QStringList{wybrany};
        };

        wybierz(okno, "Otwrzmapcyfrow1");

        QCOMPARE(zapytania, 1);
        QCOMPARE(okno.windowTitle(), podpis);
        QCOMPARE(plik_mapy, wybrany);
        if (wiersze >= 0)
            QCOMPARE(obiekty::wiersze, wiersze);
        const bool wczytana = !wybrany.isEmpty() && blad.isEmpty();
        QCOMPARE(pozycja(okno, "Teren1")->isChecked(), teren_przed || wczytana);
        if (blad.isEmpty()) {
            QVERIFY(obserwator.okna.isEmpty());
        } else {
            QCOMPARE(obserwator.okna.size(), 1);
            QCOMPARE(obserwator.okna.front().tytul, QStringLiteral("Melvan 3D"));
            QCOMPARE(obserwator.okna.front().tekst, blad);
        }
    }

    void okno_wyboru_pliku_data()
    {
        QTest::addColumn<QString>("wpisana");
        QTest::addColumn<QString>("plik");
        QTest::newRow("bez rozszerzenia") << "gory"
                                          << "gory.ckrv";
        // A file whose name has no dot is found as typed, not as a .ckrv.
        QTest::newRow("plik bez kropki") << "bez_kropki"
                                         << "bez_kropki";
    }

    // The command's own dialog: the map filters, the .ckrv one first, and
    // the file chosen in it is the one loaded.
    void okno_wyboru_pliku()
    {
        QFETCH(QString, wpisana);
        QFETCH(QString, plik);
        zapisz_mape(folder_, QStringLiteral("bez_kropki"), 4, 4, 1.0, [](int c, int r) { return c + r; });
        ObserwatorBledow obserwator;
        OknoTestowe okno;
        QFileDialog* dialog = skladnik<QFileDialog>(okno, "OpenDialog1");
        QCOMPARE(dialog->nameFilters(),
                 (QStringList{"Plik map cyfrowych KRV (*.ckrv)",
                              "Numeryczne modele terenu (*.tif *.tiff *.hgt *.asc *.dem *.vrt *.bil *.flt *.img *.grd "
                              "*.nc *.xyz *.gpkg)",
                              "Archiwa map (*.zip *.gz *.tgz *.tar)", "Wszystkie pliki (*)"}));
        QCOMPARE(dialog->selectedNameFilter(), QStringLiteral("Plik map cyfrowych KRV (*.ckrv)"));
        QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFiles);
        QCOMPARE(dialog->defaultSuffix(), QStringLiteral("ckrv"));
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->setDirectory(folder_.path());

        // Answers the dialog once it is up, as a user would, until it closes.
        int odpowiedzi = 0;
        QTimer odpowiedz;
        odpowiedz.setInterval(20);
        connect(&odpowiedz, &QTimer::timeout, [&] {
            if (QApplication::activeModalWidget() != dialog)
                return;
            ++odpowiedzi;
            // Typed into the name field, without the extension.
            auto* nazwa = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!nazwa)
                qFatal("the file dialog has no name field");
            nazwa->setText(wpisana);
            QMetaObject::invokeMethod(dialog, "accept");
        });
        odpowiedz.start();
        wybierz(okno, "Otwrzmapcyfrow1");
        odpowiedz.stop();

        QVERIFY(odpowiedzi >= 1);
        QVERIFY(dialog->isHidden());
        QCOMPARE(QFileInfo(plik_mapy), QFileInfo(folder_.filePath(plik)));
        QCOMPARE(okno.windowTitle(), tytul + " - " + plik);
        QVERIFY(pozycja(okno, "Teren1")->isChecked());
        QVERIFY(obserwator.okna.isEmpty());
    }

    // Qt's own texts speak Polish as the program does, whatever the locale:
    // the open dialog's, and the precision field's menu.
    void teksty_qt_po_polsku()
    {
        OknoTestowe okno;
        QFileDialog* dialog = skladnik<QFileDialog>(okno, "OpenDialog1");
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        QStringList etykiety, przyciski;
        QTimer odpowiedz;
        odpowiedz.setInterval(20);
        connect(&odpowiedz, &QTimer::timeout, [&] {
            if (QApplication::activeModalWidget() != dialog || !etykiety.isEmpty())
                return;
            for (const char* nazwa : {"lookInLabel", "fileNameLabel", "fileTypeLabel"}) {
                const auto* etykieta = dialog->findChild<QLabel*>(QString::fromLatin1(nazwa));
                etykiety << (etykieta ? etykieta->text() : QString());
            }
            if (const auto* pole = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox")))
                for (const QAbstractButton* przycisk : pole->buttons())
                    przyciski << przycisk->text();
            dialog->reject();
        });
        odpowiedz.start();
        wybierz(okno, "Otwrzmapcyfrow1");
        odpowiedz.stop();
        QCOMPARE(etykiety, (QStringList{"Szukaj w:", "Nazwa &pliku:", "Pliki rodzaju:"}));
        QCOMPARE(przyciski, (QStringList{"&Otwórz", "Anuluj"}));

        auto* pole = skladnik<QSpinBox>(okno, "SpinEdit1")->findChild<QLineEdit*>();
        QVERIFY(pole);
        const std::unique_ptr<QMenu> menu(pole->createStandardContextMenu());
        QStringList pozycje;
        for (const QAction* pozycja : menu->actions())
            if (!pozycja->isSeparator())
                pozycje << pozycja->text().section(u'\t', 0, 0);
        QCOMPARE(pozycje,
                 (QStringList{"&Cofnij", "&Przywróć", "W&ytnij", "S&kopiuj", "&Wklej", "Usuń", "Zaznacz wszystko"}));
    }

    void precyzja_data()
    {
        QTest::addColumn<QString>("wpis");  // "<...>": keys, otherwise the field's text
        QTest::addColumn<int>("krok");
        QTest::addColumn<bool>("mysza");  // "OK" clicked with the mouse, the field focused
        QTest::newRow("bez zmian") << "<>" << 2 << false;
        QTest::newRow("strzałka w górę") << "<up>" << 3 << false;
        QTest::newRow("strzałki w dół poza zakres") << "<down down down>" << 1 << false;
        QTest::newRow("wpisane 5") << "<5>" << 5 << false;
        QTest::newRow("wpisane 6") << "<6>" << 6 << false;
        QTest::newRow("wpisane 1") << "<1>" << 1 << false;
        QTest::newRow("pole wyczyszczone") << "<clear>" << 1 << false;
        QTest::newRow("tekst nieliczbowy") << "abc" << 1 << false;
        QTest::newRow("liczba z ułamkiem") << "2.5" << 1 << false;
        QTest::newRow("sam minus") << "-" << 1 << false;
        // Past the range: the nearest end of it.
        QTest::newRow("za duża") << "9" << 6 << false;
        QTest::newRow("dużo za duża") << "99999999999" << 1 << false;
        QTest::newRow("zero") << "0" << 1 << false;
        QTest::newRow("ujemna") << "-4" << 1 << false;
        // A mouse click passes the focus up to a widget that takes it, and a
        // spin field losing it puts back its last value: what the field
        // showed when "OK" was pressed counts all the same.
        QTest::newRow("myszą: pole wyczyszczone") << "<clear>" << 1 << true;
        QTest::newRow("myszą: wpisane 5") << "<5>" << 5 << true;
        QTest::newRow("myszą: tekst nieliczbowy") << "abc" << 1 << true;
    }

    // The precision panel: shown by "Poziom precyzji", the field's value
    // taken by "OK", then hidden.
    void precyzja()
    {
        QFETCH(QString, wpis);
        QFETCH(int, krok);
        QFETCH(bool, mysza);
        OknoTestowe okno;
        const auto* panel = skladnik<QFrame>(okno, "Panel1");
        auto* pole_precyzji = skladnik<QSpinBox>(okno, "SpinEdit1");
        auto* ok = skladnik<QToolButton>(okno, "SpeedButton1");
        pokaz_i_czekaj(okno);
        QVERIFY(panel->isHidden());
        wybierz(okno, "Poziomprecyzji1");
        wybierz(okno, "Poziomprecyzji1");  // already shown: nothing changes
        QVERIFY(panel->isVisible());
        QCOMPARE(pole_precyzji->value(), 2);

        auto* pole = pole_precyzji->findChild<QLineEdit*>();
        QVERIFY(pole);
        pole_precyzji->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(pole_precyzji->hasFocus(), czekaj_ms);
        if (wpis.startsWith(u'<')) {
            for (const QString& klawisz : wpis.mid(1, wpis.size() - 2).split(u' ', Qt::SkipEmptyParts)) {
                if (klawisz == "up")
                    QTest::keyClick(pole_precyzji, Qt::Key_Up);
                else if (klawisz == "down")
                    QTest::keyClick(pole_precyzji, Qt::Key_Down);
                else if (klawisz == "clear") {
                    pole->selectAll();
                    QTest::keyClick(pole, Qt::Key_Backspace);
                } else {
                    pole->selectAll();
                    QTest::keyClicks(pole, klawisz);
                }
            }
        } else {
            pole->setText(wpis);  // past the field's own checks
        }
        if (mysza)
            QTest::mouseClick(ok, Qt::LeftButton);
        else
            ok->click();
        QCoreApplication::sendPostedEvents(&okno, QEvent::MetaCall);

        QCOMPARE(obiekty::precyzja, krok);
        QVERIFY(panel->isHidden());
        // The field shows the step in use, and the view has the keys again.
        QCOMPARE(pole_precyzji->value(), krok);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), powierzchnia(okno), czekaj_ms);
    }

    // The help panel: shown by "Sterowanie widokiem", hidden by its "X".
    void pomoc()
    {
        OknoTestowe okno;
        const auto* panel = skladnik<QFrame>(okno, "Panel2");
        pokaz_i_czekaj(okno);
        for (int i = 0; i < 2; ++i) {
            wybierz(okno, "Sterowanie1");
            QVERIFY(panel->isVisible());
            wybierz(okno, "Sterowanie1");
            QVERIFY(panel->isVisible());
            QCOMPARE(panel->geometry(), QRect(395, 8, 209, 65));
            skladnik<QToolButton>(okno, "SpeedButton2")->click();
            QCoreApplication::sendPostedEvents(&okno, QEvent::MetaCall);
            QVERIFY(panel->isHidden());
        }
        QVERIFY(skladnik<QFrame>(okno, "Panel1")->isHidden());
    }

    // Both panels as the screen shows them: over the drawing, in their own
    // colour, their fields and captions on them, while frames go on coming.
    void panele_na_ekranie()
    {
        OknoTestowe okno;
        pokaz_i_czekaj(okno);
        wybierz(okno, "Teren1");
        wybierz(okno, "Poziomprecyzji1");
        wybierz(okno, "Sterowanie1");
        QSignalSpy klatki(&okno, &TOpenGL::narysowano_klatke);
        QTRY_VERIFY_WITH_TIMEOUT(klatki.count() > 5, czekaj_ms);
        for (const char* nazwa : {"Panel1", "Panel2"}) {
            const auto* panel = skladnik<QFrame>(okno, nazwa);
            const QColor tlo = panel->palette().color(QPalette::Button);
            QTRY_VERIFY_WITH_TIMEOUT(
                [&] {
                    const QImage ekran = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
                    const QPoint rog = panel->mapToGlobal(QPoint(0, 0));
                    const QImage obszar = ekran.copy(QRect(rog, panel->size()).adjusted(2, 2, -2, -2));
                    // The panel's colour all along its left edge, where nothing
                    // lies on it; the text and fields darker.
                    for (int y = 0; y < obszar.height(); ++y)
                        if (!bliski(obszar.pixelColor(3, y), tlo, 8))
                            return false;
                    return znajdz_kolor(obszar, tlo, 8).liczba < obszar.width() * obszar.height();
                }(),
                czekaj_ms);
        }
    }

    void zamknij()
    {
        OknoTestowe okno;
        pokaz_i_czekaj(okno);
        wybierz(okno, "Zamknij1");
        QVERIFY(!okno.isVisible());
    }

    void upuszczenie_data()
    {
        QTest::addColumn<QList<QUrl>>("adresy");
        QTest::addColumn<bool>("przyjete");
        QTest::addColumn<QString>("podpis");
        QTest::addColumn<QString>("blad");
        const QUrl dobra = QUrl::fromLocalFile(dobra_);
        QTest::newRow("mapa") << QList<QUrl>{dobra} << true << tytul + " - gory.ckrv" << QString();
        QTest::newRow("wielkie litery, polska ścieżka") << QList<QUrl>{QUrl::fromLocalFile(polska_)} << true
                                                        << tytul + QString::fromUtf8(" - żółw.CKRV") << QString();
        QTest::newRow("jeden z kilku sieciowy")
            << QList<QUrl>{dobra, QUrl(QStringLiteral("https://example.org/gory.ckrv"))} << false << podpis_poprzedniej
            << QString();
        // The reader is chosen by content, whatever the name.
        QTest::newRow("mapa pod inną nazwą")
            << QList<QUrl>{QUrl::fromLocalFile(inna_nazwa_)} << true << tytul + " - volcano.txt" << QString();
        QTest::newRow("folder") << QList<QUrl>{QUrl::fromLocalFile(folder_.path())} << false << podpis_poprzedniej
                                << QString();
        QTest::newRow("zła mapa") << QList<QUrl>{QUrl::fromLocalFile(zla_)} << true << podpis_poprzedniej
                                  << QStringLiteral("Invalid numeric input.");
        QTest::newRow("model terenu") << QList<QUrl>{QUrl::fromLocalFile(raster_)} << true << tytul + " - teren.asc"
                                      << QString();
        QTest::newRow("nieistniejący plik")
            << QList<QUrl>{QUrl::fromLocalFile(folder_.filePath("a.txt"))} << false << podpis_poprzedniej << QString();
        QTest::newRow("adres sieciowy") << QList<QUrl>{QUrl(QStringLiteral("https://example.org/gory.ckrv"))} << false
                                        << podpis_poprzedniej << QString();
        QTest::newRow("pusto") << QList<QUrl>{} << false << podpis_poprzedniej << QString();
    }

    // Four tiles dropped at once become one map, each height in its place.
    void cztery_kafle_upuszczone_razem()
    {
        // Tiles of 2 x 2 cells, one unit each, around a 4 x 4 map whose
        // height at column c, row r (from the north) is 10 r + c.
        QList<QUrl> adresy;
        for (int ty = 0; ty < 2; ++ty)
            for (int tx = 0; tx < 2; ++tx) {
                QByteArray tresc = "ncols 2\nnrows 2\nxllcorner " + QByteArray::number(2 * tx) + "\nyllcorner " +
                                   QByteArray::number(2 * (1 - ty)) + "\ncellsize 1\n";
                for (int r = 2 * ty; r < 2 * ty + 2; ++r)
                    tresc += QByteArray::number(10 * r + 2 * tx) + ' ' + QByteArray::number(10 * r + 2 * tx + 1) + '\n';
                const QString nazwa = QStringLiteral("kafel_%1_%2.asc").arg(ty).arg(tx);
                adresy.append(QUrl::fromLocalFile(zapisz_plik(folder_, nazwa, tresc)));
            }
        // Not in reading order: the tiles' places decide, not the list's.
        std::swap(adresy[0], adresy[3]);

        ObserwatorBledow obserwator;
        OknoTestowe okno;
        QVERIFY(przeciagnij_i_upusc(okno, adresy));
        QVERIFY2(obserwator.okna.isEmpty(), qPrintable(obserwator.okna.value(0).tekst));
        QCOMPARE(okno.windowTitle(), tytul + " - kafel_1_1.asc + 3");
        QCOMPARE(obiekty::kolumny, 4);
        QCOMPARE(obiekty::wiersze, 4);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                QCOMPARE(obiekty::wysokosci[c + 1][r + 1], 10 * r + c);
    }

    // A map file dropped on the window opens as through the open command.
    void upuszczenie()
    {
        QFETCH(QList<QUrl>, adresy);
        QFETCH(bool, przyjete);
        QFETCH(QString, podpis);
        QFETCH(QString, blad);

        ObserwatorBledow obserwator;
        OknoTestowe okno;
        jak_po_poprzedniej_mapie(okno);
        QVERIFY(okno.acceptDrops());
        QCOMPARE(przeciagnij_i_upusc(okno, adresy), przyjete);
        QCOMPARE(okno.windowTitle(), podpis);
        const bool wczytana = przyjete && blad.isEmpty();
        QCOMPARE(pozycja(okno, "Teren1")->isChecked(), wczytana);
        if (przyjete)
            QCOMPARE(plik_mapy, adresy.front().toLocalFile());
        else
            QVERIFY(plik_mapy.isEmpty());
        if (blad.isEmpty()) {
            QVERIFY(obserwator.okna.isEmpty());
        } else {
            QCOMPARE(obserwator.okna.size(), 1);
            QCOMPARE(obserwator.okna.front().tekst, blad);
        }
    }
};

int main(int argc, char** argv)
{
    TestPolecenia test;
    return uruchom_testy(test, argc, argv);
}

#include "polecenia_test.moc"
