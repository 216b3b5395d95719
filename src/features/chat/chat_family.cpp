#include "features/chat/chat_family.h"

#include "features/chat/chat_controller.h"

ChatFamily::ChatFamily(Factory factory) : m_factory(std::move(factory)) {}

// The services the controllers call go right after the family, while a view waiting for its
// deferred deletion may still hold a controller: disposed now, its waits end without calling in.
ChatFamily::~ChatFamily() {
    for (const auto &entry : std::as_const(m_entries)) {
        if (const auto held = entry.lock())
            held->dispose();
    }
}

std::shared_ptr<ChatController> ChatFamily::get(const QString &chatId) {
    if (auto held = m_entries.value(chatId).lock())
        return held;
    m_entries.removeIf([](const auto &entry) { return entry.value().expired(); });
    // Waits still running in the controller resume after dispose and find it released; the
    // object itself goes once they had their chance.
    std::shared_ptr<ChatController> created(m_factory(chatId), [](ChatController *controller) {
        controller->dispose();
        controller->deleteLater();
    });
    m_entries.insert(chatId, created);
    return created;
}
