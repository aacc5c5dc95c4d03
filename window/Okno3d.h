#pragma once

// The viewer's main window: menu bar, the two in-window panels, the timers,
// the GL surface that fills the client area, the frame routine and the
// mouse and keyboard navigation. It keeps the view state (widok); the
// terrain model (namespace obiekty) keeps the map and the display settings,
// changed only through its setters and wczytaj_mapy.
//
// The class's code, by concern: Okno3d_start.cpp (construction, the
// creation sequence, the load of a map), Okno3d_uklad.cpp (menus, panels,
// timers, dialog, placement), Okno3d_polecenia.cpp (menu commands and drops)
// and Okno3d_widok.cpp (the frame, the context's set-up, navigation). The
// view state and its rules are stan_widoku (Stan_widoku.h); the progress
// dialog of a load is a class of its own (Okno3d_postep.cpp).

#include "Stan_widoku.h"
#include "wersja.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <functional>

class QAction;
class QFileDialog;
class QFrame;
class QLabel;
class QMenu;
class QMenuBar;
class QSpinBox;
class QTimer;
class QToolButton;
class TPowierzchnia;
class postep_wczytywania_okna;

// Path of the last map loaded (its first file), decoded for display.
extern QString plik_mapy;

// Caption of the main window; a loaded map's name follows it after " - ".
inline constexpr const char* tytul_okna = "Tolvar Systems - Gravelin - wersja: " MELVAN_WERSJA;

// The client area the window opens with (the GL surface, under the menu bar).
inline constexpr int szerokosc_klienta = 615;
inline constexpr int wysokosc_klienta = 491;

// The window's timers never tick more often than this, whatever interval is
// asked for: the redraw and the rotation share one ceiling of 100 ticks a
// second.
inline constexpr int najkrotszy_odstep_timera_ms = 10;

// The open dialog's filters, the first chosen at first.
inline constexpr const char* filtr_map = "Plik map cyfrowych KRV (*.ckrv)";
// The rasters and archives of maps the viewer is most often given, by
// their names; it opens any other raster GDAL reads, by its content.
inline constexpr const char* filtr_modeli_terenu =
    "Numeryczne modele terenu (*.tif *.tiff *.hgt *.asc *.dem *.vrt *.bil *.flt *.img *.grd *.nc *.xyz *.gpkg)";
inline constexpr const char* filtr_archiwow = "Archiwa map (*.zip *.gz *.tgz *.tar)";
inline constexpr const char* filtr_wszystkich = "Wszystkie pliki (*)";

class TOpenGL : public QMainWindow {
    Q_OBJECT

public:
    // Builds the window and runs the creation sequence (FormCreate) with the
    // given command line, as bytes (main hands in argv's). An error of the
    // creation sequence is reported by the application and the window is
    // still built. It also sets the terrain's information hook.
    explicit TOpenGL(const QList<QByteArray>& argumenty, QWidget* parent = nullptr);
    // The same with text arguments, encoded with QFile::encodeName.
    explicit TOpenGL(const QStringList& argumenty = QCoreApplication::arguments(), QWidget* parent = nullptr);
    ~TOpenGL() override;

    // Stores the path in plik_mapy and loads the map; errors pass through.
    // A raster loaded opens in its start view (widok_startowy).
    void nazwa_pliku(const QString& nazwa);
    // The same for the files of one map, as bytes (several: tiles joined).
    void nazwy_plikow(const QList<QByteArray>& nazwy);
    // The bytes the last of these handed the loader.
    const QList<QByteArray>& pliki_mapy() const { return pliki_mapy_; }

    // The open command after the dialog, and a drop: loads the map, then
    // puts its file name in the caption and checks "Teren". A failed load
    // throws before either changes.
    void otworz_mape(const QString& sciezka);
    void otworz_mapy(const QList<QByteArray>& pliki);

    // The files the open command loads, as the dialog hands them back; none
    // when the user cancels. Runs OpenDialog1 unless replaced (tests choose
    // without a modal dialog).
    std::function<QStringList()> wybierz_plik_mapy;

    // The precision SpinEdit1 stands for: the integer in its text, held to
    // the field's range, or the minimum when the text is no integer.
    int wartosc_precyzji() const;

    // --- Menu commands and panel buttons ------------------------------------
    // The menu's items, their captions, marks and handlers are one table
    // (utworz_menu). A command runs after its item's click, queued, when the
    // menu has set the item's mark (and its group's: "Siatka"/"Wypełnienie"
    // one of two, the four highlights one or none), and does what the marks
    // now say. The scene switches ("Teren", "Poziom zerowy", "Ustaw
    // oświetlenie") run at once whenever their mark changes, whoever changes
    // it (the menu, a load, the start): the frame then draws as the mark says.
    void Otwrzmapcyfrow1Click();
    void Zamknij1Click();
    void Teren1Click();
    void Poziomzerowy1Click();
    void Wyrnieniedepresji1Click();
    void Wyrnieniedolin1Click();
    void Wyrnieniewyyn1Click();
    void Wyrnieniegr1Click();
    void Obrtpoziomy1Click();
    void Ustawowietlenie1Click();
    void Poziomprecyzji1Click();
    void SpeedButton1Click();
    void Siatka1Click();
    void Wypenienie1Click();
    void Kolorujteren1Click();
    void Sterowanie1Click();
    void SpeedButton2Click();
    void Oprogramie1Click();

