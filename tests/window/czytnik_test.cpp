// Rasters read by the reader process, seen in the real window: "Anuluj" of
// a reader that computes for ever ends it at once and leaves the map and the
// window as they were; under a low limit of address space a large raster
// gives a picture or "Out of memory", never an abort or a hang.

#include "Okno3d.h"
#include "Powierzchnia.h"
#include "klient.h"
#include "obiekty.h"
#include "pomocnicze.h"
#include "zapis_rastra.h"

#include <signal.h>
#include <sys/resource.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <cstdlib>

namespace {

bool proces_istnieje(pid_t p) { return p > 0 && (::kill(p, 0) == 0 || errno != ESRCH); }

// A GeoTIFF written by GDAL: bok x bok 16-bit heights in tiles, or none
// written at all (every tile left out of the file).
void zapisz_geotiff(const QString& sciezka, int bok, bool pusty)
{
    testy::geotiff t(bok, bok, GDT_Int16);
    t.opcje = {"TILED=YES", "COMPRESS=DEFLATE", "SPARSE_OK=TRUE"};
    if (!pusty)
        t.wartosc = [](int c, int r) { return (c * 7 + r * 3) % 2000; };
    testy::zapisz_geotiff(sciezka.toLocal8Bit().toStdString(), t);
}

// Presses "Anuluj" as soon as the progress dialog shows, noting the reader
// that runs by then.
class anulujacy : public QObject {
public:
    anulujacy()
    {
        connect(&timer_, &QTimer::timeout, this, [this] {
            if (const pid_t p = czytnik::proces_czytnika())
                czytnik = p;
            auto* okno = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
            if (nacisniety || !okno || !okno->isVisible() || !czytnik)
                return;
            const auto przyciski = okno->findChildren<QPushButton*>();
            if (przyciski.size() != 1)
                return;
            nacisniety = true;
            po_ms = zegar.elapsed();
            QTest::mouseClick(przyciski.front(), Qt::LeftButton);
        });
        timer_.start(10);
        zegar.start();
    }
    bool nacisniety = false;
    pid_t czytnik = 0;
    qint64 po_ms = 0;
    QElapsedTimer zegar;

private:
    QTimer timer_;
};

}  // namespace

class TestCzytnik : public QObject {
    Q_OBJECT

    QTemporaryDir folder_;
    QString mapa_, jadro_;

private slots:
    void initTestCase()
    {
        QVERIFY(folder_.isValid());
        czytnik::zarejestruj_czytnik(CZYTNIK);
        mapa_ = zapisz_mape(folder_, QStringLiteral("gory.ckrv"), 12, 12, 1.0, [](int c, int r) { return c * r; });
        // A filter of 1001 x 1001 cells: minutes of work for every cell.
        const QString zrodlo = folder_.filePath(QStringLiteral("zrodlo.tif"));
        zapisz_geotiff(zrodlo, 64, false);
        QByteArray vrt = "<VRTDataset rasterXSize=\"64\" rasterYSize=\"64\"><VRTRasterBand dataType=\"Float32\" "
                         "band=\"1\"><KernelFilteredSource><SourceFilename relativeToVRT=\"1\">zrodlo.tif"
                         "</SourceFilename><SourceBand>1</SourceBand><Kernel normalized=\"1\"><Size>1001</Size>"
                         "<Coefs>";
        for (int i = 0; i < 1001 * 1001; ++i)
            vrt += "1 ";
        vrt += "</Coefs></Kernel></KernelFilteredSource></VRTRasterBand></VRTDataset>\n";
        jadro_ = zapisz_plik(folder_, QStringLiteral("jadro.vrt"), vrt);
    }

    void anuluj_konczy_czytnik_od_razu()
    {
        OknoTestowe okno;
        okno.otworz_mape(mapa_);
        pokaz_i_czekaj(okno);
        const QString podpis = okno.windowTitle();
        ObserwatorBledow bledy;
        QSignalSpy klatki(&okno, &TOpenGL::narysowano_klatke);
        okno.wybierz_plik_mapy = [this] { return QStringList{jadro_}; };
        anulujacy patrzacy;
        wybierz(okno, "Otwrzmapcyfrow1");
        const qint64 calosc_ms = patrzacy.zegar.elapsed();
        QVERIFY2(patrzacy.nacisniety, "no progress dialog showed while the reader worked");
        QVERIFY2(calosc_ms - patrzacy.po_ms < 1000, qPrintable(QString::number(calosc_ms - patrzacy.po_ms)));
        QVERIFY2(!proces_istnieje(patrzacy.czytnik), "the reader outlived Anuluj");
        QCOMPARE(czytnik::proces_czytnika(), 0);
        QCOMPARE(okno.windowTitle(), podpis);
        QCOMPARE(obiekty::wiersze, 12);
        QCOMPARE(obiekty::kolumny, 12);
        // The window goes on drawing, and no box was shown for the stop.
        QVERIFY(klatki.wait(czekaj_ms));
        QVERIFY(bledy.okna.isEmpty());
    }

