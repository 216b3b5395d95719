#include "app/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWindow>
#include <algorithm>

namespace {
const QString geometryKey = QStringLiteral("window/geometry");
const QString maximizedKey = QStringLiteral("window/maximized");

// The part of the top edge a user needs on screen to take hold of the window again.
constexpr QSize grip{96, 24};

constexpr Qt::WindowStates notNormal =
    Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;

bool canBeGripped(const QRect &window, const QList<QRect> &screens) {
    const QRect topEdge(window.topLeft(), QSize(window.width(), std::min(window.height(), 48)));
    const QSize needed = grip.boundedTo(topEdge.size());
    return std::any_of(screens.cbegin(), screens.cend(), [&](const QRect &screen) {
        const auto visible = screen.intersected(topEdge).size();
        return visible.width() >= needed.width() && visible.height() >= needed.height();
    });
}

// A size no arrangement of the screens can show is no size the user chose.
bool fitsTheScreens(const QSize &size, const QList<QRect> &screens) {
    QRect all;
    for (const auto &screen : screens)
        all |= screen;
    return size.width() <= all.width() && size.height() <= all.height();
}
} // namespace

QRect keptOnScreen(const QRect &saved, const QList<QRect> &screens, const QRect &fallback) {
    if (fitsTheScreens(saved.size(), screens) && canBeGripped(saved, screens))
        return saved;
    QRect placed(QPoint(), saved.size().boundedTo(fallback.size()));
    placed.moveCenter(fallback.center());
    return placed;
}

WindowPlacement::WindowPlacement(QSettings *settings, QObject *parent)
    : QObject(parent), m_settings(settings) {}

QVariantMap WindowPlacement::restoredProperties() {
    const auto *primary = QGuiApplication::primaryScreen();
    const QRect available = primary ? primary->availableGeometry() : QRect(QPoint(), defaultSize);
    const QRect saved = m_settings ? m_settings->value(geometryKey).toRect() : QRect();
    if (!saved.isValid()) {
        // Left to the window system to place; a little smaller than a small screen.
        const auto size = defaultSize.boundedTo(available.size() * 0.9);
        return {{QStringLiteral("width"), size.width()}, {QStringLiteral("height"), size.height()}};
    }

    QList<QRect> screens;
    for (const auto *screen : QGuiApplication::screens())
        screens.append(screen->availableGeometry());
    m_normal = m_previousNormal = keptOnScreen(saved, screens, available);
    m_maximized = m_settings->value(maximizedKey).toBool();
    QVariantMap properties{{QStringLiteral("x"), m_normal.x()},
                           {QStringLiteral("y"), m_normal.y()},
                           {QStringLiteral("width"), m_normal.width()},
                           {QStringLiteral("height"), m_normal.height()}};
    if (m_maximized)
        properties.insert(QStringLiteral("visibility"), QVariant::fromValue(QWindow::Maximized));
    return properties;
}

void WindowPlacement::track(QWindow *window) {
    m_window = window;
    if (!(window->windowStates() & notNormal))
        m_normal = m_previousNormal = window->geometry();
    connect(window, &QWindow::xChanged, this, &WindowPlacement::followGeometry);
    connect(window, &QWindow::yChanged, this, &WindowPlacement::followGeometry);
    connect(window, &QWindow::widthChanged, this, &WindowPlacement::followGeometry);
    connect(window, &QWindow::heightChanged, this, &WindowPlacement::followGeometry);
    connect(window, &QWindow::windowStateChanged, this, &WindowPlacement::followState);
    connect(qApp, &QCoreApplication::aboutToQuit, this, &WindowPlacement::save);
    // A session ending at log-out may not let the application quit normally.
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this, &WindowPlacement::save);
}

// Qt sets the whole new geometry before it signals its parts, so each signal sees all of it.
void WindowPlacement::followGeometry() {
    if (!m_window || !m_window->isVisible() || (m_window->windowStates() & notNormal))
        return;
    const auto geometry = m_window->geometry();
    if (geometry == m_normal)
        return;
    m_previousNormal = m_normal;
    m_normal = geometry;
}

void WindowPlacement::followState() {
    if (!m_window || !m_window->isVisible())
        return;
    const auto states = m_window->windowStates();
    if (states & Qt::WindowMinimized)
        return;
    m_maximized = states & Qt::WindowMaximized;
    // Some window systems report the maximised size before the state: that size was never
    // the normal one.
    if (m_maximized && m_normal == m_window->geometry())
        m_normal = m_previousNormal;
}

void WindowPlacement::save() const {
    if (!m_settings || !m_normal.isValid())
        return;
    m_settings->setValue(geometryKey, m_normal);
    m_settings->setValue(maximizedKey, m_maximized);
    m_settings->sync();
}
