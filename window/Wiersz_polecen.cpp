/*
 * Turns the program's arguments into the files to open: every non-empty argument after the tile
 * marker, or one map name with one whole character stripped from each end, done on UTF-8 bytes so
 * a multi-byte wrapper goes whole.
 */
#include "Wiersz_polecen.h"

#include <algorithm>

namespace {

// Bytes of the UTF-8 character starting at i, 1 where none starts there.
qsizetype dlugosc_znaku(const QByteArray& b, qsizetype i)
{
    const auto bajt = [&](qsizetype k) { return static_cast<unsigned char>(b[k]); };
    const unsigned char z = bajt(i);
    // Lead bytes C2–DF, E0–EF and F0–F4 open sequences of 2, 3 and 4 bytes.
    const qsizetype n = z >= 0xC2 && z <= 0xDF ? 2 : z >= 0xE0 && z <= 0xEF ? 3 : z >= 0xF0 && z <= 0xF4 ? 4 : 1;
    if (i + n > b.size())
        return 1;
    for (qsizetype k = i + 1; k < i + n; ++k)
        if ((bajt(k) & 0xC0) != 0x80)
            return 1;
    return n;
}

}  // namespace

std::optional<QByteArray> argument_mapy(const QList<QByteArray>& argumenty)
{
    // Empty arguments name nothing and are passed over.
    const auto pierwszy = std::find_if(argumenty.begin() + std::min<qsizetype>(1, argumenty.size()), argumenty.end(),
                                       [](const QByteArray& a) { return !a.isEmpty(); });
    if (pierwszy == argumenty.end())
        return std::nullopt;
    QByteArray nazwa = *pierwszy;
    // One character each side: a whole UTF-8 sequence, or a lone byte that
    // starts none.
    nazwa.remove(0, dlugosc_znaku(nazwa, 0));
    qsizetype koniec = nazwa.size() - 1;
    // Back over at most three continuation bytes: for a name ending in « (C2 AB) koniec stops on
    // C2, whose length 2 equals the bytes left, so both go; otherwise only the last byte is
    // dropped.
    while (koniec > 0 && nazwa.size() - koniec < 4 && (static_cast<unsigned char>(nazwa[koniec]) & 0xC0) == 0x80)
        --koniec;
    if (koniec >= 0 && dlugosc_znaku(nazwa, koniec) == nazwa.size() - koniec)
        nazwa.truncate(koniec);
    else
        nazwa.chop(1);
    return nazwa;
}

std::optional<QString> argument_mapy(const QStringList& argumenty)
{
    QList<QByteArray> bajty;
    for (const QString& a : argumenty)
        bajty.append(a.toUtf8());
    if (const auto nazwa = argument_mapy(bajty))
        return QString::fromUtf8(*nazwa);
    return std::nullopt;
}

QList<QByteArray> pliki_z_wiersza_polecen(const QList<QByteArray>& argumenty)
{
    if (argumenty.size() > 1 && argumenty[1] == znacznik_kafli) {
        QList<QByteArray> pliki;
        for (qsizetype i = 2; i < argumenty.size(); ++i)
            if (!argumenty[i].isEmpty())
                pliki.append(argumenty[i]);
        return pliki;
    }
    if (const auto nazwa = argument_mapy(argumenty))
        return {*nazwa};
    return {};
}

QList<QByteArray> argumenty_programu(int argc, char** argv)
{
    QList<QByteArray> wynik;
    for (int i = 0; i < argc; ++i)
        wynik.append(QByteArray(argv[i]));
    return wynik;
}
