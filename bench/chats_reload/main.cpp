/*
 * Times the reload of a chats list: an answer of 100, 1000 or 5000 chats is turned into rows and
 * applied to a ChatsListModel that already holds the earlier list. Four kinds of reload are tried
 * at each size, built by chatsAnswer and timed by measure, and the best of five rounds is printed.
 */
#include "features/chats/chat_row.h"
#include "features/chats/chats_list_model.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <functional>

namespace {

// `order` maps a list position to a chat number. The default of -1 for `changed` matches no
// ordinary chat, but it does match the new chat, which is numbered -1 and so carries the news.
Json chatsAnswer(int count, const std::function<int(int)> &order, int changed = -1) {
    auto list = Json::array();
    for (int i = 0; i < count; ++i) {
        const int chat = order(i);
        list.push_back(Json{{"id", "chat-" + std::to_string(chat)},
                            {"type", chat % 3 == 0 ? "group" : "direct"},
                            {"participant_name", "Person " + std::to_string(chat)},
                            {"last_message", chat == changed ? "news" : "see you tomorrow"},
                            {"my_role", "owner"}});
    }
    return list;
}

// Microseconds per reload, the best of `rounds` runs, starting each from `before`.
double measure(const Json &before, const Json &after, int rounds) {
    double best = 1e18;
    const auto start = chatRowsFrom(before);
    for (int round = 0; round < rounds; ++round) {
        // Each round needs a fresh model, as the timed apply changes it. The timed span also
        // includes turning the JSON into rows.
        ChatsListModel model;
        model.apply(start);
        QElapsedTimer clock;
        clock.start();
        model.apply(chatRowsFrom(after));
        best = std::min(best, double(clock.nsecsElapsed()) / 1000.0);
    }
    return best;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    std::printf("%-8s %-28s %12s\n", "chats", "reload", "us (best)");
    for (const int count : {100, 1000, 5000}) {
        const auto identity = [](int i) { return i; };
        const Json base = chatsAnswer(count, identity);
        const int last = count - 1;
        const struct {
            const char *name;
            Json after;
        } cases[] = {
            {"unchanged", base},
            {"last chat lifted to top",
             chatsAnswer(
                 count, [last](int i) { return i == 0 ? last : i - 1; }, last)},
            {"new chat on top", chatsAnswer(count + 1, [](int i) { return i == 0 ? -1 : i - 1; })},
            {"order reversed", chatsAnswer(count, [last](int i) { return last - i; })},
        };
        for (const auto &reload : cases)
            std::printf("%-8d %-28s %12.0f\n", count, reload.name, measure(base, reload.after, 5));
    }
    return 0;
}
