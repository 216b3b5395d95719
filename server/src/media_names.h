#pragma once

#include <QByteArray>
#include <QString>

namespace olvista::server {

// Stored media are named by the server: 32 random hex digits and an extension from a fixed
// table. Only names of that shape are ever looked up.
QString newMediaName(const QByteArray &clientFileName);
bool isMediaName(const QString &name);
QString mediaPath(const QString &name);
// The name in a "/media/<name>" path, or "" when the path is anything else.
QString mediaNameFromPath(const QString &path);
QByteArray contentTypeOf(const QString &name);

} // namespace olvista::server
