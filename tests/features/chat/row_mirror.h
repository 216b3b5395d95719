/*
 * Replays a list model's row signals onto a separate list that a test can compare with the
 * expected messages. Inserted and changed rows are read through the model's roles, while removals
 * and moves use only the positions in the signal. The mirror starts empty, so it must be attached
 * before the model gets rows. rowOf() builds the expected side of the comparison.
 */
#pragma once

#include "features/chat/message_list_model.h"

#include <QObject>
#include <QStringList>

// What a view attached to the model would show, built only from the row signals: rows are read
// through data() when they are inserted or changed, and moved or dropped with the signals. The
// model's own rows are never copied, so a wrong row operation leaves the mirror wrong.
class RowMirror {
public:
    struct Row {
        QString id;
        QString content;
        QString status;

        friend bool operator==(const Row &, const Row &) = default;
    };

    explicit RowMirror(const MessageListModel &model) : m_model(model) {
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, &m_context,
                         [this](const QModelIndex &, int first, int last) {
                             // Going upwards puts each row at its final index: first 2 and last 4
                             // insert at 2, 3 and 4.
                             for (int row = first; row <= last; ++row)
                                 m_rows.insert(row, read(row));
                         });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, &m_context,
                         [this](const QModelIndex &, int first, int last) {
                             m_rows.remove(first, last - first + 1);
                         });
        QObject::connect(
            &model, &QAbstractItemModel::rowsMoved, &m_context,
            [this](const QModelIndex &, int first, int last, const QModelIndex &, int destination) {
                const QList<Row> moved = m_rows.mid(first, last - first + 1);
                m_rows.remove(first, moved.size());
                // Qt counts the destination before the move, so a move down must subtract the rows
                // just taken out. Moving rows 0 to 1 of a, b, c, d to 4 inserts at 2 and gives c,
                // d, a, b.
                if (destination > first)
                    destination -= int(moved.size());
                for (qsizetype i = 0; i < moved.size(); ++i)
                    m_rows.insert(destination + i, moved[i]);
            });
        QObject::connect(&model, &QAbstractItemModel::dataChanged, &m_context,
                         [this](const QModelIndex &from, const QModelIndex &to) {
                             for (int row = from.row(); row <= to.row(); ++row)
                                 m_rows[row] = read(row);
                         });
        // A reset is only counted; the mirrored rows stay as they were.
        QObject::connect(&model, &QAbstractItemModel::modelReset, &m_context,
                         [this] { m_resets += 1; });
    }

    const QList<Row> &rows() const { return m_rows; }
    int resets() const { return m_resets; }

    QStringList ids() const {
        QStringList ids;
        for (const Row &row : m_rows)
            ids.append(row.id);
        return ids;
    }
    QStringList contents() const {
        QStringList contents;
        for (const Row &row : m_rows)
            contents.append(row.content);
        return contents;
    }

    static Row rowOf(const ChatMessage &message) {
        return Row{message.id, message.content, textForm(message.status)};
    }

private:
    Row read(int row) const {
        const QModelIndex index = m_model.index(row);
        return Row{index.data(MessageListModel::IdRole).toString(),
                   index.data(MessageListModel::ContentRole).toString(),
                   index.data(MessageListModel::StatusRole).toString()};
    }

    // Held by reference, so the model must outlive any read.
    const MessageListModel &m_model;
    // The connections end with this object, so no handler runs on a destroyed mirror.
    QObject m_context;
    QList<Row> m_rows;
    int m_resets = 0;
};
