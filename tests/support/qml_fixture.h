#pragma once

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QVariantMap>
#include <functional>
#include <memory>

// Finding the items of a QML scene and reading what they show.
struct QmlItems {
    template <typename F> static void visit(QQuickItem *item, const F &function) {
        function(item);
        for (auto *child : item->childItems())
            visit(child, function);
    }

    // The first item under `root` with this object name, searched through the visual tree so
    // that delegates and popups' contents are found too.
    static QQuickItem *findIn(QQuickItem *root, const QString &name) {
        QQuickItem *found = nullptr;
        visit(root, [&](QQuickItem *item) {
            if (!found && item->objectName() == name)
                found = item;
        });
        return found;
    }

    static QString accessibleName(QQuickItem *item) {
        return QQmlProperty(item, QStringLiteral("Accessible.name"), qmlContext(item))
            .read()
            .toString();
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
};

// QML written in a test, made over an engine that imports the client's module: one of its own,
// or the program's. A window it makes is waited for until it is on screen.
//
//     QmlScene scene;
//     QVERIFY2(scene.load("import Olvista\nAppIcon { objectName: \"icon\" }"),
//     qPrintable(scene.errors())); auto *icon = scene.find("icon");
class QmlScene : public QmlItems {
public:
    QmlScene() : m_ownEngine(std::make_unique<QQmlEngine>()), m_engine(m_ownEngine.get()) {
        m_engine->addImportPath(QStringLiteral("qrc:/"));
    }
    explicit QmlScene(QQmlEngine &engine) : m_engine(&engine) {}

    // Makes the root object with these initial properties; false, with the reasons in
    // `errors()`, when it cannot be made or its window is not shown.
    bool load(const QByteArray &qml, const QVariantMap &properties = {}) {
        QQmlComponent component(m_engine);
        component.setData(qml, QUrl());
        if (component.isLoading() &&
            !QTest::qWaitFor([&component] { return !component.isLoading(); })) {
            m_errors = QStringLiteral("the component is still loading");
            return false;
        }
        m_root.reset(component.createWithInitialProperties(properties));
        if (!m_root) {
            m_errors = component.errorString();
            return false;
        }
        if (window() && !QTest::qWaitForWindowExposed(window())) {
            m_errors = QStringLiteral("the window was not shown");
            return false;
        }
        return true;
    }

    QString errors() const { return m_errors; }
    QObject *root() const { return m_root.get(); }
    // The root as a window, or null when it is none.
    QQuickWindow *window() const { return qobject_cast<QQuickWindow *>(m_root.get()); }

    // An object of the scene by its object name.
    template <typename T = QObject> T *find(const char *name) const {
        return m_root ? m_root->findChild<T *>(QLatin1String(name)) : nullptr;
    }

private:
    std::unique_ptr<QQmlEngine> m_ownEngine;
    QQmlEngine *m_engine;
    // Made last, so it goes before an engine of the scene's own.
    std::unique_ptr<QObject> m_root;
    QString m_errors;
};
