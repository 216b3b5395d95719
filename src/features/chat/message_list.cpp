/*
 * Stores messages in runs of at most chunkCapacity entries, which copies of a list can share until
 * one of them edits a run. Each run keeps the hashes of its messages' ids at matching positions,
 * so an edit has to change both arrays together. Edits find their run with locate and get a
 * private copy from ownChunk when another list still holds it. No edit leaves an empty run behind,
 * and the iterator and the comparisons at the end rely on that.
 */
#include "features/chat/message_list.h"

#include <QHashFunctions>

namespace {
// The seed is fixed so that a hash stored in a run equals the one computed later for a lookup.
size_t idHash(const QString &id) {
    return qHash(id, size_t(0));
}
} // namespace

MessageList::const_iterator &MessageList::const_iterator::operator++() {
    // Stepping past the last entry gives the run count and offset 0, the same position locate
    // returns for the size of a list that is not empty.
    if (++m_offset == (*m_chunks)[m_chunk]->items.size()) {
        ++m_chunk;
        m_offset = 0;
    }
    return *this;
}

MessageList::MessageList(std::initializer_list<ChatMessagePtr> messages) {
    for (const auto &message : messages)
        append(message);
}

// With runs of 3, 4 and 2 entries, index 4 walks from the front to run 1, offset 1, and index 7
// from the back to run 2, offset 0. An index on a boundary belongs to the start of the later run,
// and index 9, the size, gives run 3, offset 0.
MessageList::Position MessageList::locate(qsizetype index) const {
    Q_ASSERT(index >= 0 && index <= m_size);
    // New messages arrive at the front and older pages at the back: walk from the nearer end.
    if (index * 2 <= m_size) {
        qsizetype chunk = 0;
        while (chunk < m_chunks.size() && index >= m_chunks[chunk]->items.size()) {
            index -= m_chunks[chunk]->items.size();
            ++chunk;
        }
        return {chunk, index};
    }
    qsizetype fromEnd = m_size - index;
    qsizetype chunk = m_chunks.size();
    while (fromEnd > 0) {
        --chunk;
        const qsizetype length = m_chunks[chunk]->items.size();
        if (fromEnd <= length)
            return {chunk, length - fromEnd};
        fromEnd -= length;
    }
    return {chunk, 0};
}

// Every write to an existing run must go through here: a run held elsewhere too is copied first,
// so the other list keeps its entries.
MessageList::Chunk &MessageList::ownChunk(qsizetype chunk) {
    ChunkPtr &slot = m_chunks[chunk];
    if (slot.use_count() > 1)
        slot = std::make_shared<Chunk>(*slot);
    // Every chunk is made as a mutable Chunk; this list is now its only owner.
    return const_cast<Chunk &>(*slot);
}

// The reference points into a run, so it must not be kept across an edit of this list.
const ChatMessagePtr &MessageList::at(qsizetype index) const {
    Q_ASSERT(index >= 0 && index < m_size);
    const auto [chunk, offset] = locate(index);
    return m_chunks[chunk]->items[offset];
}

void MessageList::insert(qsizetype index, ChatMessagePtr message) {
    Q_ASSERT(index >= 0 && index <= m_size);
    // Hashed first, because `message` is moved from below.
    const size_t hash = idHash(message->id);
    if (m_chunks.isEmpty()) {
        m_chunks.append(std::make_shared<Chunk>(Chunk{{std::move(message)}, {hash}}));
        m_size = 1;
        return;
    }
    auto [chunk, offset] = locate(index);
    // At the end of a run, the last run takes it.
    if (chunk == m_chunks.size()) {
        // There is at least one run here, as the empty list was handled above, so stepping back is
        // valid.
        --chunk;
        offset = m_chunks[chunk]->items.size();
    }
    if (m_chunks[chunk]->items.size() >= chunkCapacity) {
        // A full run at either end gets a new neighbour instead of a copy of its own.
        if (offset == 0 && chunk == 0) {
            m_chunks.prepend(std::make_shared<Chunk>(Chunk{{std::move(message)}, {hash}}));
            ++m_size;
            return;
        }
        if (offset == chunkCapacity && chunk == m_chunks.size() - 1) {
            m_chunks.append(std::make_shared<Chunk>(Chunk{{std::move(message)}, {hash}}));
            ++m_size;
            return;
        }
        const Chunk &full = *m_chunks[chunk];
        const qsizetype half = chunkCapacity / 2;
        auto back = std::make_shared<Chunk>(Chunk{full.items.mid(half), full.idHashes.mid(half)});
        auto front =
            std::make_shared<Chunk>(Chunk{full.items.first(half), full.idHashes.first(half)});
        // `full` refers to the run in this slot, so both halves have to be copied before the slot
        // is overwritten.
        m_chunks[chunk] = std::move(front);
        m_chunks.insert(chunk + 1, std::move(back));
        // If the capacity were 8, offset 6 would become offset 2 of the back half, while offset 4
        // stays as the end of the front half.
        if (offset > half) {
            ++chunk;
            offset -= half;
        }
    }
    Chunk &run = ownChunk(chunk);
    run.items.insert(offset, std::move(message));
    run.idHashes.insert(offset, hash);
    ++m_size;
}

