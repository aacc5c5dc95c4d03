// The program itself on a platform that gives no OpenGL context: it says so
// on standard error, shows the error box where windows can be seen, and ends
// with a non-zero status instead of crashing.

#include "pomocnicze.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

namespace {

// How long the program may take to give up, box closed.
constexpr int koniec_ms = 60000;

QString widoczne_okno(const QString& tytul)
{
    return xdotool(
        {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), u'^' + tytul + u'$'});
}

}  // namespace

class TestBezKontekstu : public QObject {
    Q_OBJECT

private slots:
    void bez_kontekstu_data()
    {
        QTest::addColumn<QStringList>("argumenty");   // before the map
        QTest::addColumn<QStringList>("srodowisko");  // NAME=value
        QTest::addColumn<QString>("platforma");
        QTest::addColumn<bool>("okno_bledu");  // the box can be seen

        QTest::newRow("opcja -platform offscreen")
            << QStringList{"-platform", "offscreen"} << QStringList{} << "offscreen" << false;
        QTest::newRow("QT_QPA_PLATFORM=minimal")
            << QStringList{} << QStringList{"QT_QPA_PLATFORM=minimal"} << "minimal" << false;
        // The display of the test, its GL switched off in Qt's own X11 code.
        QTest::newRow("xcb bez GL") << QStringList{} << QStringList{"QT_QPA_PLATFORM=xcb", "QT_XCB_GL_INTEGRATION=none"}
                                    << "xcb" << true;
    }

    void bez_kontekstu()
    {
        QFETCH(QStringList, argumenty);
        QFETCH(QStringList, srodowisko);
        QFETCH(QString, platforma);
        QFETCH(bool, okno_bledu);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        for (const QString& zmienna : srodowisko)
            env.insert(zmienna.section(u'=', 0, 0), zmienna.section(u'=', 1));
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(PROGRAM), argumenty << u'\'' + QStringLiteral(PROBNA_MAPA) + u'\'');
        QVERIFY2(program.waitForStarted(czekaj_ms), qPrintable(program.errorString()));

        if (okno_bledu) {
            QString pudlo;
            QTRY_VERIFY_WITH_TIMEOUT(!(pudlo = widoczne_okno(QStringLiteral("Melvan 3D"))).isEmpty(), czekaj_ms);
            // The box waits for OK, over no main window.
            QCOMPARE(program.state(), QProcess::Running);
            QVERIFY(widoczne_okno(QString::fromUtf8(tytul_okna) + QStringLiteral(".*")).isEmpty());
            xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), pudlo.section(u'\n', 0, 0),
                     QStringLiteral("key"), QStringLiteral("Return")});
        }

        if (!program.waitForFinished(koniec_ms)) {
            program.kill();
            program.waitForFinished(czekaj_ms);
            QFAIL("the program did not end");
        }
        const QString bledy = QString::fromLocal8Bit(program.readAllStandardError());
        QVERIFY2(program.exitStatus() == QProcess::NormalExit, qPrintable(bledy));
        QVERIFY2(program.exitCode() != 0, qPrintable(bledy));
        const QString tekst = QStringLiteral("Melvan 3D: Brak kontekstu OpenGL - platforma %1.").arg(platforma);
        QVERIFY2(bledy.split(u'\n').contains(tekst), qPrintable(bledy));
    }
};

int main(int argc, char** argv)
{
    TestBezKontekstu test;
    return uruchom_testy(test, argc, argv);
}

#include "bez_kontekstu_test.moc"
