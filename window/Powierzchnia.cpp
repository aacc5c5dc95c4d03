#include "Powierzchnia.h"

#include "Aplikacja.h"
#include "Okno_gl.h"

#include <QChildEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QResizeEvent>
#include <QShowEvent>
#include <QWheelEvent>

TPowierzchnia::TPowierzchnia(QWidget* parent) : QWidget(parent), okno_gl_(new TOknoGL(this))
{
    pojemnik_ = QWidget::createWindowContainer(okno_gl_, this);
    pojemnik_->setObjectName(QStringLiteral("Powierzchnia_okno"));
    // The keyboard stays with this widget: a container with the focus would
    // hand it to the native window.
    pojemnik_->setFocusPolicy(Qt::NoFocus);
    // Pointer positions are followed with or without a button held.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Every pixel is the native window's.
    setAttribute(Qt::WA_OpaquePaintEvent);

    // Every entry point hands the errors of what answers it on to the
    // application rather than unwinding through Qt's event code.
    connect(okno_gl_, &TOknoGL::kontekst_gotowy, this,
            [this] { bez_wyjatku_przez_qt([this] { emit kontekst_gotowy(); }); });
    connect(okno_gl_, &TOknoGL::rysowanie, this, [this] { bez_wyjatku_przez_qt([this] { emit rysowanie(); }); });
    connect(okno_gl_, &TOknoGL::klatka_pokazana, this,
            [this] { bez_wyjatku_przez_qt([this] { emit klatka_pokazana(); }); });
}

TPowierzchnia::~TPowierzchnia() = default;

void TPowierzchnia::setFormat(const QSurfaceFormat& format)
{
    if (!okno_gl_->kontekst())
        okno_gl_->setFormat(format);
}

bool TPowierzchnia::isValid() const { return okno_gl_->kontekst() && okno_gl_->kontekst()->isValid(); }

QOpenGLContext* TPowierzchnia::context() const { return okno_gl_->kontekst(); }

void TPowierzchnia::makeCurrent() { okno_gl_->ustaw_biezacy(); }

void TPowierzchnia::doneCurrent() { okno_gl_->zwolnij_biezacy(); }

void TPowierzchnia::zadaj_klatke() { okno_gl_->requestUpdate(); }

void TPowierzchnia::narysuj_klatke() { okno_gl_->narysuj(); }

QImage TPowierzchnia::grabFramebuffer() { return okno_gl_->zrzut(); }

// The drawing's window lies under every widget laid over it: the window
// system stacks a native window as it is created and shown, the drawing's
// among them.
void TPowierzchnia::childEvent(QChildEvent* zdarzenie)
{
    QWidget::childEvent(zdarzenie);
    // The first child is the container itself, added while it is made.
    if (zdarzenie->added() && pojemnik_ && zdarzenie->child() != pojemnik_ && zdarzenie->child()->isWidgetType())
        zdarzenie->child()->installEventFilter(this);
}

bool TPowierzchnia::eventFilter(QObject* obiekt, QEvent* zdarzenie)
{
    if (zdarzenie->type() == QEvent::Show)
        okno_gl_->lower();
    return QWidget::eventFilter(obiekt, zdarzenie);
}

// The context is created as the surface is shown, before the window holding
// it goes on screen, so that a surface without one keeps it off the screen.
// A platform that shows windows nowhere gives none that draws into a window
// anyone sees.
void TPowierzchnia::showEvent(QShowEvent* zdarzenie)
{
    QWidget::showEvent(zdarzenie);
    okno_gl_->lower();
    if (brak_zgloszony_ || (!okna_niewidoczne() && okno_gl_->utworz_kontekst()))
        return;
    brak_zgloszony_ = true;
    bez_wyjatku_przez_qt([this] { emit brak_kontekstu(); });
}

void TPowierzchnia::resizeEvent(QResizeEvent* zdarzenie)
{
    QWidget::resizeEvent(zdarzenie);
    pojemnik_->setGeometry(rect());
    bez_wyjatku_przez_qt([this] {
        // Once the context can be made current with its window: the first
        // time, it comes up first (kontekst_gotowy).
        if (isValid() && okno_gl_->ustaw_biezacy())
            emit kontekst_zmienil_rozmiar();
        emit zmiana_rozmiaru();
    });
    // The drawing at its new size, whether or not the window system repaints.
    zadaj_klatke();
}

void TPowierzchnia::mousePressEvent(QMouseEvent* zdarzenie)
{
    // A press handed on by the native window takes the focus as a press on
    // the widget itself does.
    if (!hasFocus() && (focusPolicy() & Qt::ClickFocus))
        setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(zdarzenie);
}

void TPowierzchnia::mouseMoveEvent(QMouseEvent* zdarzenie)
{
    const QPoint p = zdarzenie->position().toPoint();
    bez_wyjatku_przez_qt([&] { emit ruch_myszy(zdarzenie->buttons(), p.x(), p.y()); });
}

void TPowierzchnia::keyPressEvent(QKeyEvent* zdarzenie)
{
    // Keys a panel's control let through (the precision field ignores some)
    // reach this widget too; the view answers only its own focus.
    if (window()->focusWidget() != this) {
        zdarzenie->ignore();
        return;
    }
    bez_wyjatku_przez_qt([&] {
        emit klawisz(zdarzenie->key(), zdarzenie->modifiers());
        const QString tekst = zdarzenie->text();
        if (tekst.size() == 1)
            emit znak(tekst.front());
    });
}

void TPowierzchnia::wheelEvent(QWheelEvent* zdarzenie)
{
    const int kat = zdarzenie->angleDelta().y();
    // A sideways wheel is none of the view's.
    if (kat == 0) {
        zdarzenie->ignore();
        return;
    }
    const QPoint p = zdarzenie->position().toPoint();
    bez_wyjatku_przez_qt([&] { emit kolko(kat, p.x(), p.y()); });
}
