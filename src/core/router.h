#pragma once

#include <QHash>
#include <QObject>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// One navigation target resolved against the route table.
struct RouteMatch {
    QString location; // as navigated to, query included
    QString pattern;  // the route it matched, e.g. "/chat/:id"; empty when none matched
    QHash<QString, QString> params;
    QVariant extra;
};

using ViewModelFactory = std::function<QObject *(const RouteMatch &)>;

// The navigation stack of the program's locations, guarded by one redirect rule. The QML
// navigation stack mirrors it through the signals below; tests read it directly.
class Router : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The router is created at start-up")
    Q_PROPERTY(QString currentLocation READ currentLocation NOTIFY stackChanged)
    Q_PROPERTY(int depth READ depth NOTIFY stackChanged)

public:
    explicit Router(std::function<bool()> isSignedIn, QObject *parent = nullptr);
    ~Router() override;

    // Where a navigation to `location` must go instead, if anywhere.
    static std::optional<QString> redirect(bool signedIn, const QString &location);
    // The first registered route the location's path matches; no pattern when none does.
    RouteMatch match(const QString &location, const QVariant &extra = {}) const;

    // Registers a route: its pattern, the view drawn for it, the view model created with it, and
    // fixed view properties. Patterns are tried in the order they were registered.
    void setView(const QString &pattern, const QUrl &view, ViewModelFactory factory = {},
                 const QVariantMap &properties = {});
    void setNotFoundView(const QUrl &view);

    // Navigates to the sign-in view, or past it when signed in.
    void start();
    Q_INVOKABLE void go(const QString &location, const QVariant &extra = {});
    Q_INVOKABLE void push(const QString &location, const QVariant &extra = {});
    Q_INVOKABLE void back();
    // The entry on top gives way to `location`; the entries below it stay. A replacement turned
    // away to the view already on top leaves the stack as it is.
    Q_INVOKABLE void replaceTop(const QString &location, const QVariant &extra = {});

    QStringList locations() const;
    QString currentLocation() const;
    int depth() const { return static_cast<int>(m_stack.size()); }
    // The view model of the entry at the top, or null.
    QObject *currentViewModel() const;
    QVariant currentExtra() const;

signals:
    // `properties` holds "viewModel", "location" and the route's fixed properties.
    void entryPushed(const QUrl &view, const QVariantMap &properties);
    // The whole stack was replaced by one entry.
    void stackReplaced(const QUrl &view, const QVariantMap &properties);
    void entryPopped();
    // The entry on top was replaced by this one.
    void topReplaced(const QUrl &view, const QVariantMap &properties);
    void stackChanged();

private:
    struct ViewDefinition {
        QString pattern;
        QUrl view;
        ViewModelFactory factory;
        QVariantMap properties;
    };
    struct DeleteLater {
        void operator()(QObject *object) const;
    };
    struct Entry {
        RouteMatch match;
        QUrl view;
        std::unique_ptr<QObject, DeleteLater> viewModel;
        QVariantMap properties;
    };

    Entry makeEntry(const QString &location, const QVariant &extra);
    const ViewDefinition *definitionOf(const QString &pattern) const;
    bool turnedAwayToTop(const QString &location) const;

    std::function<bool()> m_isSignedIn;
    std::vector<ViewDefinition> m_views;
    QUrl m_notFoundView;
    std::vector<Entry> m_stack;
};
