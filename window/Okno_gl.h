#pragma once

#include <QImage>
#include <QSurfaceFormat>
#include <QWindow>

#include <memory>

class QOpenGLContext;

// The native window the frames are drawn in: an OpenGL surface of its own,
// embedded in the client area, its context drawing straight into it and its
// frames presented by a buffer swap, with nothing composed in between. Its
// input is handed on to the widget it stands in for (its coordinates are that
// widget's); it never takes the keyboard, which stays with the widgets.
class TOknoGL : public QWindow {
    Q_OBJECT

public:
    explicit TOknoGL(QObject* odbiorca_wejscia);
    ~TOknoGL() override;

    // Creates the context for the format the window was given; false where
    // none can draw into a window seen on screen. Once.
    bool utworz_kontekst();
    QOpenGLContext* kontekst() const { return kontekst_.get(); }
    // The context current with this window; a first time, it is set up
    // (kontekst_gotowy). False without a context or a window.
    bool ustaw_biezacy();
    void zwolnij_biezacy();

    // One frame drawn now and presented, where the window is on screen.
    void narysuj();
    // One frame drawn and read back before it is presented, as the window
    // would show it (never presented: the next frame draws over it).
    QImage zrzut();

signals:
    void kontekst_gotowy();
    void rysowanie();
    // The buffers of a frame have been swapped.
    void klatka_pokazana();

protected:
    bool event(QEvent* zdarzenie) override;
    void exposeEvent(QExposeEvent* zdarzenie) override;

private:
    // The frame into the back buffer (rysowanie), the context current.
    bool narysuj_bez_zamiany();

    QObject* odbiorca_wejscia_;
    std::unique_ptr<QOpenGLContext> kontekst_;
    bool ustawiony_ = false;  // kontekst_gotowy reported
};
