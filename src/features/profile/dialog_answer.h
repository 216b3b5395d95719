#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

// What a view model's flow waits for while one of its dialogs is open: a text when the dialog
// is confirmed, nothing when it is dismissed. The dialog only collects the answer; the flow owns
// this object. When the view model goes first, the flow hears nothing, after the view model is
// gone, and so stops at its next check.
class DialogAnswer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Handed to a dialog by its view model")

    struct Release {
        void operator()(DialogAnswer *answer) const;
    };

public:
    using Handle = std::unique_ptr<DialogAnswer, Release>;

    // The answer for one dialog of `owner`, owned by the flow that waits for it.
    static Handle open(QObject &owner);

    // Only the first answer counts.
    Q_INVOKABLE void accept(const QString &text = {});
    Q_INVOKABLE void dismiss();

    QCoro::Task<std::optional<QString>> wait();

signals:
    void answered();

private:
    explicit DialogAnswer(QObject &owner);
    void answer(std::optional<QString> text);

    bool m_answered = false;
    std::optional<QString> m_text;
};
