// File names as bytes: a name that is not valid UTF-8, one with a newline,
// one that starts like an option and a path of about 4000 bytes, from the
// command line, a drop and the open dialog; several files as one map; the
// command line's parsing in bytes; the dialog's path recovery; the
// information box.

#include "Aplikacja.h"
#include "Nazwy_plikow.h"
#include "Okno3d.h"
#include "Wiersz_polecen.h"
#include "obiekty.h"
#include "pomocnicze.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The caption a load is expected to build on; the second string is set on test windows before
// opening so a failed load can be seen leaving the caption as it was.
const QString tytul = QString::fromUtf8(tytul_okna);
const QString podpis_poprzedniej = tytul + " - poprzednia.ckrv";

// Writes through POSIX calls so the byte path reaches the file system without any QString
// decoding; O_TRUNC empties a file that already exists, and any failure ends the whole run through
// qFatal.
void zapisz_bajty(const QByteArray& sciezka, const QByteArray& tresc)
{
    const int fd = ::open(sciezka.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // A short write counts as failure, the same as an open that fails.
    if (fd < 0 || ::write(fd, tresc.constData(), tresc.size()) != tresc.size())
        qFatal("cannot write %s", sciezka.constData());
    ::close(fd);
}

void utworz_folder(const QByteArray& sciezka)
{
    // mkdir makes a single level and fails on an existing folder, so nested paths are built one
    // component at a time, as initTestCase does.
    if (::mkdir(sciezka.constData(), 0755) != 0)
        qFatal("cannot make %s", sciezka.constData());
}

// A map of `wiersze` rows under a name given in bytes.
void zapisz_mape_bajty(const QTemporaryDir& folder, const QByteArray& sciezka, int wiersze)
{
    // The map is first written under a plain name that zapisz_mape accepts as a QString, then
    // renamed to the byte name; the temporary name is reused by every call, and each rename moves
    // it away again.
    const QString tymczasowa =
        zapisz_mape(folder, QStringLiteral("tymczasowa.ckrv"), wiersze, 4, 1.0, [](int c, int r) { return c + r; });
    if (::rename(QFile::encodeName(tymczasowa).constData(), sciezka.constData()) != 0)
        qFatal("cannot rename to %s", sciezka.constData());
}

// Keeps what follows the last '/'; with no slash lastIndexOf gives -1 and the whole name is kept,
// so "a/b.ckrv" gives "b.ckrv" and "b.ckrv" stays as it is.
QByteArray nazwa_pliku_z(const QByteArray& sciezka) { return sciezka.mid(sciezka.lastIndexOf('/') + 1); }

// A drop of the files at these byte paths, as the desktop delivers it.
bool upusc(TOpenGL& okno, const QList<QByteArray>& sciezki)
{
    QList<QUrl> adresy;
    for (const QByteArray& s : sciezki)
        adresy.append(QUrl::fromEncoded("file://" + s.toPercentEncoding("/")));
    QMimeData dane;
    dane.setUrls(adresy);
    const QPoint miejsce(300, 200);
    QDragEnterEvent wejscie(miejsce, Qt::CopyAction, &dane, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&okno, &wejscie);
    // A refused drag enter means no drop is sent at all, as a desktop would not deliver one.
    if (!wejscie.isAccepted())
        return false;
    QDropEvent upuszczenie(QPointF(miejsce), Qt::CopyAction, &dane, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&okno, &upuszczenie);
    // Runs queued method calls posted to the window, so work the drop queued has run before the
    // result is checked.
    QCoreApplication::sendPostedEvents(&okno, QEvent::MetaCall);
    return upuszczenie.isAccepted();
}

// The tiles' reader in place of the import: notes the names and fills the
// model from a text map.
std::vector<std::string> otrzymane_kafle;
std::string mapa_kafli;
bool kafle_z_bledem = false;

// Installed as inne_mapy.wczytaj_kilka by init; records the names in the order given, optionally
// raises an information box and a read error on the first name, then loads mapa_kafli in both
// cases.
void udawane_wczytaj_kilka(const std::vector<std::string>& nazwy)
{
    otrzymane_kafle = nazwy;
    if (kafle_z_bledem) {
        obiekty::pokaz_informacje("Tiles read at every 2nd cell");
        obiekty::zglos_blad(obiekty::kod_blad_odczytu, nazwy.front());
    }
    obiekty::wczytaj_mape(mapa_kafli);
}

}  // namespace

class TestNazwy : public QObject {
    Q_OBJECT

