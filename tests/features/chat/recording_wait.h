#pragma once

#include "chat_fixture.h"
#include "features/chat/chat_view_model.h"
#include "features/chat/voice_recorder.h"

// The longest a recording's start can take, every attempt hearing nothing, and some room.
inline constexpr int kRecordingStartWaitMs =
    VoiceNoteRecording::startAttempts * int(VoiceRecorder::firstSoundLimit.count()) + kWaitMs;
