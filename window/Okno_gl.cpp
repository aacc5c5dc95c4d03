#include "Okno_gl.h"

#include <QCoreApplication>
#include <QExposeEvent>
#include <QOpenGLContext>

#include <GL/gl.h>

TOknoGL::TOknoGL(QObject* odbiorca_wejscia) : odbiorca_wejscia_(odbiorca_wejscia)
{
    setSurfaceType(QSurface::OpenGLSurface);
    // A click on the drawing must not pull the keyboard away from the
    // widgets: the view's keys are the client area's, and the precision
    // field's while it has the focus.
    setFlag(Qt::WindowDoesNotAcceptFocus);
}

TOknoGL::~TOknoGL() = default;

bool TOknoGL::utworz_kontekst()
{
    if (kontekst_)
        return kontekst_->isValid();
    kontekst_ = std::make_unique<QOpenGLContext>();
    kontekst_->setFormat(requestedFormat());
    return kontekst_->create();
}

bool TOknoGL::ustaw_biezacy()
{
    if (!kontekst_ || !kontekst_->isValid() || !handle() || !kontekst_->makeCurrent(this))
        return false;
    if (!ustawiony_) {
        ustawiony_ = true;
        emit kontekst_gotowy();
    }
    return true;
}

void TOknoGL::zwolnij_biezacy()
{
    if (kontekst_)
        kontekst_->doneCurrent();
}

bool TOknoGL::narysuj_bez_zamiany()
{
    if (!ustaw_biezacy())
        return false;
    emit rysowanie();
    return true;
}

void TOknoGL::narysuj()
{
    if (!isExposed() || !narysuj_bez_zamiany())
        return;
    kontekst_->swapBuffers(this);
    emit klatka_pokazana();
}

QImage TOknoGL::zrzut()
{
    if (!narysuj_bez_zamiany())
        return {};
    const QSize piksele = size() * devicePixelRatio();
    QImage obraz(piksele, QImage::Format_RGBA8888);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, piksele.width(), piksele.height(), GL_RGBA, GL_UNSIGNED_BYTE, obraz.bits());
    // GL's rows go up from the bottom, an image's down from the top.
    return obraz.mirrored();
}

void TOknoGL::exposeEvent(QExposeEvent*) { narysuj(); }

bool TOknoGL::event(QEvent* zdarzenie)
{
    switch (zdarzenie->type()) {
    case QEvent::UpdateRequest: narysuj(); return true;
    // The window lies exactly over the widget it stands in for, so its
    // positions are the widget's.
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease: return QCoreApplication::sendEvent(odbiorca_wejscia_, zdarzenie);
    default: return QWindow::event(zdarzenie);
    }
}