    // One frame into the current context (the surface's paint runs it
    // through FormPaint).
    void RysujScene();

    // What the surface reports lands here (utworz_powierzchnie connects it):
    // a paint in FormPaint, a resize in FormResize, the pointer in
    // FormMouseMove, a key in FormKeyDown, its character in FormKeyPress and
    // the wheel in FormMouseWheel.
    // Navigation: only the view state changes, the next frame shows it.
    void FormMouseMove(Qt::MouseButtons Shift, int X, int Y);
    void FormKeyPress(QChar Key);
    // Each whole notch (120 units) nearer or farther, as one "+" or "-" (a
    // raster's towards the point under the pointer at (X, Y)); parts of a
    // notch are summed with the next until one is whole.
    void FormMouseWheel(int WheelDelta, int X, int Y);
    void FormKeyDown(int Key, Qt::KeyboardModifiers Shift);
    void FormShow();
    void FormPaint();
    void FormResize();

    void Timer1Timer();
    void ObrotTimer();
    void AutoRunTimer();

    // --- View state ------------------------------------------------------
    // Set at creation and changed only by the navigation handlers and the
    // loads (a raster opens in its start view); its scene switches follow
    // their check marks (Teren1Click and the like). The frame draws what it
    // holds.
    stan_widoku widok;

private:
    // --- Components --------------------------------------------------------
    // Each has its objectName, the member's name: the tests find them by it.
    TPowierzchnia* Powierzchnia = nullptr;  // the GL client area

    QMenuBar* MainMenu1 = nullptr;
    QMenu* Plik1 = nullptr;
    QAction* Otwrzmapcyfrow1 = nullptr;
    QAction* N1 = nullptr;
    QAction* Zamknij1 = nullptr;
    QMenu* Obiekty1 = nullptr;
    QAction* Teren1 = nullptr;
    QAction* Poziomzerowy1 = nullptr;
    QMenu* Operacje1 = nullptr;
    QAction* Wyrnieniedepresji1 = nullptr;
    QAction* Wyrnieniedolin1 = nullptr;
    QAction* Wyrnieniewyyn1 = nullptr;
    QAction* Wyrnieniegr1 = nullptr;
    QMenu* Animacja1 = nullptr;
    QAction* Obrtpoziomy1 = nullptr;
    QMenu* Ustawienia1 = nullptr;
    QAction* Ustawowietlenie1 = nullptr;
    QAction* Poziomprecyzji1 = nullptr;
    QAction* N2 = nullptr;
    QAction* Siatka1 = nullptr;
    QAction* Wypenienie1 = nullptr;
    QAction* Kolorujteren1 = nullptr;
    QMenu* Pomoc1 = nullptr;
    QAction* Sterowanie1 = nullptr;
    QAction* N3 = nullptr;
    QAction* Oprogramie1 = nullptr;

    QFrame* Panel1 = nullptr;
    QSpinBox* SpinEdit1 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QFrame* Panel2 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QToolButton* SpeedButton2 = nullptr;

    QTimer* Timer1 = nullptr;
    QTimer* Obrot = nullptr;
    QTimer* AutoRun = nullptr;

    QFileDialog* OpenDialog1 = nullptr;

public:
    // The About window "O programie..." shows, raises and activates; the
    // program start creates it after this window and hands it in here. None
    // handed in: the command does nothing.
    QPointer<QWidget> Oprogzie;

signals:
    // End of every frame, with the surface's context current and the frame
    // still in its framebuffer, before the surface presents it.
    void narysowano_klatke();

protected:
    bool event(QEvent* zdarzenie) override;
    void showEvent(QShowEvent* zdarzenie) override;
    // A close while a load runs stops the load, as "Anuluj" does, and the
    // window closes once it has ended.
    void closeEvent(QCloseEvent* zdarzenie) override;
    void dragEnterEvent(QDragEnterEvent* zdarzenie) override;
    void dropEvent(QDropEvent* zdarzenie) override;

private:
    // Viewport over the whole client area and the fixed GL state; run when
    // the surface's context first comes up and after every resize.
    void ustanow_kontekst();
    // The surface has no context: a viewer that cannot draw ends, with the
    // platform named (blad_krytyczny).
    void brak_kontekstu();
    // The projection r (rzut_klatki: a .ckrv map's fixed one, a raster's
    // following its eye and the window's shape).
    void ustaw_rzut(const rzut_widoku& r);
    // The projection the context has now: the fixed one, set with it.
    rzut_widoku rzut_ = rzut_mapy;
    // The view told what the model holds after a load, however it ended: a
    // raster's terrain (from the model, read as it is drawn), or none. The
    // surface's size with it.
    void odswiez_teren_widoku();

    void utworz_powierzchnie();
    void utworz_menu();
    void utworz_panele();
    void utworz_timery();
    void utworz_okno_otwarcia();
    void polacz_przyciski();
    void umiesc_okno();
    void FormCreate();

    QList<QByteArray> argumenty_;
    QList<QByteArray> pliki_mapy_;
    postep_wczytywania_okna* wczytywanie_ = nullptr;  // the load under way
};
