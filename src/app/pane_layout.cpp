/*
 * Works out which stack entries are drawn, and in which pane, from the router's locations and the
 * window's width. place() and boundedListWidth() are pure calculations; the object keeps their
 * inputs, the current width and the chosen list width, and recomputes when the stack or the window
 * changes. The list's effective width is derived on each read, so the chosen one survives a narrow
 * window.
 */
#include "app/pane_layout.h"

#include "core/locations.h"
#include "core/router.h"
#include "core/view/set_if_changed.h"

#include <QSettings>
#include <algorithm>
#include <cmath>

namespace {
const QString listWidthKey = QStringLiteral("panes/listWidth");
} // namespace

PaneLayout::Placement PaneLayout::place(const QStringList &locations, qreal width) {
    Placement placement;
    // A width of exactly 720 splits, but only with the conversations list at the bottom of the
    // stack; a sign-in view stays whole at any width.
    placement.split =
        width >= wideFrom && !locations.isEmpty() && locations.first() == location::chats;
    // An empty stack gives -1, so the loop does not run and the placement has no entries.
    const auto top = locations.size() - 1;
    for (qsizetype index = 0; index <= top; ++index) {
        Slot slot;
        if (placement.split) {
            slot.pane = index == 0 ? Pane::List : Pane::Detail;
            // With three entries in a split window, 0 and 2 are shown and 1 is hidden beneath the
            // top.
            slot.shown = index == 0 || index == top;
        } else {
            slot.shown = index == top;
        }
        placement.entries.append(slot);
    }
    return placement;
}

qreal PaneLayout::boundedListWidth(qreal chosen, qreal windowWidth) {
    if (std::isnan(chosen))
        chosen = defaultListWidth;
    // A 720 window leaves 720 - 360 = 360 for the list, so a chosen 480 is drawn at 360. The outer
    // max keeps the upper bound from falling below 240 in a narrow window, since std::clamp needs
    // its bounds in order.
    const qreal widest =
        std::max(minListWidth, std::min(maxListWidth, windowWidth - minDetailWidth));
    return std::clamp(chosen, minListWidth, widest);
}

PaneLayout::PaneLayout(Router &router, QSettings *settings, QObject *parent)
    : QObject(parent), m_router(&router), m_settings(settings) {
    if (m_settings) {
        bool read = false;
        const qreal stored = m_settings->value(listWidthKey).toReal(&read);
        // A width that is not a number would pass every bound.
        if (read && !std::isnan(stored))
            m_chosenListWidth = std::clamp(stored, minListWidth, maxListWidth);
    }
    connect(&router, &Router::stackChanged, this, &PaneLayout::update);
    // Fills the placement from the stack as it stands now; the width is still 0, so it starts
    // unsplit.
    update();
}

void PaneLayout::setWidth(qreal width) {
    if (width == m_width)
        return;
    // Taken before m_width changes, because listWidth() is computed from it.
    const qreal previousListWidth = listWidth();
    m_width = width;
    emit widthChanged();
    if (listWidth() != previousListWidth)
        emit listWidthChanged();
    const auto placement = place(m_router ? m_router->locations() : QStringList(), m_width);
    setIfChanged(this, m_placement, placement, &PaneLayout::placementChanged);
}

// Every change of the stack is announced, even one that keeps the shape (a replaced top entry
// brings a new view to place).
void PaneLayout::update() {
    m_placement = place(m_router ? m_router->locations() : QStringList(), m_width);
    emit placementChanged();
}

PaneLayout::Pane PaneLayout::paneOf(int index) const {
    // An index outside the stack, such as -1, gives Whole here and false in shows().
    return index >= 0 && index < m_placement.entries.size() ? m_placement.entries[index].pane
                                                            : Pane::Whole;
}

bool PaneLayout::shows(int index) const {
    return index >= 0 && index < m_placement.entries.size() && m_placement.entries[index].shown;
}

void PaneLayout::resizeList(qreal width) {
    const qreal previous = listWidth();
    // What is remembered is what the user saw; a window narrowed later squeezes the list
    // without forgetting it.
    m_chosenListWidth = boundedListWidth(width, m_width);
    if (m_settings)
        m_settings->setValue(listWidthKey, m_chosenListWidth);
    if (listWidth() != previous)
        emit listWidthChanged();
}
