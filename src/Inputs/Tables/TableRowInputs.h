#pragma once

// The inputs of one table row, as the row lists them.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

namespace Kv {

class CommandInputBase;

/// The inputs of one table row, in order; it does not own them. A row of one input, the usual
/// line of a long table, holds it in place and asks the heap for nothing. A further input, a null
/// one, or a caller that asks for the list as a vector moves the list into a vector, which holds it
/// from then on: a reference to that vector follows every later change for the row's whole life.
class TableRowInputs {
public:
    TableRowInputs() = default;
    /// Copies the list, not the inputs.
    TableRowInputs(const TableRowInputs& other)
        : m_single(other.m_single)
        , m_many(other.m_many ? std::make_unique<std::vector<CommandInputBase*>>(*other.m_many) : nullptr)
    {
    }
    TableRowInputs& operator=(const TableRowInputs&) = delete;

    bool empty() const { return m_many ? m_many->empty() : !m_single; }
    /// The first input; null for an empty list.
    CommandInputBase* front() const { return m_many ? (m_many->empty() ? nullptr : m_many->front()) : m_single; }
    /// False for a null input.
    bool contains(const CommandInputBase* input) const
    {
        if (!input)
            return false;
        return m_many ? std::find(m_many->begin(), m_many->end(), input) != m_many->end() : m_single == input;
    }
    void push_back(CommandInputBase* input)
    {
        if (!m_many && !m_single && input)
            m_single = input;
        else
            vector().push_back(input);
    }
    void clear()
    {
        m_single = nullptr;
        if (m_many)
            m_many->clear();
    }
    /// The list as a vector, which holds it from now on.
    std::vector<CommandInputBase*>& vector() const
    {
        if (!m_many) {
            m_many = std::make_unique<std::vector<CommandInputBase*>>();
            if (m_single)
                m_many->push_back(m_single);
            m_single = nullptr;
        }
        return *m_many;
    }

private:
    // Only while there is no vector: the one input, or null for none.
    mutable CommandInputBase* m_single = nullptr;
    mutable std::unique_ptr<std::vector<CommandInputBase*>> m_many;
};

} // namespace Kv
