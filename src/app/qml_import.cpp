/*
 * Makes the linker keep the statically linked QML module's plugin.
 */
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(OlvistaPlugin)
