#pragma once

#include <QDialog>

// The About window: created hidden at start, shown from the Help menu.
class TOprogzie : public QDialog {
    Q_OBJECT

public:
    explicit TOprogzie(QWidget* parent = nullptr);
};
