#pragma once

#include <QAbstractItemModel>
#include <QList>
#include <QObject>
#include <functional>
#include <utility>

// What a view attached to a list model would show, built only from the row signals: rows are
// read through `read` when they are inserted or changed, and moved or dropped with the signals.
// The model's own rows are never copied, so a wrong row operation leaves the mirror wrong.
template <typename Row> class RowMirror {
public:
    using Reader = std::function<Row(const QModelIndex &)>;

    RowMirror(const QAbstractItemModel &model, Reader read)
        : m_model(model), m_read(std::move(read)) {
        for (int row = 0; row < model.rowCount(); ++row)
            m_rows.append(readRow(row));
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, &m_context,
                         [this](const QModelIndex &, int first, int last) {
                             for (int row = first; row <= last; ++row)
                                 m_rows.insert(row, readRow(row));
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
                if (destination > first)
                    destination -= int(moved.size());
                for (qsizetype i = 0; i < moved.size(); ++i)
                    m_rows.insert(destination + i, moved[i]);
            });
        QObject::connect(&model, &QAbstractItemModel::dataChanged, &m_context,
                         [this](const QModelIndex &from, const QModelIndex &to) {
                             for (int row = from.row(); row <= to.row(); ++row)
                                 m_rows[row] = readRow(row);
                         });
        QObject::connect(&model, &QAbstractItemModel::modelReset, &m_context,
                         [this] { m_resets += 1; });
    }

    const QList<Row> &rows() const { return m_rows; }
    int resets() const { return m_resets; }

private:
    Row readRow(int row) const { return m_read(m_model.index(row, 0)); }

    const QAbstractItemModel &m_model;
    Reader m_read;
    QObject m_context;
    QList<Row> m_rows;
    int m_resets = 0;
};
