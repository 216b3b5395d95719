# Precompiled headers: most of a client file's compile time goes into the toolkit's headers, the
# same in every file. Each client library precompiles them once.
# With ccache, precompiled headers need its sloppiness "pch_defines,time_macros" (scripts/test.sh).
set(OLVISTA_PCH_HEADERS
    <QtCore/QObject>
    <QtCore/QString>
    <QtCore/QList>
    <QtCore/QHash>
    <QtCore/QVariant>
    <QtCore/QPointer>
    <QtCore/QUrl>
    <QtCore/QTimer>
    <QtQml/qqml.h>
    <QCoro/QCoroTask>
    <nlohmann/json.hpp>
)
