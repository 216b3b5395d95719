#include "src/server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <cstdio>
#include <exception>
#include <limits>

using olvista::server::Config;
using olvista::server::PaymentMode;

namespace {

// Never returns, so code after a failed check can rely on the value being valid.
[[noreturn]] void usageError(const QString &message) {
    std::fprintf(stderr, "olvista-server: %s\n", qPrintable(message));
    std::exit(2);
}

// The application name must be set before this runs, because the default data folder is derived
// from it.
Config parseArguments(const QCoreApplication &app) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Olvista reference server"));
    parser.addHelpOption();
    // db and outbox have no default here; theirs depend on the data folder and are filled in
    // further down.
    parser.addOptions({
        {QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (0 picks a free one)."),
         QStringLiteral("N"), QStringLiteral("8765")},
        {QStringLiteral("db"), QStringLiteral("SQLite database file, or :memory:."),
         QStringLiteral("PATH")},
        {QStringLiteral("outbox"), QStringLiteral("Folder the development mailer writes to."),
         QStringLiteral("DIR")},
        {QStringLiteral("owner-email"), QStringLiteral("E-mail of the owner account."),
         QStringLiteral("EMAIL"), QStringLiteral("owner@olvista.local")},
        {QStringLiteral("access-ttl"), QStringLiteral("Access token lifetime in seconds."),
         QStringLiteral("SECONDS"), QStringLiteral("900")},
        {QStringLiteral("payments"), QStringLiteral("instant, or link to a payment page."),
         QStringLiteral("MODE"), QStringLiteral("instant")},
        {QStringLiteral("upload-limit"), QStringLiteral("Largest media upload in bytes."),
         QStringLiteral("BYTES"), QStringLiteral("10485760")},
        {QStringLiteral("code-lifetime"), QStringLiteral("How long a sign-in code is valid."),
         QStringLiteral("SECONDS"), QStringLiteral("600")},
        {QStringLiteral("limit-window"),
         QStringLiteral("The window over which sign-in attempts are counted."),
         QStringLiteral("SECONDS"), QStringLiteral("3600")},
        {QStringLiteral("code-interval"),
         QStringLiteral("Least time between two codes for one address (0: none)."),
         QStringLiteral("SECONDS"), QStringLiteral("30")},
        {QStringLiteral("codes-per-window"),
         QStringLiteral("Codes sent to one address per window (0: no limit)."), QStringLiteral("N"),
         QStringLiteral("10")},
        {QStringLiteral("wrong-codes-per-window"),
         QStringLiteral("Wrong codes for one address per window (0: no limit)."),
         QStringLiteral("N"), QStringLiteral("10")},
        {QStringLiteral("client-attempts-per-window"),
         QStringLiteral("Code requests and wrong codes from one client address per window "
                        "(0: no limit)."),
         QStringLiteral("N"), QStringLiteral("100")},
    });
    // Handles --help and unknown options itself by printing a text and ending the process, so the
    // code below sees only known options.
    parser.process(app);

    Config config;
    bool ok = false;
    const uint port = parser.value(QStringLiteral("port")).toUInt(&ok);
    // The range is checked before narrowing to 16 bits; 70000 would otherwise wrap round to port
    // 4464. Text that is not an unsigned number clears ok.
    if (!ok || port > 65535)
        usageError(QStringLiteral("--port must be 0 to 65535"));
    config.port = quint16(port);
    config.accessTtlSeconds = parser.value(QStringLiteral("access-ttl")).toInt(&ok);
    if (!ok || config.accessTtlSeconds < 1)
        usageError(QStringLiteral("--access-ttl must be a positive number of seconds"));
    config.uploadLimit = parser.value(QStringLiteral("upload-limit")).toLongLong(&ok);
    if (!ok || config.uploadLimit < 1)
        usageError(QStringLiteral("--upload-limit must be a positive number of bytes"));
    // Reads a whole number from least up to the largest int. That upper bound is what makes the
    // int() casts below lossless. Durations that must not vanish pass 1 as least, while settings
    // where 0 switches the limit off pass 0.
    const auto count = [&parser](const char *name, qint64 least) {
        bool read = false;
        const qint64 value = parser.value(QLatin1String(name)).toLongLong(&read);
        if (!read || value < least || value > std::numeric_limits<int>::max())
            usageError(QStringLiteral("--%1 must be a whole number from %2")
                           .arg(QLatin1String(name))
                           .arg(least));
        return value;
    };
    config.codeLifetimeSeconds = count("code-lifetime", 1);
    auto &limits = config.signInLimits;
    limits.windowSeconds = count("limit-window", 1);
    limits.codeIntervalSeconds = count("code-interval", 0);
    limits.codesPerWindow = int(count("codes-per-window", 0));
    limits.wrongCodesPerWindow = int(count("wrong-codes-per-window", 0));
    limits.clientAttemptsPerWindow = int(count("client-attempts-per-window", 0));
    const QString payments = parser.value(QStringLiteral("payments"));
    if (payments != QLatin1String("instant") && payments != QLatin1String("link"))
        usageError(QStringLiteral("--payments must be instant or link"));
    // Only the two accepted words get this far, so whatever is not link is instant.
    config.payments = payments == QLatin1String("link") ? PaymentMode::Link : PaymentMode::Instant;
    config.ownerEmail = parser.value(QStringLiteral("owner-email"));

    const QString dataDir = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    // An explicit path is used as given, relative to the working directory if it is not absolute;
    // the data folder serves only when the option is absent.
    config.dbPath = parser.isSet(QStringLiteral("db"))
                        ? parser.value(QStringLiteral("db"))
                        : QDir(dataDir).filePath(QStringLiteral("olvista.sqlite"));
    config.outboxDir = parser.isSet(QStringLiteral("outbox"))
                           ? parser.value(QStringLiteral("outbox"))
                           : QDir(dataDir).filePath(QStringLiteral("outbox"));
    // SQLite creates a missing database file but not its folder, so the parent folders are made
    // first. The in-memory database has no path to prepare.
    if (config.dbPath != QLatin1String(":memory:"))
        QDir().mkpath(QFileInfo(config.dbPath).absolutePath());
    return config;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("olvista-server"));
    const Config config = parseArguments(app);
    // Setting up the server and opening the port happen inside the try, so a std::exception from
    // either becomes one line on stderr and status 1.
    try {
        olvista::server::Server server(config);
        // With --port 0 the system picks the port, and config.port stays 0. The returned number is
        // the one to announce.
        const quint16 port = server.listen();
        if (port == 0) {
            std::fprintf(stderr, "olvista-server: cannot listen on 127.0.0.1:%u\n",
                         unsigned(config.port));
            return 1;
        }
        // These details go to stderr, which leaves the listening line as the only thing main()
        // prints to stdout.
        std::fprintf(stderr, "database: %s\nmail outbox: %s\n", qPrintable(config.dbPath),
                     qPrintable(QDir(config.outboxDir).absolutePath()));
        std::printf("listening on http://127.0.0.1:%u\n", unsigned(port));
        // Output to a pipe is buffered and exec() blocks, so without the flush a program that
        // started the server could wait in vain for the port.
        std::fflush(stdout);
        return app.exec();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "olvista-server: %s\n", error.what());
        return 1;
    }
}
