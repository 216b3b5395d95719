#pragma once

#include <QCoro/QCoroTask>
#include <QFont>
#include <QList>
#include <QString>

// A view's first layout makes a text engine for every font it draws with: for the conversations
// list about 10 ms of its first frame. A start makes them beforehand, while the views compile on
// the engine's loader thread.
//
// The fonts are the ones the first view and its frame draw with: keep them in step with their
// QML (the start's test compares them with what the views draw). One missing here is made in the
// first frame, as it would be without this.
enum class FirstView { signIn, conversations };
QList<QFont> firstViewFonts(FirstView view);
// Empty without the icon font's family.
QList<QFont> firstViewIconFonts(FirstView view, const QString &iconFamily);

// Makes each font's text engine as a text item's first layout does, one per turn of the event
// loop: the engine's loader thread has some of its work done on this thread while it compiles,
// and is answered between them rather than after all of them. On the interface thread only: the
// engines are kept per thread.
QCoro::Task<void> prepareFonts(QList<QFont> fonts);
