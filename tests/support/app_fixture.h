#pragma once

#include "app/olvista_app.h"
#include "core/router.h"
#include "core/session/auth_notifier.h"
#include "core/storage/memory_store.h"
#include "core/storage/session_storage.h"
#include "support/await.h"
#include "support/qml_fixture.h"

#include <QQmlApplicationEngine>
#include <QRegularExpression>
#include <memory>

// The whole program over a memory store, talking to the server at `baseUrl`, its window shown
// and active so that keys reach the focused control.
struct AppFixture : QmlItems {
    explicit AppFixture(QUrl baseUrl) : baseUrl(std::move(baseUrl)) {
        // A view's script error or a part of it that cannot be created is only a warning; in a
        // test it is a failure.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("^qrc:/|QQmlComponent")));
    }

    bool start() {
        await(app.start(std::make_shared<SessionStorage>(store),
                        Registry::Overrides{.baseUrl = baseUrl, .localStoreBase = localStoreBase}));
        window = qobject_cast<QQuickWindow *>(app.engine()->rootObjects().value(0));
        if (!window)
            return false;
        stack = window->findChild<QQuickItem *>(QStringLiteral("navigationStack"));
        window->requestActivate();
        return stack && QTest::qWaitForWindowActive(window);
    }

    Router &router() const { return app.registry()->router(); }
    AuthNotifier &auth() const { return app.registry()->auth(); }

    // The view on top of the navigation stack, once its transition has ended.
    QQuickItem *view() const {
        if (!QTest::qWaitFor([this] { return !stack->property("busy").toBool(); }))
            return nullptr;
        return stack->property("currentItem").value<QQuickItem *>();
    }
    // An item of the current view by its object name, searched through the visual tree so
    // that delegates are found too.
    QQuickItem *find(const char *name) const {
        auto *current = view();
        return current ? findIn(current, QLatin1String(name)) : nullptr;
    }
    // The text of the current view's notice while it is shown; empty before the view's first
    // message, which builds it.
    QString notice() const {
        auto *strip = find("notice");
        return strip && strip->property("shown").toBool() ? strip->property("text").toString()
                                                          : QString();
    }
    // An item anywhere in the window by its object name: sheets and dialogs above the view too.
    QQuickItem *findInWindow(const char *name) const {
        return findIn(window->contentItem(), QLatin1String(name));
    }
    // The text field inside a form field.
    QQuickItem *field(const char *name) const {
        auto *formField = find(name);
        return formField ? formField->property("field").value<QQuickItem *>() : nullptr;
    }

    void click(QQuickItem *item) const {
        const auto centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
    }

    // Types into the focused control, one key per character.
    void type(const QString &text) const {
        for (const auto character : text)
            QTest::keyClick(window, character.toLatin1());
    }

    QString focusedName() const {
        auto *focused = window->activeFocusItem();
        return focused ? accessibleName(focused) : QString();
    }

    // The controls of the current view that Tab can reach but that have no accessible name.
    QStringList unnamedControls() const {
        QStringList unnamed;
        visit(view(), [&unnamed](QQuickItem *item) {
            if (item->activeFocusOnTab() && item->isVisible() && accessibleName(item).isEmpty())
                unnamed.append(QString::fromLatin1(item->metaObject()->className()));
        });
        return unnamed;
    }

    std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
    QUrl baseUrl;
    // Where the signed-in user's local store goes; none when empty.
    QString localStoreBase;
    OlvistaApp app;
    QQuickWindow *window = nullptr;
    QQuickItem *stack = nullptr;
};
