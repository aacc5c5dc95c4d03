#pragma once

// The command line: the map it names, or the tiles of one map, as bytes.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The command line's form for several files as one map: this first, then
// the paths as they are, not wrapped.
inline constexpr const char* znacznik_kafli = "--kafle";

// The map named on the command line: the first non-empty argument after the
// program, less its first and last character (the launcher wraps the path in
// one extra character on each side). No argument: nothing.
std::optional<QString> argument_mapy(const QStringList& argumenty);
std::optional<QByteArray> argument_mapy(const QList<QByteArray>& argumenty);

// The files the command line names: after znacznik_kafli every non-empty
// argument as it is, otherwise the one of argument_mapy.
QList<QByteArray> pliki_z_wiersza_polecen(const QList<QByteArray>& argumenty);

// argv as bytes, untouched by any decoding.
QList<QByteArray> argumenty_programu(int argc, char** argv);
