#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// What a view that loads its content shows in its place: the progress indicator, the failure with
// a way to try again, the text of an empty result, or the content itself.
namespace LoadStates {
Q_NAMESPACE
QML_NAMED_ELEMENT(LoadState)

enum class LoadState { Loading, Failed, Empty, Ready };
Q_ENUM_NS(LoadState)
} // namespace LoadStates

using LoadStates::LoadState;
