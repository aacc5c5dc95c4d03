#pragma once

#include <QDialog>

#include "wersja.h"

class QLabel;
class QToolButton;

// The version the About window shows.
inline constexpr const char* wersja_oprogramowania = "Wersja oprogramowania: " MELVAN_WERSJA;

// The About window: a small modeless dialog over the main window with the
// picture, the product's texts and the version line. Created hidden at
// start; "OK" or the close box hide it, "O programie..." shows it again.
class TOprogzie : public QDialog {
    Q_OBJECT

public:
    explicit TOprogzie(QWidget* parent = nullptr);

    // Centres the window over its parent before every show.
    void setVisible(bool widoczne) override;

    void FormShow();
    void SpeedButton1Click();

    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label2 = nullptr;
    QToolButton* SpeedButton1 = nullptr;

protected:
    void showEvent(QShowEvent* zdarzenie) override;

private:
    void wysrodkuj();
};
