/*
 * Checks that the message text setting starts out on, signals a real change once and is read back
 * from the same INI file by a second settings object.
 */
#include "core/notify/notification_settings.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class NotificationSettingsTest : public QObject {
    Q_OBJECT

private slots:
    // On until the user turns it off; the choice outlives the run.
    void showMessageTextIsKeptBetweenRuns() {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Olvista.conf"));
        {
            // The inner scope ends this QSettings, whose destructor writes pending changes, before
            // the file is opened again.
            QSettings store(file, QSettings::IniFormat);
            NotificationSettings settings(&store);
            QVERIFY(settings.showMessageText());
            QSignalSpy changed(&settings, &NotificationSettings::showMessageTextChanged);
            settings.setShowMessageText(false);
            // Setting the same value again emits nothing, so the count stays at 1.
            settings.setShowMessageText(false);
            QCOMPARE(changed.size(), 1);
        }
        QSettings reopened(file, QSettings::IniFormat);
        QVERIFY(!NotificationSettings(&reopened).showMessageText());
    }
};

QTEST_GUILESS_MAIN(NotificationSettingsTest)
#include "test_notification_settings.moc"
