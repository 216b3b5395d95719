#include "app/app_identity.h"

#include <QGuiApplication>
#include <QTest>

class AppIdentityTest : public QObject {
    Q_OBJECT

private slots:
    void namesTheDesktopEntryAndEmbedsTheIcon() {
        applyAppIdentity();
        QCOMPARE(QGuiApplication::desktopFileName(), appId());
        QCOMPARE(appId().split('.').size(), 3);
        // The icon is embedded: a missing resource would leave the window without one.
        const auto sizes = appIcon().availableSizes();
        for (const int size : {16, 24, 32, 48, 64, 128, 256})
            QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
    }
};

QTEST_MAIN(AppIdentityTest)
#include "test_app_identity.moc"
