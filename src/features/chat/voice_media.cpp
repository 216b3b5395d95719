#include "features/chat/voice_media.h"

#include "core/logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

// The module sits at a fixed place relative to the executable, so only what was installed with
// the program is loaded. It stays loaded for the rest of the run.
const VoiceMedia &voiceMedia() {
    static const VoiceMedia entries = [] {
        QLibrary module(QDir(QCoreApplication::applicationDirPath())
                            .filePath(QStringLiteral(OLVISTA_VOICE_MEDIA_PATH)));
        VoiceMedia loaded{
            .createCapturing =
                reinterpret_cast<CreateVoiceCapturing>(module.resolve(createVoiceCapturingSymbol)),
            .createPlayback =
                reinterpret_cast<CreateVoicePlayback>(module.resolve(createVoicePlaybackSymbol)),
        };
        if (!loaded.createCapturing || !loaded.createPlayback) {
            qCDebug(logMedia) << "the voice media module did not load:" << module.errorString();
            return VoiceMedia{};
        }
        return loaded;
    }();
    return entries;
}