    QTemporaryDir folder_;
    // Set once in initTestCase; every absolute path in these tests is built from these bytes plus
    // '/'.
    QByteArray baza_;  // the folder's bytes
    // The twelve-row map init loads before each test.
    std::string poczatkowa_;

    QByteArray dlugi_folder() const
    {
        // Twenty components of 195 copies of 'a' to 't', joined by '/': 20 × 195 + 19 = 3919
        // bytes, each component short enough for a single file name.
        QByteArray sciezka;
        for (int i = 0; i < 20; ++i)
            sciezka += (i ? "/" : "") + QByteArray(195, char('a' + i));
        return sciezka;
    }

    // A window opened on `wzgledna` (a name in the folder) by `trasa`.
    void otworz(TOpenGL*& okno, const QString& trasa, const QList<QByteArray>& wzgledne, QList<QByteArray>& podane)
    {
        // `podane` receives the paths the window should report: relative names for the two
        // command-line routes, absolute paths for drop and dialog.
        podane.clear();
        QList<QByteArray> bezwzgledne;
        for (const QByteArray& w : wzgledne)
            bezwzgledne.append(baza_ + '/' + w);
        if (trasa == "wiersz poleceń" || trasa == "kafle") {
            QList<QByteArray> argumenty{"melvan3d"};
            if (trasa == "kafle")
                argumenty.append(znacznik_kafli);
            for (const QByteArray& w : wzgledne)
                argumenty.append(trasa == "kafle" ? w : '\'' + w + '\'');
            const QString poprzedni = QDir::currentPath();
            // The window is constructed with the folder as the working directory so the relative
            // names resolve, and the previous directory is restored right after.
            QDir::setCurrent(folder_.path());
            okno = new TOpenGL(argumenty);
            QDir::setCurrent(poprzedni);
            skladnik<QTimer>(*okno, "AutoRun")->stop();
            podane = wzgledne;
            return;
        }
        okno = new OknoTestowe;
        okno->setWindowTitle(podpis_poprzedniej);
        podane = bezwzgledne;
        if (trasa == "upuszczenie") {
            QVERIFY(upusc(*okno, bezwzgledne));
            return;
        }
        // The dialog hands back decoded strings, which for these names need not turn back into the
        // same bytes; the window has to recover the on-disk path itself.
        QStringList wybrane;
        for (const QByteArray& b : bezwzgledne)
            wybrane.append(QFile::decodeName(b));
        // The stub captures the list by value, so it stays valid after otworz returns.
        okno->wybierz_plik_mapy = [wybrane] { return wybrane; };
        wybierz(*okno, "Otwrzmapcyfrow1");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(folder_.isValid());
        baza_ = QFile::encodeName(folder_.path());
        // The case these tests are about: bytes that do not survive decoding.
        QVERIFY(QFile::encodeName(QFile::decodeName("g\xf3ry")) != "g\xf3ry");
        zapisz_mape_bajty(folder_, baza_ + "/g\xf3ry.ckrv", 7);
        zapisz_mape_bajty(folder_, baza_ + "/dwie\nlinie.ckrv", 7);
        zapisz_mape_bajty(folder_, baza_ + "/-mapa.ckrv", 7);
        QByteArray sciezka = baza_;
        // Builds the long folder level by level, each mkdir needing its parent; the final check
        // confirms the path passed 3900 bytes.
        for (const QByteArray& czesc : dlugi_folder().split('/')) {
            sciezka += '/' + czesc;
            utworz_folder(sciezka);
        }
        zapisz_mape_bajty(folder_, sciezka + "/mapa.ckrv", 7);
        QVERIFY(sciezka.size() > 3900);
        // A folder and an empty file whose names are bytes outside UTF-8, used only by the path
        // recovery rows.
        utworz_folder(baza_ + "/\xb3\xb1ki");
        zapisz_bajty(baza_ + "/\xb3\xb1ki/\xbf\xf3\xb3w.ckrv", "");
        // Tile files hold a placeholder body; the reader is replaced, so only their names and
        // existence matter.
        for (const char* kafel : {"N50E019.hgt", "g\xf3ry.hgt", "-N51E019.hgt"})
            zapisz_bajty(baza_ + '/' + kafel, "kafel");
        mapa_kafli = QFile::encodeName(zapisz_mape(folder_, QStringLiteral("kafle.ckrv"), 9, 3, 1.0, [](int, int) {
                         return 5;
                     })).toStdString();
        poczatkowa_ =
            QFile::encodeName(zapisz_mape(folder_, QStringLiteral("poczatkowa.ckrv"), 12, 3, 1.0, [](int, int) {
                return 1;
            })).toStdString();
    }