void MessageList::replace(qsizetype index, ChatMessagePtr message) {
    Q_ASSERT(index >= 0 && index < m_size);
    const auto [chunk, offset] = locate(index);
    Chunk &run = ownChunk(chunk);
    // The hash is renewed with the message, as the new one may carry another id; indexOf would
    // miss it otherwise.
    run.idHashes[offset] = idHash(message->id);
    run.items[offset] = std::move(message);
}

void MessageList::removeAt(qsizetype index) {
    remove(index, 1);
}

void MessageList::remove(qsizetype index, qsizetype count) {
    Q_ASSERT(index >= 0 && count >= 0 && index + count <= m_size);
    // Later entries slide into `index` after each pass, so it is located afresh. Removing 5
    // entries at index 2 from runs of 3, 4 and 2 takes one from the first run, then drops the
    // second whole, without copying it.
    while (count > 0) {
        const auto [chunk, offset] = locate(index);
        const qsizetype length = m_chunks[chunk]->items.size();
        const qsizetype taken = std::min(count, length - offset);
        if (taken == length) {
            m_chunks.removeAt(chunk);
        } else {
            Chunk &run = ownChunk(chunk);
            run.items.remove(offset, taken);
            run.idHashes.remove(offset, taken);
        }
        m_size -= taken;
        count -= taken;
    }
}

qsizetype MessageList::indexOf(const QString &id) const {
    const size_t hash = idHash(id);
    qsizetype start = 0;
    for (const ChunkPtr &chunk : m_chunks) {
        const auto &hashes = chunk->idHashes;
        for (qsizetype i = 0; i < hashes.size(); ++i) {
            // The hash rules out most entries without touching their messages; the id is still
            // compared because different ids can share a hash. The first match wins.
            if (hashes[i] == hash && chunk->items[i]->id == id)
                return start + i;
        }
        start += hashes.size();
    }
    return -1;
}

qsizetype MessageList::sharedPrefix(const MessageList &other) const {
    qsizetype shared = 0;
    qsizetype mine = 0, theirs = 0;          // chunk indexes
    qsizetype myOffset = 0, theirOffset = 0; // positions inside them
    while (mine < m_chunks.size() && theirs < other.m_chunks.size()) {
        const Chunk &a = *m_chunks[mine];
        const Chunk &b = *other.m_chunks[theirs];
        // A shared run can be skipped whole only when both walks stand at its start.
        if (myOffset == 0 && theirOffset == 0 && &a == &b) {
            shared += a.items.size();
            ++mine;
            ++theirs;
            continue;
        }
        // Compares pointers, not contents, so an equal copy of a message ends the prefix. Entry by
        // entry, the same messages still match when one list holds them as 4 and 4 and the other
        // as 8.
        if (a.items[myOffset] != b.items[theirOffset])
            break;
        ++shared;
        if (++myOffset == a.items.size()) {
            ++mine;
            myOffset = 0;
        }
        if (++theirOffset == b.items.size()) {
            ++theirs;
            theirOffset = 0;
        }
    }
    return shared;
}

// Walks from the back, so a message put in front of 3 others still leaves a suffix of 3. For two
// lists with the same entries this and sharedPrefix both return the full size, so a caller using
// both must keep the ranges from overlapping.
qsizetype MessageList::sharedSuffix(const MessageList &other) const {
    qsizetype shared = 0;
    qsizetype mine = m_chunks.size() - 1, theirs = other.m_chunks.size() - 1;
    // Entries left to compare in the current chunks, counted from their ends.
    qsizetype myLeft = mine >= 0 ? m_chunks[mine]->items.size() : 0;
    qsizetype theirLeft = theirs >= 0 ? other.m_chunks[theirs]->items.size() : 0;
    while (mine >= 0 && theirs >= 0) {
        const Chunk &a = *m_chunks[mine];
        const Chunk &b = *other.m_chunks[theirs];
        const bool whole = myLeft == a.items.size() && theirLeft == b.items.size();
        if (whole && &a == &b) {
            shared += a.items.size();
            myLeft = 0;
            theirLeft = 0;
        } else {
            if (a.items[myLeft - 1] != b.items[theirLeft - 1])
                break;
            ++shared;
            --myLeft;
            --theirLeft;
        }
        // Moves on to the end of the run before; at the first run the index drops to -1, which
        // ends the loop.
        if (myLeft == 0 && --mine >= 0)
            myLeft = m_chunks[mine]->items.size();
        if (theirLeft == 0 && --theirs >= 0)
            theirLeft = other.m_chunks[theirs]->items.size();
    }
    return shared;
}
