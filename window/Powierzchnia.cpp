#include "Powierzchnia.h"

#include "Aplikacja.h"
#include "Okno3d.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>

TPowierzchnia::TPowierzchnia(TOpenGL& okno, QWidget* parent) : QOpenGLWidget(parent), okno_(okno) {
    // Pointer positions are followed with or without a button held.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

// Every entry point hands its errors on to the application rather than
// unwinding through the widget's painting and event code.

void TPowierzchnia::initializeGL() {
    bez_wyjatku_przez_qt([this] { okno_.ustanow_kontekst(); });
}

void TPowierzchnia::resizeGL(int, int) {
    bez_wyjatku_przez_qt([this] { okno_.ustanow_kontekst(); });
}

void TPowierzchnia::paintGL() {
    bez_wyjatku_przez_qt([this] { okno_.FormPaint(); });
}

void TPowierzchnia::resizeEvent(QResizeEvent* zdarzenie) {
    QOpenGLWidget::resizeEvent(zdarzenie);
    bez_wyjatku_przez_qt([this] { okno_.FormResize(); });
}

void TPowierzchnia::mouseMoveEvent(QMouseEvent* zdarzenie) {
    const QPoint p = zdarzenie->position().toPoint();
    bez_wyjatku_przez_qt([&] { okno_.FormMouseMove(zdarzenie->buttons(), p.x(), p.y()); });
}

void TPowierzchnia::keyPressEvent(QKeyEvent* zdarzenie) {
    // Keys a panel's control let through (the precision field ignores some)
    // reach this widget too; the view answers only its own focus.
    if (window()->focusWidget() != this) {
        zdarzenie->ignore();
        return;
    }
    bez_wyjatku_przez_qt([&] {
        okno_.FormKeyDown(zdarzenie->key(), zdarzenie->modifiers());
        const QString tekst = zdarzenie->text();
        if (tekst.size() == 1)
            okno_.FormKeyPress(tekst.front());
    });
}
