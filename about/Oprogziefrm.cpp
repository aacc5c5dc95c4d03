#include "Oprogziefrm.h"

TOprogzie::TOprogzie(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Oprogzie"));
    setWindowTitle(QStringLiteral("O programie..."));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setFixedSize(409, 293);
}
