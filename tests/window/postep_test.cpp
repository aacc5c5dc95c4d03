// A long load: the progress dialog that shows after half a second, its
// "Anuluj", which stops the load with no error box and the model as a load
// that failed there leaves it, and no frame drawn while the load runs.

#include "Aplikacja.h"
#include "Okno3d.h"
#include "obiekty.h"
#include "pomocnicze.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// What the watcher saw of the dialog when it pressed "Anuluj".
struct widziane_okno {
    bool bylo = false;
    qint64 po_ms = 0;  // since the load began
    QString tytul, etykieta, przycisk;
    int najwiecej = 0;
    bool modalne = false;
    int klatki = 0;  // frames drawn by then
};

// Notes the progress dialog as soon as it shows, and presses its "Anuluj"
// unless told to let the load run.
class anulujacy : public QObject {
public:
    anulujacy(const QElapsedTimer& zegar, const QSignalSpy* klatki, bool naciskaj = true)
        : zegar_(zegar), klatki_(klatki), naciskaj_(naciskaj)
    {
        connect(&timer_, &QTimer::timeout, this, [this] { sprawdz(); });
        timer_.start(10);
    }
    widziane_okno widziane;

private:
    void sprawdz()
    {
        auto* okno = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
        if (widziane.bylo || !okno || !okno->isVisible())
            return;
        widziane.bylo = true;
        widziane.po_ms = zegar_.elapsed();
        widziane.tytul = okno->windowTitle();
        widziane.etykieta = okno->labelText();
        widziane.najwiecej = okno->maximum();
        widziane.modalne = okno->windowModality() == Qt::ApplicationModal;
        widziane.klatki = klatki_ ? static_cast<int>(klatki_->count()) : 0;
        const auto przyciski = okno->findChildren<QPushButton*>();
        if (przyciski.size() == 1) {
            widziane.przycisk = przyciski.front()->text();
            if (naciskaj_)
                QTest::mouseClick(przyciski.front(), Qt::LeftButton);
        }
    }

    const QElapsedTimer& zegar_;
    const QSignalSpy* klatki_;
    bool naciskaj_;
    QTimer timer_;
};

}  // namespace

class TestPostep : public QObject {
    Q_OBJECT

    QTemporaryDir folder_;
    QString mapa_, zera_, mniej_zer_;

    void sprawdz_okno(const widziane_okno& w, qint64 calosc_ms)
    {
        QVERIFY2(w.bylo, "no progress dialog showed");
        QVERIFY2(w.po_ms >= 450, qPrintable(QString::number(w.po_ms)));
        QCOMPARE(w.tytul, QStringLiteral("Melvan 3D"));
        QCOMPARE(w.etykieta, QString::fromUtf8("Wczytywanie mapy\u2026"));
        QCOMPARE(w.przycisk, QStringLiteral("Anuluj"));
        QCOMPARE(w.najwiecej, 100);
        QVERIFY(w.modalne);
        // Stopped at once: far sooner than the whole file would take.
        QVERIFY2(calosc_ms - w.po_ms < 1000, qPrintable(QString::number(calosc_ms - w.po_ms)));
        QVERIFY(!qobject_cast<QProgressDialog*>(QApplication::activeModalWidget()));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(folder_.isValid());
        mapa_ = zapisz_mape(folder_, QStringLiteral("gory.ckrv"), 12, 12, 1.0, [](int c, int r) { return c * r; });
        // 4 GiB of NUL bytes, all blanks before a first value: seconds to
        // read, no disk taken.
        zera_ = folder_.filePath(QStringLiteral("zera.ckrv"));
        QFile plik(zera_);
        QVERIFY(plik.open(QIODevice::WriteOnly));
        QVERIFY(plik.resize(qint64{4} << 30));
        // A fraction of it: a second or more on a fast machine, a few seconds
        // under the sanitizers.
        mniej_zer_ = folder_.filePath(QStringLiteral("mniej_zer.ckrv"));
        QFile mniej(mniej_zer_);
        QVERIFY(mniej.open(QIODevice::WriteOnly));
        QVERIFY(mniej.resize(qint64{1280} << 20));
    }

    void dlugie_wczytywanie_do_konca()
    {
        OknoTestowe okno;
        pokaz_i_czekaj(okno);
        ObserwatorBledow bledy;
        QSignalSpy klatki(&okno, &TOpenGL::narysowano_klatke);
        QElapsedTimer zegar;
        anulujacy patrzacy(zegar, &klatki, false);
        zegar.start();
        okno.otworz_mape(mniej_zer_);
        QVERIFY(patrzacy.widziane.bylo);
        QCOMPARE(patrzacy.widziane.przycisk, QStringLiteral("Anuluj"));
        QCOMPARE(klatki.count(), 0);
        QVERIFY(!qobject_cast<QProgressDialog*>(QApplication::activeModalWidget()));
        // Only blanks: every header value 0, the map loaded.
        QCOMPARE(obiekty::wiersze, 0);
        QCOMPARE(obiekty::kolumny, 0);
        QVERIFY(pozycja(okno, "Teren1")->isChecked());
        QVERIFY(klatki.wait(czekaj_ms));
        QVERIFY(bledy.okna.isEmpty());
    }

