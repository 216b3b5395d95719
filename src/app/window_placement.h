#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QVariantMap>

class QSettings;
class QWindow;

// Where a window saved at `saved` goes now that the screens' available areas are `screens`:
// it stays where it was while a grip of its top edge is on some screen; otherwise (its monitor
// went away, or the desktop shrank) it moves onto `fallback`, centred and shrunk to fit.
QRect keptOnScreen(const QRect &saved, const QList<QRect> &screens, const QRect &fallback);

// The root window's size and place between runs: read from the settings before the window is
// created, followed while it is shown, written back when the application quits or the session
// ends. Without settings the window just opens at the default desktop size.
class WindowPlacement : public QObject {
    Q_OBJECT

public:
    static constexpr QSize defaultSize{1024, 720};

    explicit WindowPlacement(QSettings *settings = nullptr, QObject *parent = nullptr);

    // The window's initial x, y, width, height and visibility, for the current screens.
    QVariantMap restoredProperties();
    // Follows the window's normal geometry and maximised state from now on.
    void track(QWindow *window);
    void save() const;

private:
    void followGeometry();
    void followState();

    QSettings *m_settings;
    QPointer<QWindow> m_window;
    QRect m_normal;
    QRect m_previousNormal;
    bool m_maximized = false;
};
