#include "chat_family.h"

#include "chat_controller.h"

ChatFamily::ChatFamily(Factory factory) : m_factory(std::move(factory)) {}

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