    void init()
    {
        // Neither 7 rows nor the tiles' 9: a load shows in the row count.
        obiekty::wczytaj_mape(poczatkowa_);
        plik_mapy.clear();
        otrzymane_kafle.clear();
        kafle_z_bledem = false;
        obiekty::inne_mapy = {};
        obiekty::inne_mapy.wczytaj_kilka = &udawane_wczytaj_kilka;
    }

    void cleanup() { obiekty::inne_mapy = {}; }

    void jedna_nazwa_data()
    {
        QTest::addColumn<QString>("trasa");
        QTest::addColumn<QByteArray>("nazwa");  // in the folder
        QTest::addColumn<bool>("za_dluga");     // the text loader's name limit
        // za_dluga is true only when the relative name exceeds 259 bytes, which here holds for the
        // long path alone (3919 + 10 bytes).
        const QList<std::pair<const char*, QByteArray>> nazwy = {
            {"łacińska-2", "g\xf3ry.ckrv"},
            {"nowa linia", "dwie\nlinie.ckrv"},
            {"minus na początku", "-mapa.ckrv"},
            {"ścieżka 4000 bajtów", dlugi_folder() + "/mapa.ckrv"},
        };
        // The tag joined here, not by addRow's "%s, %s": GCC 12 takes the
        // loop's name for a null argument of it.
        for (const char* trasa : {"wiersz poleceń", "kafle", "upuszczenie", "okno wyboru"})
            for (const auto& [opis, nazwa] : nazwy)
                QTest::newRow(QByteArray(trasa).append(", ").append(opis).constData())
                    << QString::fromUtf8(trasa) << nazwa << (nazwa.size() > 259);
    }

    // The bytes reach the loader unchanged by every road; the caption shows
    // them decoded; a path past the text loader's limit is its error.
    void jedna_nazwa()
    {
        QFETCH(QString, trasa);
        QFETCH(QByteArray, nazwa);
        QFETCH(bool, za_dluga);

        ObserwatorBledow obserwator;
        TOpenGL* surowe = nullptr;
        QList<QByteArray> podane;
        otworz(surowe, trasa, {nazwa}, podane);
        // The raw pointer goes straight into unique_ptr so the window is deleted even when a
        // QVERIFY or QCOMPARE returns early.
        std::unique_ptr<TOpenGL> okno(surowe);
        QVERIFY(okno);

        // Windows built from arguments show the name as given; drop and dialog show only the
        // file's name. On failure they keep either the bare title or the caption set beforehand.
        const bool start = trasa == "wiersz poleceń" || trasa == "kafle";
        QCOMPARE(okno->pliki_mapy(), podane);
        QCOMPARE(plik_mapy, QFile::decodeName(podane.front()));
        if (za_dluga) {
            QCOMPARE(obserwator.okna.size(), 1);
            QCOMPARE(obserwator.okna.front().tekst, "Invalid file name - " + QFile::decodeName(podane.front()) + '.');
            QCOMPARE(okno->windowTitle(), start ? tytul : podpis_poprzedniej);
            QVERIFY(!pozycja(*okno, "Teren1")->isChecked());
            return;
        }
        QVERIFY(obserwator.okna.isEmpty());
        QCOMPARE(obiekty::wiersze, 7);
        QCOMPARE(okno->windowTitle(), tytul + " - " + QFile::decodeName(start ? nazwa : nazwa_pliku_z(nazwa)));
        QVERIFY(pozycja(*okno, "Teren1")->isChecked());
    }

    void kilka_plikow_data()
    {
        QTest::addColumn<QString>("trasa");
        for (const char* trasa : {"kafle", "upuszczenie", "okno wyboru"})
            QTest::newRow(trasa) << QString::fromUtf8(trasa);
    }

    // Several files go to the tiles' reader together, in order, as bytes.
    void kilka_plikow()
    {
        // The command line is left out because it takes only its first argument.
        QFETCH(QString, trasa);
        const QList<QByteArray> kafle{"N50E019.hgt", "g\xf3ry.hgt", "-N51E019.hgt"};
        ObserwatorBledow obserwator;
        TOpenGL* surowe = nullptr;
        QList<QByteArray> podane;
        otworz(surowe, trasa, kafle, podane);
        std::unique_ptr<TOpenGL> okno(surowe);
        QVERIFY(okno);

        QVERIFY(obserwator.okna.isEmpty());
        std::vector<std::string> oczekiwane;
        for (const QByteArray& p : podane)
            oczekiwane.push_back(p.toStdString());
        QCOMPARE(otrzymane_kafle, oczekiwane);
        QCOMPARE(okno->pliki_mapy(), podane);
        QCOMPARE(obiekty::wiersze, 9);
        // Three files give the first name and the count of the rest: 3 − 1 = 2.
        QCOMPARE(okno->windowTitle(), tytul + " - N50E019.hgt + 2");
        QVERIFY(pozycja(*okno, "Teren1")->isChecked());
    }

