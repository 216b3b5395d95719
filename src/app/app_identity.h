#pragma once

#include <QIcon>
#include <QString>

// The reverse-DNS application id: the name of the desktop entry, the AppStream component and
// the icon, and the key of the single-instance lock.
QString appId();

// The icon drawn for the application, in every size the window system may ask for.
QIcon appIcon();

// Names the running application after its id (organisation, application, desktop entry). Call
// once the QGuiApplication exists.
void applyAppIdentity();
