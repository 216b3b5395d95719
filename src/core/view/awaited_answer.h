#pragma once

#include <QCoreApplication>
#include <QTimer>
#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

// The answer of a sheet or dialog that a view model's flow waits for:
//
//     const std::optional<QString> choice = co_await m_choice.ask([this] { emit choiceRequested();
//     });
//
// `ask(open)` registers the waiting flow, then calls `open`, which shows the sheet. The view
// hands the answer back with `give(answer)`, or `give(std::nullopt)` when the sheet was dismissed.
// The view answers once its sheet has closed, so that a flow going on to its next sheet never
// takes the closing one's answer; only the first answer to a question counts.
// The flow also gets nothing when a newer question replaces its own, or when the holder goes
// with its view model; it then finds its owner gone and ends. The flow always resumes from the
// event loop, never inside `give` or a destructor, so the view's handler that answered has
// finished first.
template <typename T> class AwaitedAnswer {
public:
    AwaitedAnswer() = default;
    AwaitedAnswer(const AwaitedAnswer &) = delete;
    AwaitedAnswer &operator=(const AwaitedAnswer &) = delete;
    ~AwaitedAnswer() { resume(std::nullopt); }

    bool waiting() const { return m_question != nullptr; }
    // Without a waiting flow the answer is dropped.
    void give(std::optional<T> answer) { resume(std::move(answer)); }

    template <typename Open> auto ask(Open open) {
        return Awaiter<Open>{this, std::make_shared<Question>(), std::move(open)};
    }

private:
    // Shared by the awaiter and its copies (the compiler may copy it into the coroutine's frame),
    // so the answer is found whichever copy resumes.
    struct Question {
        std::coroutine_handle<> handle;
        std::optional<T> answer;
    };

    template <typename Open> struct Awaiter {
        AwaitedAnswer *holder;
        std::shared_ptr<Question> question;
        Open open;

        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) {
            holder->resume(std::nullopt);
            question->handle = handle;
            holder->m_question = question;
            try {
                open();
            } catch (...) {
                // The coroutine goes on with the exception at once; nobody may resume it later.
                holder->m_question.reset();
                throw;
            }
        }
        std::optional<T> await_resume() { return std::move(question->answer); }
    };

    void resume(std::optional<T> answer) {
        const auto question = std::exchange(m_question, nullptr);
        if (!question)
            return;
        question->answer = std::move(answer);
        QTimer::singleShot(0, QCoreApplication::instance(),
                           [handle = question->handle] { handle.resume(); });
    }

    std::shared_ptr<Question> m_question;
};
