#include "dialog_answer.h"

#include <QCoroSignal>

void DialogAnswer::Release::operator()(DialogAnswer *answer) const {
    // The dialog may still be closing, and the flow resumes from this object's own signal.
    answer->deleteLater();
}

DialogAnswer::Handle DialogAnswer::open(QObject &owner) {
    return Handle(new DialogAnswer(owner));
}

DialogAnswer::DialogAnswer(QObject &owner) {
    connect(&owner, &QObject::destroyed, this, &DialogAnswer::dismiss);
}

void DialogAnswer::accept(const QString &text) {
    answer(text);
}

void DialogAnswer::dismiss() {
    answer(std::nullopt);
}

void DialogAnswer::answer(std::optional<QString> text) {
    if (m_answered)
        return;
    m_answered = true;
    m_text = std::move(text);
    emit answered();
}

QCoro::Task<std::optional<QString>> DialogAnswer::wait() {
    // The signal is delivered queued, so a flow never resumes inside the owner's destructor.
    if (!m_answered)
        co_await qCoro(this, &DialogAnswer::answered);
    co_return m_text;
}
