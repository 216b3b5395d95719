// Presses the microphone (VoiceRecorder::start) again and again while two threads keep both
// cores busy, and prints the time from the press to the first sound written in the file (median,
// 95th percentile, maximum) and how many notes hold no sound. A tone plays into the fake
// microphone throughout, so every note should hold it. Run under scripts/session-services.sh:
//   scripts/session-services.sh -- build/dev/bench/voice_start/bench_voice_start [presses]

#include "features/chat/voice_file.h"
#include "features/chat/voice_recorder.h"
#include "support/await.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace {
// Reads the Linux load figures as plain text for the report; where the file cannot be opened the
// benchmark still runs and prints "unknown".
QString loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    return QString::fromLatin1(file.readAll().trimmed());
}

// Waits in a nested event loop, so timers and signals on this thread are still handled, which a
// plain sleep would hold up.
void pause(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Nearest rank.
double percentile(std::vector<double> sorted, double fraction) {
    // Happens when every start failed and no latency was recorded.
    if (sorted.empty())
        return 0;
    // For 50 values the 95th percentile has rank ceil(47.5) = 48, which is index 47. The clamp
    // keeps a fraction of 0 from reaching index -1.
    const auto rank = size_t(std::ceil(fraction * double(sorted.size())));
    return sorted[std::clamp<size_t>(rank, 1, sorted.size()) - 1];
}
} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    if (qEnvironmentVariableIsEmpty("OLVISTA_FAKE_MICROPHONE")) {
        out << "No fake microphone: run under scripts/session-services.sh\n";
        return 1;
    }
    // Text that is not a number converts to 0 and is raised to 1, so there is always at least one
    // press.
    const int presses = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 50;
    constexpr double recordSeconds = 0.5;
    QTemporaryDir folder;
    // The tone has to outlast the whole loop. For 50 presses it is 50 * 1.5 + 30 = 105 seconds,
    // while the fixed pauses take 0.7 seconds per press; the rest is room for starting and
    // stopping.
    const MicrophonePlayback tone(tonePcm(presses * (recordSeconds + 1.0) + 30));
    pause(500);

    out << "load average before: " << loadAverage() << "\n";
    std::atomic<bool> spinning{true};
    std::vector<std::thread> spinners;
    for (int i = 0; i < 2; ++i)
        spinners.emplace_back([&spinning] {
            // volatile forces a real load and store on each turn, so the loop remains actual work.
            // Relaxed order is enough because the flag guards no other data.
            volatile unsigned long long counter = 0;
            while (spinning.load(std::memory_order_relaxed))
                counter = counter + 1;
        });

    std::vector<double> latencies;
    int failedStarts = 0;
    int silentNotes = 0;
    for (int press = 0; press < presses; ++press) {
        const QString path = folder.filePath(QStringLiteral("note-%1.m4a").arg(press));
        VoiceRecorder recorder;
        QElapsedTimer clock;
        clock.start();
        const bool started = await(recorder.start(path));
        // Taken before the branch, so neither the recording pause nor stop() is part of the
        // latency.
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        if (started) {
            latencies.push_back(ms);
            pause(int(recordSeconds * 1000));
            await(recorder.stop());
        } else {
            ++failedStarts;
            await(recorder.stop());
        }
        const VoiceFileInfo info = probeVoiceFile(path);
        // Checked after failed starts as well, so one press can raise both failedStarts and
        // silentNotes.
        if (!info.valid || info.loudSeconds < 0.05)
            ++silentNotes;
        QFile::remove(path);
        pause(200);
    }

    // Has to come before the joins, or the spinners would never finish. Each thread must be
    // joined, as destroying a joinable std::thread ends the program.
    spinning = false;
    for (std::thread &spinner : spinners)
        spinner.join();
    out << "load average after: " << loadAverage() << "\n";

    // Sorts a copy, so the raw list below keeps the order of the presses.
    std::vector<double> sorted = latencies;
    std::sort(sorted.begin(), sorted.end());
    out << "presses: " << presses << ", two busy threads\n";
    out << "press to first sound written (ms): median " << percentile(sorted, 0.5) << ", p95 "
        << percentile(sorted, 0.95) << ", max " << (sorted.empty() ? 0 : sorted.back()) << "\n";
    out << "starts that failed: " << failedStarts << "\n";
    out << "silent notes: " << silentNotes << "\n";
    out << "raw (ms):";
    for (const double value : latencies)
        out << " " << qRound(value);
    out << "\n";
    return 0;
}