    void anuluj_z_menu()
    {
        OknoTestowe okno;
        okno.otworz_mape(mapa_);
        pokaz_i_czekaj(okno);
        const QString podpis = okno.windowTitle();
        const std::int32_t wiersze = obiekty::wiersze, kolumny = obiekty::kolumny;
        const double skala = obiekty::skala;
        const std::int32_t gory_do = obiekty::gory_do;
        const std::int32_t komorka = obiekty::wysokosci[7][5];
        pozycja(okno, "Teren1")->setChecked(false);  // the failed load does not check it

        ObserwatorBledow bledy;
        QSignalSpy klatki(&okno, &TOpenGL::narysowano_klatke);
        QElapsedTimer zegar;
        anulujacy anuluj(zegar, &klatki);
        okno.wybierz_plik_mapy = [this] { return QStringList{zera_}; };
        zegar.start();
        wybierz(okno, "Otwrzmapcyfrow1");
        const qint64 calosc = zegar.elapsed();
        QVERIFY(!obiekty::trwa_wczytywanie);

        sprawdz_okno(anuluj.widziane, calosc);
        QCOMPARE(anuluj.widziane.klatki, 0);
        QCOMPARE(klatki.count(), 0);
        // The load stopped in its first value: nothing of the model changed,
        // nor the caption or "Teren".
        QCOMPARE(obiekty::wiersze, wiersze);
        QCOMPARE(obiekty::kolumny, kolumny);
        QCOMPARE(obiekty::skala, skala);
        QCOMPARE(obiekty::gory_do, gory_do);
        QCOMPARE(obiekty::wysokosci[7][5], komorka);
        QCOMPARE(okno.windowTitle(), podpis);
        QVERIFY(!pozycja(okno, "Teren1")->isChecked());
        QTest::qWait(100);
        QVERIFY(bledy.okna.isEmpty());
        // Frames go on once the load has ended.
        QVERIFY(klatki.wait(czekaj_ms));
    }

    // The window closed while the dialog is up: by the window manager (which
    // Qt would not let past the modal dialog), by a close event, by close().
    // The load stops as with "Anuluj", no box comes, and the window closes.
    void zamkniecie_w_czasie_wczytywania_data()
    {
        QTest::addColumn<QString>("jak");
        QTest::newRow("menedżer okien") << "menedzer";
        QTest::newRow("zdarzenie zamknięcia") << "zdarzenie";
        QTest::newRow("close()") << "close";
    }

    void zamkniecie_w_czasie_wczytywania()
    {
        QFETCH(QString, jak);
        // The window is the test's last one; the run goes on after it.
        QApplication::setQuitOnLastWindowClosed(false);
        const auto przywroc = qScopeGuard([] { QApplication::setQuitOnLastWindowClosed(true); });
        OknoTestowe okno;
        okno.otworz_mape(mapa_);
        pokaz_i_czekaj(okno);
        const QString podpis = okno.windowTitle();
        const std::int32_t wiersze = obiekty::wiersze, kolumny = obiekty::kolumny;

        ObserwatorBledow bledy;
        QElapsedTimer zegar;
        qint64 zamkniete_ms = -1;
        QTimer zamykajacy;
        connect(&zamykajacy, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
            if (zamkniete_ms >= 0 || !dialog || !dialog->isVisible())
                return;
            zamkniete_ms = zegar.elapsed();
            if (jak == "menedzer") {
                zamknij_jak_menedzer_okien(okno);
            } else if (jak == "zdarzenie") {
                QCloseEvent zamkniecie;
                QCoreApplication::sendEvent(&okno, &zamkniecie);
            } else {
                okno.close();
            }
        });
        zamykajacy.start(10);
        okno.wybierz_plik_mapy = [this] { return QStringList{zera_}; };
        zegar.start();
        wybierz(okno, "Otwrzmapcyfrow1");
        const qint64 calosc = zegar.elapsed();
        zamykajacy.stop();

        QVERIFY2(zamkniete_ms >= 0, "no progress dialog showed");
        QVERIFY(!obiekty::trwa_wczytywanie);
        QVERIFY2(calosc - zamkniete_ms < 1000, qPrintable(QString::number(calosc - zamkniete_ms)));
        // Stopped where "Anuluj" stops it: the model and the caption as they were.
        QCOMPARE(obiekty::wiersze, wiersze);
        QCOMPARE(obiekty::kolumny, kolumny);
        QCOMPARE(okno.windowTitle(), podpis);
        QTRY_VERIFY_WITH_TIMEOUT(!okno.isVisible(), czekaj_ms);
        QTest::qWait(100);
        QVERIFY(bledy.okna.isEmpty());
    }

    void anuluj_przy_starcie()
    {
        const std::int32_t wiersze = obiekty::wiersze, kolumny = obiekty::kolumny;
        const std::int32_t precyzja = obiekty::precyzja;
        ObserwatorBledow bledy;
        QElapsedTimer zegar;
        anulujacy anuluj(zegar, nullptr);
        zegar.start();
        OknoTestowe okno(QStringList{QStringLiteral("melvan3d"), u'\'' + zera_ + u'\''});
        const qint64 calosc = zegar.elapsed();

        sprawdz_okno(anuluj.widziane, calosc);
        // The creation sequence stops where a failed load stops it, with no
        // box.
        QCOMPARE(okno.windowTitle(), QString::fromUtf8(tytul_okna));
        QVERIFY(!pozycja(okno, "Teren1")->isChecked());
        QCOMPARE(okno.widok.Odleglosc, 0);
        QCOMPARE(obiekty::precyzja, precyzja);
        QCOMPARE(obiekty::wiersze, wiersze);
        QCOMPARE(obiekty::kolumny, kolumny);
        pokaz_i_czekaj(okno);
        QTest::qWait(100);
        QVERIFY(bledy.okna.isEmpty());
    }
};

int main(int argc, char** argv)
{
    TestPostep test;
    return uruchom_testy(test, argc, argv);
}

#include "postep_test.moc"
