/*
 * Resolves the voice media module's two entry points at the first call and keeps the result,
 * success or not, for the rest of the run.
 */
#include "features/chat/voice_media.h"

#include "core/logging.h"
#include "features/chat/voice_module.h"

const VoiceMedia &voiceMedia() {
    static const VoiceMedia entries = [] {
        VoiceModule module(QStringLiteral(OLVISTA_VOICE_MEDIA_PATH));
        VoiceMedia loaded{
            .createCapturing = module.entry<CreateVoiceCapturing>(createVoiceCapturingSymbol),
            .createPlayback = module.entry<CreateVoicePlayback>(createVoicePlaybackSymbol),
        };
        // One missing entry nulls both, so callers never get half a module.
        if (!loaded.createCapturing || !loaded.createPlayback) {
            qCDebug(logMedia) << "the voice media module did not load:"
                              << module.library.errorString();
            return VoiceMedia{};
        }
        return loaded;
    }();
    return entries;
}