    void zamkniete_okno_konczy_strumien()
    {
        // Past what is read whole: streamed, its reader kept while the window
        // is open and asked for blocks as the view comes nearer.
        const QString sciezka = folder_.filePath(QStringLiteral("strumien.tif"));
        zapisz_geotiff(sciezka, 4097, false);
        pid_t czytnik = 0;
        {
            OknoTestowe okno;
            pokaz_i_czekaj(okno);
            QSignalSpy klatki(&okno, &TOpenGL::narysowano_klatke);
            ObserwatorBledow bledy;
            okno.wybierz_plik_mapy = [&] { return QStringList{sciezka}; };
            wybierz(okno, "Otwrzmapcyfrow1");
            QTRY_VERIFY_WITH_TIMEOUT(klatki.count() > 2, czekaj_ms);
            QVERIFY(obiekty::model.mapa.bloki.strumien());
            czytnik = czytnik::proces_czytnika();
            QVERIFY(proces_istnieje(czytnik));
            for (int i = 0; i < 80 && obiekty::doczytywanie_teraz().wczytanych == 0; ++i) {
                QTest::keyClick(powierzchnia(okno), '+');
                QTest::qWait(50);
            }
            QTRY_VERIFY_WITH_TIMEOUT(obiekty::doczytywanie_teraz().wczytanych > 0, czekaj_ms);
            QVERIFY(bledy.okna.isEmpty());
            okno.close();
            QVERIFY(!obiekty::doczytywanie.odbierz);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!proces_istnieje(czytnik), czekaj_ms);
        QCOMPARE(czytnik::proces_czytnika(), 0);
    }

    // Run with the address space lowered before the application started
    // (MELVAN_TESTY_LIMIT_PAMIECI, in KiB, as ulimit -v takes it).
    void duzy_raster_pod_limitem_pamieci_data()
    {
        QTest::addColumn<int>("bok");
        QTest::addColumn<bool>("pusty");
        QTest::newRow("4097 x 4097 tiled") << 4097 << false;
        QTest::newRow("20000 x 20000") << 20000 << true;
    }
    void duzy_raster_pod_limitem_pamieci()
    {
        if (!std::getenv("MELVAN_TESTY_LIMIT_PAMIECI"))
            QSKIP("run with MELVAN_TESTY_LIMIT_PAMIECI");
        QFETCH(int, bok);
        QFETCH(bool, pusty);
        const QString nazwa = QStringLiteral("raster%1.tif").arg(bok);
        const QString sciezka = folder_.filePath(nazwa);
        if (!QFile::exists(sciezka))
            zapisz_geotiff(sciezka, bok, pusty);
        OknoTestowe okno;
        pokaz_i_czekaj(okno);
        for (int raz = 0; raz < 5; ++raz) {
            ObserwatorBledow bledy;
            QSignalSpy klatki(&okno, &TOpenGL::narysowano_klatke);
            okno.wybierz_plik_mapy = [&] { return QStringList{sciezka}; };
            wybierz(okno, "Otwrzmapcyfrow1");
            // A picture: the map's caption and frames drawn; or the one box.
            QTRY_VERIFY_WITH_TIMEOUT(klatki.count() > 2 || !bledy.okna.isEmpty(), czekaj_ms);
            QTest::qWait(200);
            bool za_malo_pamieci = false;
            for (const ObserwatorBledow::Okno& o : bledy.okna) {
                // The word that the raster was read at a coarser step is no error.
                if (o.tekst.startsWith(QStringLiteral("Mapa ")))
                    continue;
                QCOMPARE(o.tekst, QStringLiteral("Out of memory."));
                za_malo_pamieci = true;
            }
            if (!za_malo_pamieci)
                QVERIFY2(okno.windowTitle().endsWith(nazwa), qPrintable(okno.windowTitle()));
        }
    }
};

int main(int argc, char** argv)
{
    // As ulimit -v sets it, before Qt and the GL driver take their share.
    if (const char* limit = std::getenv("MELVAN_TESTY_LIMIT_PAMIECI")) {
        const rlim_t bajty = static_cast<rlim_t>(std::strtoull(limit, nullptr, 10)) * 1024;
        const rlimit r{bajty, bajty};
        if (::setrlimit(RLIMIT_AS, &r) != 0)
            return 2;
    }
    TestCzytnik test;
    return uruchom_testy(test, argc, argv);
}

#include "czytnik_test.moc"
