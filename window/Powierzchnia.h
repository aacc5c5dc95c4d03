#pragma once

#include <QImage>
#include <QString>
#include <QSurfaceFormat>
#include <QWidget>

class QOpenGLContext;
class TOknoGL;

// The main window's client area: an OpenGL surface. It owns no state of its
// own and knows nothing of the window around it: its GL entry points and the
// input it receives are reported as signals, and whoever holds the surface
// answers them. A signal from a GL entry point comes with the surface's
// context current.
//
// The frames are drawn in a native window of their own that fills the area
// (TOknoGL) and reach the screen by a buffer swap, without being composed
// into the main window: widgets laid over the drawing must be native windows
// themselves to be seen over it.
class TPowierzchnia : public QWidget {
    Q_OBJECT

public:
    explicit TPowierzchnia(QWidget* parent = nullptr);
    ~TPowierzchnia() override;

    // The surface's pixel format; asked for before it is first shown, later
    // requests change nothing.
    void setFormat(const QSurfaceFormat& format);
    // Whether the surface has its context.
    bool isValid() const;
    QOpenGLContext* context() const;
    // The context current with the surface, as in its GL entry points.
    void makeCurrent();
    void doneCurrent();
    // A frame asked for: drawn (rysowanie) and presented at the next turn of
    // the event loop, where the surface is on screen. Several asked for
    // before it come as one.
    void zadaj_klatke();
    // A frame drawn and presented now.
    void narysuj_klatke();
    // A frame drawn (rysowanie) and read back as it would be shown.
    QImage grabFramebuffer();
    // The native window the frames are drawn in.
    TOknoGL* okno_gl() const { return okno_gl_; }

signals:
    // The context has just come up: made current with the surface for the
    // first time, before the first frame.
    void kontekst_gotowy();
    // The surface is being shown and no context could be created for it (a
    // platform without OpenGL, one that shows windows nowhere, a broken
    // driver): it never draws, and a window that holds it must not be put on
    // screen. Reported once, before the window goes on screen.
    void brak_kontekstu();
    // The surface has its new size, the context current with it (not
    // reported before the context has come up).
    void kontekst_zmienil_rozmiar();
    // One frame is wanted; it is presented when the answer returns.
    void rysowanie();
    // A frame's buffers have been swapped: it is on screen.
    void klatka_pokazana();
    // The widget has taken a new size.
    void zmiana_rozmiaru();
    // The pointer moved to (x, y), in the surface's pixels, with these
    // buttons held.
    void ruch_myszy(Qt::MouseButtons przyciski, int x, int y);
    // A key went down while the surface had the focus; znak follows it when
    // the key types exactly one character.
    void klawisz(int klawisz, Qt::KeyboardModifiers modyfikatory);
    void znak(QChar znak);
    // The wheel turned over the surface with the pointer at (x, y), in the
    // surface's pixels: the vertical angle in eighths of a degree (120 a
    // notch; a high-resolution wheel or a touchpad reports parts of one),
    // positive rolled away from the user.
    void kolko(int kat, int x, int y);

protected:
    void childEvent(QChildEvent* zdarzenie) override;
    bool eventFilter(QObject* obiekt, QEvent* zdarzenie) override;
    void showEvent(QShowEvent* zdarzenie) override;
    void resizeEvent(QResizeEvent* zdarzenie) override;
    void mousePressEvent(QMouseEvent* zdarzenie) override;
    void mouseMoveEvent(QMouseEvent* zdarzenie) override;
    void keyPressEvent(QKeyEvent* zdarzenie) override;
    void wheelEvent(QWheelEvent* zdarzenie) override;

private:
    TOknoGL* okno_gl_;
    QWidget* pojemnik_ = nullptr;  // the native window's place among the widgets
    bool brak_zgloszony_ = false;  // brak_kontekstu reported
};
