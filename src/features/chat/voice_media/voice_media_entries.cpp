// The module's entry points, looked up by name when the program first plays or records a note.
#include "features/chat/voice_media/media_logging.h"
#include "features/chat/voice_media/media_voice_playback.h"
#include "features/chat/voice_media/voice_capture.h"

#include <QMediaDevices>
#include <type_traits>

Q_LOGGING_CATEGORY(logMedia, "olvista.media", QtCriticalMsg)

extern "C" Q_DECL_EXPORT VoiceCapturing *
olvistaCreateVoiceCapturing(const std::optional<QByteArray> &microphoneId) {
    // Stays null when the given id matches no input; there is no falling back to the default
    // microphone.
    QAudioDevice device;
    if (!microphoneId)
        device = QMediaDevices::defaultAudioInput();
    // Without an id the list is empty, so the unset optional is not dereferenced.
    for (const QAudioDevice &input :
         microphoneId ? QMediaDevices::audioInputs() : QList<QAudioDevice>())
        if (input.id() == *microphoneId)
            device = input;
    if (device.isNull()) {
        qCDebug(logMedia) << "no microphone to record from";
        return nullptr;
    }
    return new VoiceCapture(device);
}
// The symbol is looked up by name and cast unchecked, so a signature that differs from the alias
// would only show as a bad call at run time; this makes it a compile error.
static_assert(std::is_same_v<decltype(&olvistaCreateVoiceCapturing), CreateVoiceCapturing>);

extern "C" Q_DECL_EXPORT VoicePlayback *
olvistaCreateVoicePlayback(QObject *parent, std::function<void()> onStopped) {
    return new MediaVoicePlayback(parent, std::move(onStopped));
}
static_assert(std::is_same_v<decltype(&olvistaCreateVoicePlayback), CreateVoicePlayback>);
