#pragma once

#include "app/olvista_app.h"
#include "core/router.h"
#include "core/session/auth_notifier.h"
#include "core/storage/memory_store.h"
#include "core/storage/session_storage.h"
#include "support/await.h"

#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>
#include <functional>
#include <memory>

// The whole program over a memory store, talking to the server at `baseUrl`, its window shown
// and active so that keys reach the focused control.
struct AppFixture {
    explicit AppFixture(QUrl baseUrl) : baseUrl(std::move(baseUrl)) {
        // A view's script error or a part of it that cannot be created is only a warning; in a
        // test it is a failure.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("^qrc:/|QQmlComponent")));
    }

    bool start() {
        await(app.start(std::make_shared<SessionStorage>(store),
                        Registry::Overrides{.baseUrl = baseUrl}));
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

    static QString accessibleName(QQuickItem *item) {
        return QQmlProperty(item, QStringLiteral("Accessible.name"), qmlContext(item))
            .read()
            .toString();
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

    template <typename F> static void visit(QQuickItem *item, const F &function) {
        function(item);
        for (auto *child : item->childItems())
            visit(child, function);
    }

    // What would keep the window redrawing on its own: spinners shown and running, repeating
    // timers and running animations, among the items and the objects they hold. Each is named
    // by its type and object name.
    static QStringList runningAnimations(QQuickItem *root) {
        QStringList running;
        const auto describe = [](QObject *object) {
            return QString::fromLatin1(object->metaObject()->className()) + QLatin1Char(' ') +
                   object->objectName();
        };
        const std::function<void(QObject *)> visitObject = [&](QObject *object) {
            const bool timer = object->inherits("QQmlTimer") && object->property("repeat").toBool();
            const bool animation = object->inherits("QQuickAbstractAnimation");
            if ((timer || animation) && object->property("running").toBool())
                running.append(describe(object));
            for (auto *child : object->children()) {
                if (!qobject_cast<QQuickItem *>(child))
                    visitObject(child);
            }
        };
        visit(root, [&](QQuickItem *item) {
            if (item->inherits("QQuickBusyIndicator") && item->isVisible() &&
                item->property("running").toBool())
                running.append(describe(item));
            for (auto *child : item->children()) {
                if (!qobject_cast<QQuickItem *>(child))
                    visitObject(child);
            }
        });
        return running;
    }

    static QQuickItem *findIn(QQuickItem *root, const QString &name) {
        QQuickItem *found = nullptr;
        visit(root, [&](QQuickItem *item) {
            if (!found && item->objectName() == name)
                found = item;
        });
        return found;
    }

    std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
    QUrl baseUrl;
    OlvistaApp app;
    QQuickWindow *window = nullptr;
    QQuickItem *stack = nullptr;
};
