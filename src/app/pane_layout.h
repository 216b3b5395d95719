#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QSettings;
class Router;

// Where the views of the navigation stack are drawn for the window's width. A narrow window shows
// one view at a time. A wide one keeps the conversations list on the left, at a width the user
// sets with the splitter (dragged or from the keyboard) and that is remembered, and shows what is
// pushed over it on the right (or a placeholder). The stack itself is the router's; only its
// drawing changes.
class PaneLayout : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created at start-up for the root window")
    Q_PROPERTY(qreal width READ width WRITE setWidth NOTIFY widthChanged)
    Q_PROPERTY(bool split READ split NOTIFY placementChanged)
    Q_PROPERTY(bool placeholderShown READ placeholderShown NOTIFY placementChanged)
    Q_PROPERTY(qreal listWidth READ listWidth NOTIFY listWidthChanged)

public:
    enum class Pane { Whole, List, Detail };
    Q_ENUM(Pane)

    struct Slot {
        Pane pane = Pane::Whole;
        bool shown = false;
        bool operator==(const Slot &) const = default;
    };
    // One slot per stack entry, bottom first.
    struct Placement {
        bool split = false;
        QList<Slot> entries;
        bool operator==(const Placement &) const = default;
    };

    static constexpr qreal wideFrom = 720;
    static constexpr qreal defaultListWidth = 320;
    static constexpr qreal minListWidth = 240;
    static constexpr qreal maxListWidth = 480;
    // The narrowest the right pane is squeezed by a wide list.
    static constexpr qreal minDetailWidth = 360;

    static Placement place(const QStringList &locations, qreal width);
    // The list's width for the one the user chose, kept within bounds at this window width.
    static qreal boundedListWidth(qreal chosen, qreal windowWidth);

    // With `settings`, the list's width is read from and written to them.
    explicit PaneLayout(Router &router, QSettings *settings = nullptr, QObject *parent = nullptr);

    qreal width() const { return m_width; }
    void setWidth(qreal width);
    bool split() const { return m_placement.split; }
    bool placeholderShown() const { return split() && m_placement.entries.size() == 1; }
    qreal listWidth() const { return boundedListWidth(m_chosenListWidth, m_width); }
    const Placement &placement() const { return m_placement; }

    Q_INVOKABLE PaneLayout::Pane paneOf(int index) const;
    Q_INVOKABLE bool shows(int index) const;
    // The splitter was moved to `width`, by a drag or from the keyboard.
    Q_INVOKABLE void resizeList(qreal width);

signals:
    void widthChanged();
    // The stack or the layout changed: every view is placed again.
    void placementChanged();
    void listWidthChanged();

private:
    void update();

    QPointer<Router> m_router;
    QSettings *m_settings;
    qreal m_width = 0;
    qreal m_chosenListWidth = defaultListWidth;
    Placement m_placement;
};
