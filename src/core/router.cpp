/*
 * Keeps a stack of entries, each joining a resolved location to its view and view model.
 * Navigation goes through makeEntry(), which applies the sign-in redirect, takes the first
 * matching route and runs its factory; a location without a route gets the not-found view. The
 * stack is changed first and the signals follow, so listeners read the new state. Routes have to
 * be registered before the navigation that needs them.
 */
#include "core/router.h"

#include "core/locations.h"

#include <QQmlEngine>
#include <algorithm>

namespace {
QString pathOf(const QString &location) {
    const auto query = location.indexOf(QLatin1Char('?'));
    return query < 0 ? location : location.left(query);
}

// Matches one route pattern segment by segment; ":name" takes one whole, decoded segment.
std::optional<QHash<QString, QString>> matchPattern(const QString &pattern, const QString &path) {
    // Splitting comes before decoding, so an encoded slash stays inside its segment: "/chat/a%2Fb"
    // against "/chat/:id" gives id "a/b".
    const auto wanted = pattern.split(QLatin1Char('/'));
    const auto given = path.split(QLatin1Char('/'));
    if (wanted.size() != given.size())
        return std::nullopt;
    QHash<QString, QString> params;
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        if (wanted[i].startsWith(QLatin1Char(':'))) {
            // "/chat/" splits into as many segments as "/chat/:id", but its last one is empty and
            // must not pass as an id.
            if (given[i].isEmpty())
                return std::nullopt;
            params.insert(wanted[i].mid(1), QUrl::fromPercentEncoding(given[i].toUtf8()));
        } else if (wanted[i] != given[i]) {
            return std::nullopt;
        }
    }
    return params;
}
} // namespace

// Deletion waits for the event loop, so a view still being torn down does not lose its view model
// in the middle of a signal.
void Router::DeleteLater::operator()(QObject *object) const {
    if (object)
        object->deleteLater();
}

Router::Router(std::function<bool()> isSignedIn, QObject *parent)
    : QObject(parent), m_isSignedIn(std::move(isSignedIn)) {}

Router::~Router() = default;

std::optional<QString> Router::redirect(bool signedIn, const QString &location) {
    // The query is cut off first, so "/login?x=1" still counts as a sign-in path.
    const auto path = pathOf(location);
    const bool signInPath = path == location::login || path == location::code;
    if (signedIn && signInPath)
        return location::chats;
    if (!signedIn && !signInPath)
        return location::login;
    return std::nullopt;
}

RouteMatch Router::match(const QString &location, const QVariant &extra) const {
    RouteMatch result{location, {}, {}, extra};
    const auto path = pathOf(location);
    for (const auto &definition : m_views) {
        if (auto params = matchPattern(definition.pattern, path)) {
            result.pattern = definition.pattern;
            result.params = std::move(*params);
            break;
        }
    }
    return result;
}

void Router::setView(const QString &pattern, const QUrl &view, ViewModelFactory factory,
                     const QVariantMap &properties) {
    // Patterns must be unique because makeEntry() finds the definition again by its pattern.
    Q_ASSERT(!definitionOf(pattern));
    m_views.push_back(ViewDefinition{pattern, view, std::move(factory), properties});
}

// The pointer leads into m_views and holds only until the next setView(), which may move the
// elements.
const Router::ViewDefinition *Router::definitionOf(const QString &pattern) const {
    const auto found = std::find_if(m_views.cbegin(), m_views.cend(), [&](const auto &definition) {
        return definition.pattern == pattern;
    });
    return found == m_views.cend() ? nullptr : &*found;
}

void Router::setNotFoundView(const QUrl &view) {
    m_notFoundView = view;
}

Router::Entry Router::makeEntry(const QString &location, const QVariant &extra) {
    // A redirect target always passes the rule, so one check is enough.
    const auto redirected = redirect(m_isSignedIn(), location);
    Entry entry;
    // A redirect drops the caller's extra, which was meant for the location that was refused.
    entry.match = redirected ? match(*redirected) : match(location, extra);
    const auto *definition =
        entry.match.pattern.isEmpty() ? nullptr : definitionOf(entry.match.pattern);
    if (!definition) {
        entry.view = m_notFoundView;
    } else {
        entry.view = definition->view;
        entry.properties = definition->properties;
        if (definition->factory)
            entry.viewModel.reset(definition->factory(entry.match));
        // The entry owns the view model; without this the QML engine could claim it and
        // garbage-collect it.
        if (entry.viewModel)
            QQmlEngine::setObjectOwnership(entry.viewModel.get(), QQmlEngine::CppOwnership);
    }
    // Inserted after the route's fixed properties, so these two win over fixed ones of the same
    // name. The not-found view gets them too, with a null view model.
    entry.properties.insert(QStringLiteral("location"), entry.match.location);
    entry.properties.insert(QStringLiteral("viewModel"),
                            QVariant::fromValue(entry.viewModel.get()));
    return entry;
}

void Router::start() {
    // When signed in, the redirect rule turns this into the chats location.
    go(location::login);
}

void Router::go(const QString &location, const QVariant &extra) {
    auto entry = makeEntry(location, extra);
    // Copied before the entry moves into the stack, so the signal's arguments stay valid even if a
    // listener navigates again.
    const auto view = entry.view;
    const auto properties = entry.properties;
    // The old views are told to go before their view models are released.
    auto previous = std::exchange(m_stack, {});
    m_stack.push_back(std::move(entry));
    emit stackReplaced(view, properties);
    emit stackChanged();
}

// True when the redirect would lead to the location already on top. Signed out with "/login" on
// top, a push of "/chats" would only stack a second "/login".
bool Router::turnedAwayToTop(const QString &location) const {
    const auto redirected = redirect(m_isSignedIn(), location);
    return redirected && !m_stack.empty() && m_stack.back().match.location == *redirected;
}

void Router::push(const QString &location, const QVariant &extra) {
    // A push turned away to the view already on top leaves the stack as it is.
    if (turnedAwayToTop(location))
        return;
    // A redirect to some other location is still pushed: signed out on "/login/code", pushing
    // "/chats" adds "/login".
    m_stack.push_back(makeEntry(location, extra));
    emit entryPushed(m_stack.back().view, m_stack.back().properties);
    emit stackChanged();
}

void Router::back() {
    // The last entry is never popped, so the stack cannot become empty again once started.
    if (m_stack.size() < 2)
        return;
    // Held until the function returns, so the view model outlives both signals.
    auto popped = std::move(m_stack.back());
    m_stack.pop_back();
    emit entryPopped();
    emit stackChanged();
}

void Router::replaceTop(const QString &location, const QVariant &extra) {
    if (m_stack.empty()) {
        go(location, extra);
        return;
    }
    if (turnedAwayToTop(location))
        return;
    // The old view is told to go before its view model is released.
    auto previous = std::exchange(m_stack.back(), makeEntry(location, extra));
    emit topReplaced(m_stack.back().view, m_stack.back().properties);
    emit stackChanged();
}

// Runs from the bottom of the stack to the top, so the last item equals currentLocation().
QStringList Router::locations() const {
    QStringList result;
    for (const auto &entry : m_stack)
        result.append(entry.match.location);
    return result;
}

QString Router::currentLocation() const {
    return m_stack.empty() ? QString() : m_stack.back().match.location;
}

// The entry keeps ownership; the pointer is good only while that entry is on the stack.
QObject *Router::currentViewModel() const {
    return m_stack.empty() ? nullptr : m_stack.back().viewModel.get();
}

QVariant Router::currentExtra() const {
    return m_stack.empty() ? QVariant() : m_stack.back().match.extra;
}
