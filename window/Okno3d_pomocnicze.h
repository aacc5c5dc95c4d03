#pragma once

// What the window's own source files share, and nothing else includes.

#include <QFont>

// The window's face: "MS Sans Serif" at 11 pixels, or where that face is
// missing the nearest sans-serif face of that height.
QFont czcionka_okna(bool pogrubiona);
