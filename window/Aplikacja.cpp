#include "Aplikacja.h"

#include <cstdlib>

#include "obiekty.h"

#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QMetaObject>
#include <QSettings>
#include <QTranslator>

#include <cstdio>
#include <exception>
#include <memory>
#include <new>

void nic_na_dysku()
{
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null"));
    ::setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    ::setenv("MESA_GLSL_CACHE_DISABLE", "true", 1);
    ::setenv("QT_DISABLE_SHADER_DISK_CACHE", "1", 1);
}

TAplikacja::TAplikacja(int& argc, char** argv) : QApplication(argc, argv)
{
    // The name, not the display name: on X11 a display name would be
    // appended to every window caption.
    setApplicationName(QString::fromUtf8(tytul_aplikacji));
    // The program speaks Polish only, so Qt's own texts (the open dialog,
    // the boxes' buttons, the fields' menus) do too, whatever the user's
    // locale. Without the system's catalog they stay in English.
    auto* tlumaczenie = new QTranslator(this);
    if (tlumaczenie->load(QLocale(QLocale::Polish, QLocale::Poland), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(tlumaczenie);
    else
        delete tlumaczenie;
}

bool okna_niewidoczne()
{
    const QString platforma = QGuiApplication::platformName();
    return platforma == QLatin1String("offscreen") || platforma == QLatin1String("minimal");
}

namespace {

void zakoncz_z_bledem(const QString& komunikat)
{
    std::fprintf(stderr, "%s: %s\n", tytul_aplikacji, tekst_okna_bledu(komunikat).toLocal8Bit().constData());
    if (!okna_niewidoczne())
        pokaz_blad(komunikat);
    QCoreApplication::exit(1);
}

}  // namespace

bool TAplikacja::notify(QObject* odbiorca, QEvent* zdarzenie)
{
    try {
        return QApplication::notify(odbiorca, zdarzenie);
    } catch (const blad_krytyczny& blad) {
        zakoncz_z_bledem(QString::fromUtf8(blad.what()));
    } catch (const obiekty::wczytywanie_przerwane&) {
        // The user stopped a load: the command ends there, with no box.
    } catch (const std::bad_alloc&) {
        pokaz_blad(QString::fromStdString(obiekty::tekst_bledu(obiekty::kod_brak_pamieci)));
    } catch (const std::exception& blad) {
        pokaz_blad(QString::fromUtf8(blad.what()));
    } catch (...) {
        pokaz_blad(QStringLiteral("Unknown error"));
    }
    return false;
}

QString tekst_okna_bledu(const QString& komunikat)
{
    if (!komunikat.isEmpty() && komunikat.back().unicode() > u'.')
        return komunikat + u'.';
    return komunikat;
}

QMessageBox* utworz_okno_bledu(const QString& komunikat)
{
    auto* okno = new QMessageBox(QMessageBox::Critical, QCoreApplication::applicationName(),
                                 tekst_okna_bledu(komunikat), QMessageBox::Ok, QApplication::activeWindow());
    // The main window stays on top; the box must not open behind it.
    okno->setWindowFlag(Qt::WindowStaysOnTopHint);
    return okno;
}

void pokaz_blad(const QString& komunikat)
{
    std::unique_ptr<QMessageBox> okno(utworz_okno_bledu(komunikat));
    okno->exec();
}

QMessageBox* utworz_okno_informacji(const QString& tekst)
{
    auto* okno = new QMessageBox(QMessageBox::Information, QString::fromUtf8(tytul_aplikacji), tekst, QMessageBox::Ok,
                                 QApplication::activeWindow());
    okno->setWindowFlag(Qt::WindowStaysOnTopHint);
    return okno;
}

void pokaz_informacje_po_zdarzeniu(const std::string& tekst)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [tekst = QString::fromStdString(tekst)] {
            std::unique_ptr<QMessageBox> okno(utworz_okno_informacji(tekst));
            okno->exec();
        },
        Qt::QueuedConnection);
}

void zglos_w_zdarzeniu(std::exception_ptr blad)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [blad] { std::rethrow_exception(blad); }, Qt::QueuedConnection);
}
