#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QString>

// A voice module sits at a fixed path relative to the executable, so only what was installed with
// the program is loaded; it stays loaded for the rest of the run. Shared by the program and the
// media module, which loads the codec module.
struct VoiceModule {
    QLibrary library;

    explicit VoiceModule(const QString &pathFromExecutable)
        : library(QDir(QCoreApplication::applicationDirPath()).filePath(pathFromExecutable)) {}

    // The entry point `symbol`, as `Entry`; null when the module or the symbol cannot be loaded
    // (`library.errorString()` says why).
    template <typename Entry> Entry entry(const char *symbol) {
        return reinterpret_cast<Entry>(library.resolve(symbol));
    }
};