    // A word from the loader and then its error: both boxes, the error by
    // the one handler, and the caption as it was.
    void kilka_plikow_z_bledem()
    {
        kafle_z_bledem = true;
        ObserwatorBledow obserwator;
        OknoTestowe okno;
        okno.setWindowTitle(podpis_poprzedniej);
        QVERIFY(upusc(okno, {baza_ + "/N50E019.hgt", baza_ + "/g\xf3ry.hgt"}));
        // The boxes appear only once the event loop runs, so the count is polled; their order is
        // not checked.
        QTRY_COMPARE_WITH_TIMEOUT(obserwator.okna.size(), 2, czekaj_ms);
        QList<int> ikony;
        QStringList teksty;
        for (const auto& pudlo : obserwator.okna) {
            QCOMPARE(pudlo.tytul, QStringLiteral("Melvan 3D"));
            ikony.append(pudlo.ikona);
            teksty.append(pudlo.tekst);
        }
        QVERIFY(ikony.contains(int(QMessageBox::Critical)));
        QVERIFY(ikony.contains(int(QMessageBox::Information)));
        QVERIFY(teksty.contains(QStringLiteral("Tiles read at every 2nd cell")));
        QCOMPARE(okno.windowTitle(), podpis_poprzedniej);
        QVERIFY(!pozycja(okno, "Teren1")->isChecked());
    }

    void odrzucone_upuszczenie_data()
    {
        // Each row holds at least one address the window must refuse, next to a valid local tile
        // in most rows.
        QTest::addColumn<QList<QUrl>>("adresy");
        const QUrl kafel = QUrl::fromLocalFile(folder_.filePath("N50E019.hgt"));
        QTest::newRow("jeden sieciowy") << QList<QUrl>{kafel, QUrl(QStringLiteral("https://example.org/N50E020.hgt"))};
        QTest::newRow("jeden brakujący") << QList<QUrl>{kafel, QUrl::fromLocalFile(folder_.filePath("nie_ma.hgt"))};
        QTest::newRow("folder") << QList<QUrl>{kafel, QUrl::fromLocalFile(folder_.path())};
        // A file URL with a host names no local path.
        QTest::newRow("obcy host") << QList<QUrl>{
            QUrl(QStringLiteral("file://serwer") + folder_.filePath("N50E019.hgt"))};
    }

    // A drag is taken only when every file in it is a local regular file.
    void odrzucone_upuszczenie()
    {
        QFETCH(QList<QUrl>, adresy);
        OknoTestowe okno;
        QMimeData dane;
        dane.setUrls(adresy);
        QDragEnterEvent wejscie(QPoint(300, 200), Qt::CopyAction, &dane, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&okno, &wejscie);
        QVERIFY(!wejscie.isAccepted());
        // The drop is sent even after a refused enter, so a load triggered by the drop alone would
        // show up in the checks below.
        QDropEvent upuszczenie(QPointF(300, 200), Qt::CopyAction, &dane, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&okno, &upuszczenie);
        QCoreApplication::sendPostedEvents(&okno, QEvent::MetaCall);
        QVERIFY(okno.pliki_mapy().isEmpty());
        QVERIFY(otrzymane_kafle.empty());
    }

