// The frames the surface draws against the frames the screen shows: the
// first frame after start-up, after a resize and after the maximise is drawn
// once, not once more into a buffer nobody sees.

#include "Okno3d.h"
#include "Powierzchnia.h"
#include "obiekty.h"
#include "pomocnicze.h"

#include <QAction>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <optional>

namespace {

// The terrain frames drawn before each buffer swap of the surface, with the
// surface's size at that swap.
class KlatkiNaEkranie : public QObject {
public:
    explicit KlatkiNaEkranie(TOpenGL& okno)
    {
        connect(&okno, &TOpenGL::narysowano_klatke, this, [this, &okno] {
            // With "Teren" checked every frame has called rysuj_teren.
            if (pozycja(okno, "Teren1")->isChecked())
                ++narysowane_;
        });
        connect(powierzchnia(okno), &TPowierzchnia::klatka_pokazana, this, [this, &okno] {
            pokazane.append({narysowane_, powierzchnia(okno)->size()});
            narysowane_ = 0;
        });
    }

    struct Pokazana {
        int narysowanych = 0;
        QSize rozmiar;
    };
    QList<Pokazana> pokazane;

    void od_nowa()
    {
        pokazane.clear();
        narysowane_ = 0;
    }

private:
    int narysowane_ = 0;
};

}  // namespace

class TestPierwszaKlatka : public QObject {
    Q_OBJECT

    QTemporaryDir folder_;
    QString mapa_;
    std::optional<MenedzerOkien> menedzer_okien_;

private slots:
    void initTestCase()
    {
        QVERIFY(folder_.isValid());
        mapa_ = zapisz_mape(folder_, QStringLiteral("pagorki.ckrv"), 64, 64, 1.0,
                            [](int c, int r) { return (c * 7 + r * 3) % 40; });
        // The maximise needs a window manager, which a slow display may not
        // have up yet.
        menedzer_okien_.emplace();
    }

    void cleanupTestCase() { menedzer_okien_.reset(); }

    void jedna_klatka_na_pokazana_data()
    {
        QTest::addColumn<QString>("zdarzenie");
        QTest::newRow("pokazanie okna") << QStringLiteral("pokazanie");
        QTest::newRow("zmiana rozmiaru") << QStringLiteral("rozmiar");
        QTest::newRow("maksymalizacja sekundę po starcie") << QStringLiteral("maksymalizacja");
    }

    // The first swap at the surface's new size shows the one terrain frame
    // drawn since the event; no swap ever follows more than one.
    void jedna_klatka_na_pokazana()
    {
        QFETCH(QString, zdarzenie);
        OknoTestowe okno(QStringList{QStringLiteral("melvan3d"), u'\'' + mapa_ + u'\''});
        QVERIFY(pozycja(okno, "Teren1")->isChecked());
        KlatkiNaEkranie ekran(okno);

        if (zdarzenie != QStringLiteral("pokazanie")) {
            pokaz_i_czekaj(okno);
            QTRY_VERIFY_WITH_TIMEOUT(!ekran.pokazane.isEmpty(), czekaj_ms);
            // Only the event's own paints from here on.
            skladnik<QTimer>(okno, "Timer1")->stop();
            QTest::qWait(200);
            ekran.od_nowa();
        }

        QSize oczekiwany(szerokosc_klienta, wysokosc_klienta);
        if (zdarzenie == QStringLiteral("pokazanie")) {
            okno.show();
        } else if (zdarzenie == QStringLiteral("rozmiar")) {
            okno.resize(okno.width() + 120, okno.height() + 60);
            oczekiwany = QSize(szerokosc_klienta + 120, wysokosc_klienta + 60);
        } else {
            okno.AutoRunTimer();
            QTRY_VERIFY_WITH_TIMEOUT(okno.isMaximized() && powierzchnia(okno)->width() > szerokosc_klienta, czekaj_ms);
        }
        if (zdarzenie == QStringLiteral("maksymalizacja"))
            oczekiwany = powierzchnia(okno)->size();
        const auto w_nowym_rozmiarze = [&] {
            for (qsizetype i = 0; i < ekran.pokazane.size(); ++i)
                if (ekran.pokazane[i].rozmiar == oczekiwany)
                    return i;
            return qsizetype{-1};
        };
        QTRY_VERIFY_WITH_TIMEOUT(w_nowym_rozmiarze() >= 0, czekaj_ms);
        QTest::qWait(100);

        // Swaps before it, at the old size, compose what was shown already.
        QString przebieg;
        for (const auto& p : ekran.pokazane)
            przebieg += QStringLiteral(" %1@%2x%3").arg(p.narysowanych).arg(p.rozmiar.width()).arg(p.rozmiar.height());
        QVERIFY2(ekran.pokazane[w_nowym_rozmiarze()].narysowanych == 1, qPrintable(przebieg));
        for (const auto& p : ekran.pokazane)
            QVERIFY2(p.narysowanych <= 1, qPrintable(przebieg));
    }
};

int main(int argc, char** argv)
{
    TestPierwszaKlatka test;
    return uruchom_testy(test, argc, argv);
}

#include "pierwsza_klatka_test.moc"
