#pragma once
// The records of a dataset in presentation order, kept in blocks so that
// inserting or removing one record in the middle of 100,000 stays cheap
// (a plain vector moves half of them each time), while reaching a record by
// its row stays a binary search over the blocks.
#include <QVariant>

#include <algorithm>
#include <vector>

class RecordList {
public:
    using Record = std::vector<QVariant>;

    int size() const { return m_size; }
    bool empty() const { return m_size == 0; }

    Record &operator[](int row)
    {
        const auto [b, off] = find(row);
        return m_blocks[size_t(b)][size_t(off)];
    }
    const Record &operator[](int row) const
    {
        const auto [b, off] = find(row);
        return m_blocks[size_t(b)][size_t(off)];
    }

    // Inserts before `row` (row == size() appends).
    void insert(int row, Record r)
    {
        int b = 0, off = 0;
        if (m_blocks.empty()) {
            m_blocks.emplace_back();
            m_blocks.back().reserve(kBlock);
        } else if (row >= m_size) {
            b = int(m_blocks.size()) - 1;
            off = int(m_blocks.back().size());
        } else {
            std::tie(b, off) = find(row);
        }
        auto &blk = m_blocks[size_t(b)];
        blk.insert(blk.begin() + off, std::move(r));
        ++m_size;
        if (int(blk.size()) >= 2 * kBlock) {
            std::vector<Record> tail(std::make_move_iterator(blk.begin() + kBlock),
                                     std::make_move_iterator(blk.end()));
            blk.erase(blk.begin() + kBlock, blk.end());
            m_blocks.insert(m_blocks.begin() + b + 1, std::move(tail));
        }
        restart(b);
    }

    void erase(int row)
    {
        const auto [b, off] = find(row);
        auto &blk = m_blocks[size_t(b)];
        blk.erase(blk.begin() + off);
        --m_size;
        if (blk.empty())
            m_blocks.erase(m_blocks.begin() + b);
        restart(std::max(0, b - 1));
    }

    void clear()
    {
        m_blocks.clear();
        m_starts.clear();
        m_size = 0;
    }

    // Replaces everything with `rows`, in their order.
    void assign(std::vector<Record> rows)
    {
        clear();
        m_size = int(rows.size());
        for (size_t i = 0; i < rows.size(); i += kBlock) {
            const size_t end = std::min(rows.size(), i + kBlock);
            m_blocks.emplace_back(std::make_move_iterator(rows.begin() + long(i)),
                                  std::make_move_iterator(rows.begin() + long(end)));
        }
        restart(0);
    }

    // Moves every record out, in order, leaving the list empty.
    std::vector<Record> takeAll()
    {
        std::vector<Record> out;
        out.reserve(size_t(m_size));
        for (auto &blk : m_blocks)
            for (auto &r : blk)
                out.push_back(std::move(r));
        clear();
        return out;
    }

    template <class F>
    void forEach(F &&f) const
    {
        for (const auto &blk : m_blocks)
            for (const auto &r : blk)
                f(r);
    }

    // Visits records in order while f returns true.
    template <class F>
    void forEachWhile(F &&f) const
    {
        for (const auto &blk : m_blocks)
            for (const auto &r : blk)
                if (!f(r))
                    return;
    }

private:
    static constexpr int kBlock = 512;

    std::pair<int, int> find(int row) const
    {
        const auto it = std::upper_bound(m_starts.begin(), m_starts.end(), row);
        const int b = int(it - m_starts.begin()) - 1;
        return {b, row - m_starts[size_t(b)]};
    }

    void restart(int from)
    {
        m_starts.resize(m_blocks.size());
        for (size_t i = size_t(from); i < m_blocks.size(); ++i)
            m_starts[i] = i == 0 ? 0 : m_starts[i - 1] + int(m_blocks[i - 1].size());
    }

    std::vector<std::vector<Record>> m_blocks;
    std::vector<int> m_starts;   // first row of each block
    int m_size = 0;
};
