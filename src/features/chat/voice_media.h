#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class QObject;

// Sound in and out for voice notes, implemented by the voice media module. The module and the
// audio libraries it links are loaded when a note is first played or recorded, not with the
// program: loaded at start, they made every start slower. Nothing here names an audio type, so
// the program itself does not link them.

// One recording from a microphone into a file. It is moved to a thread of its own, where `begin`
// and `end` are called.
class VoiceCapturing {
public:
    struct Events {
        // The first sound is in the file.
        std::function<void()> soundWritten;
        // The capture could not begin or broke off; the file holds what was written before.
        std::function<void()> failed;
        // The file is complete and the microphone released.
        std::function<void()> ended;
    };

    virtual ~VoiceCapturing() = default;

    // The capture as an object: the one to move to its thread and to delete.
    virtual QObject *object() = 0;
    // Calls `events` on `receiver`'s thread; none after `receiver` is gone.
    virtual void report(QObject *receiver, Events events) = 0;
    // Opens the file and the microphone.
    virtual void begin(const QString &path) = 0;
    // Completes the file, releases the microphone, reports `ended` and quits the capture's thread.
    virtual void end() = 0;
};

// The player of one voice note. Owned by the parent it was made with.
class VoicePlayback {
public:
    virtual ~VoicePlayback() = default;

    // Plays `source`: on from where it was paused, or from the start when it is another source or
    // the last play failed. False when it cannot play.
    virtual bool play(const QUrl &source) = 0;
    // True when it still plays after being asked to pause.
    virtual bool pause() = 0;
    virtual void stop() = 0;
};

// The module's entry points.
// A capture from the microphone with this id, or from the system's default one; none when there
// is no such microphone. Owned by the caller.
using CreateVoiceCapturing = VoiceCapturing *(*)(const std::optional<QByteArray> &microphoneId);
inline constexpr char createVoiceCapturingSymbol[] = "olvistaCreateVoiceCapturing";
// A player owned by `parent`; `onStopped` is called whenever it stops: at the end of the note, on
// `stop`, or on an error.
using CreateVoicePlayback = VoicePlayback *(*)(QObject *parent, std::function<void()> onStopped);
inline constexpr char createVoicePlaybackSymbol[] = "olvistaCreateVoicePlayback";

// The entry points of the module, loaded at the first call; null entries when it cannot be.
struct VoiceMedia {
    CreateVoiceCapturing createCapturing = nullptr;
    CreateVoicePlayback createPlayback = nullptr;
};
const VoiceMedia &voiceMedia();
