#pragma once

#include <QOpenGLWidget>

class TOpenGL;

// The main window's client area: an OpenGL surface. It owns no state of its
// own; its GL entry points and input events go to the window's routines.
class TPowierzchnia : public QOpenGLWidget {
    Q_OBJECT

public:
    TPowierzchnia(TOpenGL& okno, QWidget* parent);

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;

    void resizeEvent(QResizeEvent* zdarzenie) override;
    void mouseMoveEvent(QMouseEvent* zdarzenie) override;
    void keyPressEvent(QKeyEvent* zdarzenie) override;

private:
    TOpenGL& okno_;
};
