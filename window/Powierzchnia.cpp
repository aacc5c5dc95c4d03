#include "Powierzchnia.h"

#include "Okno3d.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>

TPowierzchnia::TPowierzchnia(TOpenGL& okno, QWidget* parent) : QOpenGLWidget(parent), okno_(okno) {
    // Pointer positions are followed with or without a button held.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

void TPowierzchnia::initializeGL() { okno_.ustanow_kontekst(); }

void TPowierzchnia::resizeGL(int, int) { okno_.ustanow_kontekst(); }

void TPowierzchnia::paintGL() { okno_.FormPaint(); }

void TPowierzchnia::resizeEvent(QResizeEvent* zdarzenie) {
    QOpenGLWidget::resizeEvent(zdarzenie);
    okno_.FormResize();
}

void TPowierzchnia::mouseMoveEvent(QMouseEvent* zdarzenie) {
    const QPoint p = zdarzenie->position().toPoint();
    okno_.FormMouseMove(zdarzenie->buttons(), p.x(), p.y());
}

void TPowierzchnia::keyPressEvent(QKeyEvent* zdarzenie) {
    // Keys a panel's control let through (the precision field ignores some)
    // reach this widget too; the view answers only its own focus.
    if (window()->focusWidget() != this) {
        zdarzenie->ignore();
        return;
    }
    okno_.FormKeyDown(zdarzenie->key(), zdarzenie->modifiers());
    const QString tekst = zdarzenie->text();
    if (tekst.size() == 1)
        okno_.FormKeyPress(tekst.front());
}
