#pragma once

#include "features/chat/chat_message.h"

#include <QList>
#include <iterator>
#include <memory>

// The messages of a conversation, newest first, as a persistent list: a copy shares everything
// with the original, and a change to one copy costs one run of at most `chunkCapacity` entries
// plus one pointer per run, whatever the length. Every state of a conversation keeps its own
// list, so this is what keeps a live event cheap in a long history.
class MessageList {
    struct Chunk {
        QList<ChatMessagePtr> items;
        // The ids' hashes side by side, so that a search by id reads no message.
        QList<size_t> idHashes;
    };
    using ChunkPtr = std::shared_ptr<const Chunk>;

public:
    static constexpr qsizetype chunkCapacity = 64;

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = ChatMessagePtr;
        using difference_type = qsizetype;
        using pointer = const ChatMessagePtr *;
        using reference = const ChatMessagePtr &;

        const_iterator() = default;
        reference operator*() const { return (*m_chunks)[m_chunk]->items[m_offset]; }
        pointer operator->() const { return &**this; }
        const_iterator &operator++();
        const_iterator operator++(int) {
            auto before = *this;
            ++*this;
            return before;
        }
        bool operator==(const const_iterator &other) const {
            return m_chunk == other.m_chunk && m_offset == other.m_offset;
        }

    private:
        friend class MessageList;
        const_iterator(const QList<ChunkPtr> *chunks, qsizetype chunk)
            : m_chunks(chunks), m_chunk(chunk) {}

        const QList<ChunkPtr> *m_chunks = nullptr;
        qsizetype m_chunk = 0;
        qsizetype m_offset = 0;
    };

    MessageList() = default;
    MessageList(std::initializer_list<ChatMessagePtr> messages);

    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    const ChatMessagePtr &at(qsizetype index) const;
    const ChatMessagePtr &operator[](qsizetype index) const { return at(index); }
    const ChatMessagePtr &first() const { return at(0); }
    const ChatMessagePtr &last() const { return at(m_size - 1); }

    const_iterator begin() const { return {&m_chunks, 0}; }
    const_iterator end() const { return {&m_chunks, m_chunks.size()}; }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    void append(ChatMessagePtr message) { insert(m_size, std::move(message)); }
    void append(const MessageList &older) {
        for (const auto &message : older)
            append(message);
    }
    void prepend(ChatMessagePtr message) { insert(0, std::move(message)); }
    void insert(qsizetype index, ChatMessagePtr message);
    void replace(qsizetype index, ChatMessagePtr message);
    void removeAt(qsizetype index);
    void remove(qsizetype index, qsizetype count);

    // The position of the message with this id, or -1.
    qsizetype indexOf(const QString &id) const;

    // How many leading (trailing) entries hold the very same message objects as `other`'s.
    // Runs that both lists still share are skipped whole.
    qsizetype sharedPrefix(const MessageList &other) const;
    qsizetype sharedSuffix(const MessageList &other) const;

private:
    struct Position {
        qsizetype chunk;
        qsizetype offset;
    };
    Position locate(qsizetype index) const;
    // The run at `chunk`, this list's own from now on: copied first if another list shares it.
    Chunk &ownChunk(qsizetype chunk);

    QList<ChunkPtr> m_chunks;
    qsizetype m_size = 0;
};