    void wiersz_polecen_data()
    {
        QTest::addColumn<QList<QByteArray>>("argumenty");
        QTest::addColumn<QList<QByteArray>>("pliki");
        using L = QList<QByteArray>;
        // Without the tiles flag one argument is read, its first and last characters stripped,
        // whether a quote, one stray byte or a whole UTF-8 letter, and a cut-off letter at the end
        // is removed too.
        QTest::newRow("bez argumentu") << L{"melvan3d"} << L{};
        QTest::newRow("obramowanie bajtem spoza UTF-8")
            << L{"melvan3d", "\xf3/m/g\xf3ry.ckrv\xf3"} << L{"/m/g\xf3ry.ckrv"};
        QTest::newRow("obramowanie literą UTF-8") << L{"melvan3d", "\xc4\x85/m.ckrv\xc4\x99"} << L{"/m.ckrv"};
        QTest::newRow("urwana litera na końcu") << L{"melvan3d", "'/m.ckrv\xc4"} << L{"/m.ckrv"};
        QTest::newRow("litera na końcu ścieżki") << L{"melvan3d", "'/m/\xc5\xbc'"} << L{"/m/\xc5\xbc"};
        QTest::newRow("jeden argument, dalsze pomijane") << L{"melvan3d", "'a.hgt'", "b.hgt"} << L{"a.hgt"};
        QTest::newRow("kafle") << L{"melvan3d", "--kafle", "a.hgt", "-b.hgt", "c\n.hgt"}
                               << L{"a.hgt", "-b.hgt", "c\n.hgt"};
        // After a leading tiles flag every non-empty argument is kept byte for byte, quotes and
        // leading minus included.
        QTest::newRow("kafle, puste pomijane") << L{"melvan3d", "--kafle", "", "a.hgt", ""} << L{"a.hgt"};
        QTest::newRow("kafle, jeden") << L{"melvan3d", "--kafle", "'a.hgt'"} << L{"'a.hgt'"};
        QTest::newRow("same kafle") << L{"melvan3d", "--kafle"} << L{};
        // Only the first argument switches to tiles.
        QTest::newRow("kafle nie na początku") << L{"melvan3d", "'a.hgt'", "--kafle", "b.hgt"} << L{"a.hgt"};
        QTest::newRow("kafle w obramowaniu") << L{"melvan3d", "'--kafle'"} << L{"--kafle"};
    }

    void wiersz_polecen()
    {
        QFETCH(QList<QByteArray>, argumenty);
        QFETCH(QList<QByteArray>, pliki);
        // Pure parsing of bytes, with no window involved.
        QCOMPARE(pliki_z_wiersza_polecen(argumenty), pliki);
    }

    void odzyskanie_sciezki_data()
    {
        QTest::addColumn<QByteArray>("nazwa");  // in the folder, as on disk
        // Rows cover an existing file, missing files and folders, and a folder itself; every case
        // must give back the exact bytes.
        QTest::newRow("zwykła") << QByteArray("kafle.ckrv");
        QTest::newRow("plik łacińska-2") << QByteArray("g\xf3ry.ckrv");
        QTest::newRow("folder i plik łacińska-2") << QByteArray("\xb3\xb1ki/\xbf\xf3\xb3w.ckrv");
        QTest::newRow("brak pliku w folderze łacińska-2") << QByteArray("\xb3\xb1ki/nie ma.ckrv");
        QTest::newRow("brak folderu") << QByteArray("nie ma/g\xc3\xb3ry.ckrv");
        QTest::newRow("folder łacińska-2") << QByteArray("\xb3\xb1ki");
    }

    // The dialog's decoded path back to the bytes on disk.
    void odzyskanie_sciezki()
    {
        QFETCH(QByteArray, nazwa);
        const QByteArray sciezka = baza_ + '/' + nazwa;
        // Decodes the path as the dialog would and expects bajty_sciezki to return the original
        // bytes.
        QCOMPARE(bajty_sciezki(QFile::decodeName(sciezka)), sciezka);
    }

    // The loader's word to the user: a box of its own, after the call.
    void informacja()
    {
        ObserwatorBledow obserwator;
        OknoTestowe okno;
        QVERIFY(obiekty::pokaz_informacje);
        obiekty::pokaz_informacje("Raster read at every 2nd cell (zażółć)");
        // Empty just after the call: the box is shown later from the event loop, which the polled
        // comparison below waits for.
        QVERIFY(obserwator.okna.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(obserwator.okna.size(), 1, czekaj_ms);
        const auto& pudlo = obserwator.okna.front();
        QCOMPARE(pudlo.tytul, QStringLiteral("Melvan 3D"));
        QCOMPARE(pudlo.tekst, QString::fromUtf8("Raster read at every 2nd cell (zażółć)"));
        QCOMPARE(pudlo.ikona, int(QMessageBox::Information));
        QCOMPARE(pudlo.przyciski, int(QMessageBox::Ok));
        QCOMPARE(pudlo.liczba_przyciskow, 1);
        const std::unique_ptr<QMessageBox> okno_informacji(utworz_okno_informacji("x"));
        // A box built by utworz_okno_informacji is asked to stay above other windows.
        QVERIFY(okno_informacji->windowFlags() & Qt::WindowStaysOnTopHint);
    }
};

int main(int argc, char** argv)
{
    TestNazwy test;
    return uruchom_testy(test, argc, argv);
}

#include "nazwy_test.moc"
