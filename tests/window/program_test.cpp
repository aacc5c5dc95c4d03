// The program itself, run as a user runs it: --help, -h and --version answer
// on standard output with no window and no display; in a Wayland session
// with an X server beside it the window comes up on X11; its heap is made
// ready for the GL driver.

#include "Sterta.h"
#include "pamiec_procesu.h"
#include "pomocnicze.h"
#include "wersja.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Runs to its end; false when it did not end in time (then killed).
bool dokoncz(QProcess& program)
{
    if (program.waitForFinished(czekaj_ms))
        return true;
    program.kill();
    program.waitForFinished(czekaj_ms);
    return false;
}

}  // namespace

class TestProgram : public QObject {
    Q_OBJECT

private slots:
    void opcje_data()
    {
        QTest::addColumn<QString>("opcja");
        QTest::addColumn<QStringList>("wiersze");  // lines the output must hold
        const QStringList pomoc = {
            QString::fromUtf8("Użycie: melvan3d ['MAPA']"),
            QStringLiteral("        melvan3d --kafle KAFEL [KAFEL...]"),
            QStringLiteral("        melvan3d-open [PLIK...]"),
            QStringLiteral("  melvan3d \"'maps/przyklad.ckrv'\""),
            QStringLiteral("  -h, --help   ten tekst"),
            QStringLiteral("  --version    wersja programu"),
        };
        QTest::newRow("--help") << "--help" << pomoc;
        QTest::newRow("-h") << "-h" << pomoc;
        QTest::newRow("--version") << "--version" << QStringList{QStringLiteral("melvan3d " MELVAN_WERSJA)};
    }

    // No display at all: a program that built its application here would
    // fail to find one.
    void opcje()
    {
        QFETCH(QString, opcja);
        QFETCH(QStringList, wiersze);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* zmienna : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(zmienna));
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(PROGRAM), {opcja, QStringLiteral("'mapa.ckrv'")});
        QVERIFY2(program.waitForStarted(czekaj_ms), qPrintable(program.errorString()));
        QVERIFY(dokoncz(program));
        const QString wyjscie = QString::fromUtf8(program.readAllStandardOutput());
        const QString bledy = QString::fromLocal8Bit(program.readAllStandardError());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(bledy, QString());
        QVERIFY(wyjscie.endsWith(u'\n'));
        const QStringList linie = wyjscie.split(u'\n');
        for (const QString& wiersz : wiersze)
            QVERIFY2(linie.contains(wiersz), qPrintable(wiersz + QStringLiteral("\n---\n") + wyjscie));
        if (opcja == QStringLiteral("--version"))
            QCOMPARE(wyjscie, wiersze.front() + u'\n');
    }

    void bez_ekranu_data()
    {
        QTest::addColumn<QStringList>("zmienne");  // NAME=value; the display variables are cleared first
        QTest::addColumn<QString>("wiersz");
        QTest::newRow("none") << QStringList{}
                              << QStringLiteral("Melvan 3D: Brak ekranu - ekran X: brak DISPLAY, Wayland: brak "
                                                "WAYLAND_DISPLAY.");
        QTest::newRow("a dead X display")
            << QStringList{QStringLiteral("DISPLAY=:129")}
            << QStringLiteral("Melvan 3D: Brak ekranu - ekran X :129 nie odpowiada, Wayland: brak WAYLAND_DISPLAY.");
        QTest::newRow("a mistyped X display")
            << QStringList{QStringLiteral("DISPLAY=122")}
            << QStringLiteral("Melvan 3D: Brak ekranu - ekran X 122 nie odpowiada, Wayland: brak WAYLAND_DISPLAY.");
        QTest::newRow("a dead Wayland socket")
            << QStringList{QStringLiteral("WAYLAND_DISPLAY=/nonexistent/wayland-9")}
            << QStringLiteral("Melvan 3D: Brak ekranu - ekran X: brak DISPLAY, gniazdo Wayland "
                              "/nonexistent/wayland-9 nie odpowiada.");
    }

    // No display the window could show on: one line, status 1, no signal
    // and so no core, wherever it runs.
    void bez_ekranu()
    {
        QFETCH(QStringList, zmienne);
        QFETCH(QString, wiersz);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* zmienna : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(zmienna));
        for (const QString& z : zmienne)
            env.insert(z.section(u'=', 0, 0), z.section(u'=', 1));
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QProcess program;
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(folder.path());
        program.start(QStringLiteral(PROGRAM), {u'\'' + QStringLiteral(PROBNA_MAPA) + u'\''});
        QVERIFY2(program.waitForStarted(czekaj_ms), qPrintable(program.errorString()));
        QVERIFY(dokoncz(program));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 1);
        QCOMPARE(QString::fromLocal8Bit(program.readAllStandardError()), wiersz + u'\n');
        QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{});
    }

    // Both displays named, the Wayland one with no compositor behind it:
    // Qt would try Wayland first (and say so); the program takes the X
    // display that answers, so nothing is said of Wayland at all.
    void sesja_wayland_na_x11()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-melvan-brak"));
        env.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(PROGRAM), {u'\'' + QStringLiteral(PROBNA_MAPA) + u'\''});
        QVERIFY2(program.waitForStarted(czekaj_ms), qPrintable(program.errorString()));

        const QStringList szukaj = {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                    QStringLiteral("^") + QString::fromUtf8(tytul_okna)};
        QTRY_VERIFY_WITH_TIMEOUT(!xdotool(szukaj).isEmpty(), czekaj_ms);
        // On this X display; what it said on the way is all there by now.
        program.terminate();
        QVERIFY(dokoncz(program));
        const QString bledy = QString::fromLocal8Bit(program.readAllStandardError());
        QVERIFY2(!bledy.contains(QStringLiteral("wayland"), Qt::CaseInsensitive), qPrintable(bledy));
    }

    // The start prepares the heap before the window draws: the reserve is
    // taken at once and kept, where a heap left alone stays a few MiB for a
    // window with no map.
    void sterta_przygotowana()
    {
        if (proces::pod_sanitizerem)
            QSKIP("the sanitizer's allocator keeps no heap of the system's");
        QProcess program;
        program.start(QStringLiteral(PROGRAM), QStringList{});
        QVERIFY2(program.waitForStarted(czekaj_ms), qPrintable(program.errorString()));
        const QStringList szukaj = {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                    QStringLiteral("^") + QString::fromUtf8(tytul_okna)};
        QTRY_VERIFY_WITH_TIMEOUT(!xdotool(szukaj).isEmpty(), czekaj_ms);

        QFile mapy(QStringLiteral("/proc/%1/maps").arg(program.processId()));
        QVERIFY(mapy.open(QIODevice::ReadOnly));
        const QString tresc = QString::fromLatin1(mapy.readAll());
        // The advice splits the heap into several mappings.
        qulonglong rozmiar = 0;
        const QRegularExpression sterta(QStringLiteral("^([0-9a-f]+)-([0-9a-f]+) .*\\[heap\\]$"),
                                        QRegularExpression::MultilineOption);
        for (const QRegularExpressionMatch& m : sterta.globalMatch(tresc))
            rozmiar += m.captured(2).toULongLong(nullptr, 16) - m.captured(1).toULongLong(nullptr, 16);
        QVERIFY2(rozmiar >= rezerwa_sterty / 2, qPrintable(QString::number(rozmiar)));
        program.terminate();
        QVERIFY(dokoncz(program));
    }
};

int main(int argc, char** argv)
{
    TestProgram test;
    return uruchom_testy(test, argc, argv);
}

#include "program_test.moc"
