#pragma once

// A map's file names: the bytes the loader takes, the text the caption
// shows. Names travel as bytes and are decoded only for display, so a name
// that is not valid in the locale still opens.

#include <QByteArray>
#include <QList>
#include <QString>

// A path's bytes as text for the caption: decoded as well as they can be,
// bytes that are no character shown as replacement characters.
QString nazwa_do_pokazania(const QByteArray& sciezka);

// The caption with the map's files: the window's title, " - ", then the
// first file's path (sciezka) or file name, and " + " the count of the
// others when there are several.
QString podpis_z_mapa(const QList<QByteArray>& pliki, bool sciezka);

// The bytes of a path a file dialog hands back decoded: QFile::encodeName
// where that exists, otherwise each component matched against its folder's
// entries as decoded, so a name that is not valid in the locale is found.
QByteArray bajty_sciezki(const QString& sciezka);
