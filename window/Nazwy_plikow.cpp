#include "Nazwy_plikow.h"

#include "Okno3d.h"

#include <QFile>
#include <QStringList>

#include <filesystem>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

QString nazwa_do_pokazania(const QByteArray& sciezka) { return QFile::decodeName(sciezka); }

QString podpis_z_mapa(const QList<QByteArray>& pliki, bool sciezka)
{
    QString podpis = QString::fromUtf8(tytul_okna) + QStringLiteral(" - ");
    if (pliki.isEmpty())
        return podpis;
    const QByteArray& pierwszy = pliki.front();
    if (sciezka && pliki.size() == 1)
        return podpis + nazwa_do_pokazania(pierwszy);
    podpis += nazwa_do_pokazania(pierwszy.mid(pierwszy.lastIndexOf('/') + 1));
    if (pliki.size() > 1)
        podpis += QStringLiteral(" + ") + QString::number(pliki.size() - 1);
    return podpis;
}

namespace {

// A path of raw bytes: on this system a path's native form is its bytes.
fs::path sciezka_z_bajtow(const QByteArray& bajty) { return fs::path(bajty.toStdString()); }

// The name itself is there, a dangling link too.
bool istnieje(const QByteArray& sciezka)
{
    std::error_code blad;
    return fs::exists(fs::symlink_status(sciezka_z_bajtow(sciezka), blad));
}

// The entry of folder whose decoded name is nazwa; empty when none is, or
// when the folder cannot be read.
QByteArray wpis_o_nazwie(const QByteArray& folder, const QString& nazwa)
{
    std::error_code blad;
    fs::directory_iterator wpis(folder.isEmpty() ? fs::path(".") : sciezka_z_bajtow(folder), blad);
    for (; !blad && wpis != fs::directory_iterator(); wpis.increment(blad)) {
        const QByteArray bajty = QByteArray::fromStdString(wpis->path().filename().native());
        if (QFile::decodeName(bajty) == nazwa)
            return bajty;
    }
    return {};
}

}  // namespace

QByteArray bajty_sciezki(const QString& sciezka)
{
    const QByteArray wprost = QFile::encodeName(sciezka);
    if (sciezka.isEmpty() || istnieje(wprost))
        return wprost;
    QByteArray wynik = sciezka.startsWith(u'/') ? QByteArray("/") : QByteArray();
    bool dalej_szukaj = true;
    for (const QString& czesc : sciezka.split(u'/', Qt::SkipEmptyParts)) {
        QByteArray bajty = QFile::encodeName(czesc);
        if (dalej_szukaj && !istnieje(wynik + bajty)) {
            if (const QByteArray wpis = wpis_o_nazwie(wynik, czesc); !wpis.isEmpty())
                bajty = wpis;
            else
                dalej_szukaj = false;  // missing: the loader names it
        }
        wynik += bajty;
        wynik += '/';
    }
    if (!sciezka.endsWith(u'/'))
        wynik.chop(1);
    return wynik;
}
