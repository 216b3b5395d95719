/*
 * Builds the application's identity from one compile-time id: appId() supplies both the icon's
 * file names and the desktop entry name, so the icon resources must be named after that id.
 */
#include "app/app_identity.h"

#include <QGuiApplication>

QString appId() {
    return QStringLiteral(OLVISTA_APP_ID);
}

QIcon appIcon() {
    QIcon icon;
    // The size fills both %1 places and the id fills %2, so 16 looks in the 16x16 folder.
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(appId()),
                     QSize(size, size));
    return icon;
}

void applyAppIdentity() {
    QGuiApplication::setOrganizationName(QStringLiteral("Olvista"));
    QGuiApplication::setOrganizationDomain(QStringLiteral("olvista.app"));
    QGuiApplication::setApplicationName(QStringLiteral("Olvista"));
    QGuiApplication::setDesktopFileName(appId());
}
