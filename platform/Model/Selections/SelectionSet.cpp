#include "Model/Selections/SelectionSet.h"

namespace Kr {

void ISelectionSetHandler::onSelectionSetChangeBegin(SelectionSet*, const Object*) {}
void ISelectionSetHandler::onSelectionSetChangeEnd(SelectionSet*, const Object*) {}
void ISelectionSetHandler::onPreAddSelection(SelectionSet*, const StrongRef<Selection>&) {}
void ISelectionSetHandler::onPostAddSelection(SelectionSet*, const StrongRef<Selection>&) {}
void ISelectionSetHandler::onPreRemoveSelection(SelectionSet*, const StrongRef<Selection>&) {}
void ISelectionSetHandler::onPostRemoveSelection(SelectionSet*, const StrongRef<Selection>&) {}
bool ISelectionSetHandler::onMayRemoveSelection(SelectionSet*, const StrongRef<Selection>&)
{
    return true;
}
ISelectionSetHandler::~ISelectionSetHandler() = default;

std::size_t SelectionSet::KeyHash::operator()(const PassiveRef<RefCounted>& key) const noexcept
{
    return std::hash<const void*>{}(key.identity());
}

SelectionSet::SelectionSet(ISelectionSetHandler* handler)
    : m_handler(handler)
{
}

SelectionSet::SelectionSet(const SelectionList& selections)
{
    for (const auto& selection : selections)
        if (selection && !m_index.contains(selection->target()))
            insertAt(selection, m_slots.size());
}

SelectionSet::SelectionSet(const SelectionSet& other)
{
    assignFrom(other);
}

SelectionSet& SelectionSet::operator=(const SelectionSet& other)
{
    if (this != &other)
        assignFrom(other);
    return *this;
}

SelectionSet::~SelectionSet()
{
    *m_alive = false;
}

void SelectionSet::assignFrom(const SelectionSet& other)
{
    m_slots = other.selections();
    m_index.clear();
    m_index.reserve(m_slots.size());
    for (std::size_t slot = 0; slot < m_slots.size(); ++slot)
        m_index.emplace(m_slots[slot]->target(), slot);
    m_holes = 0;
}

const SelectionList& SelectionSet::selections() const
{
    compact();
    return m_slots;
}

void SelectionSet::compact() const
{
    if (m_holes == 0)
        return;
    std::erase(m_slots, StrongRef<Selection>());
    for (std::size_t slot = 0; slot < m_slots.size(); ++slot)
        m_index[m_slots[slot]->target()] = slot;
    m_holes = 0;
}

bool SelectionSet::contains(const StrongRef<Selection>& selection) const
{
    return selection && m_index.contains(selection->target());
}

StrongRef<Selection> SelectionSet::find(const StrongRef<Selection>& selection) const
{
    if (!selection)
        return {};
    const auto found = m_index.find(selection->target());
    return found == m_index.end() ? StrongRef<Selection>() : m_slots[found->second];
}

void SelectionSet::openBatch(const Object* sender, bool force)
{
    if (m_batchDepth++ == 0)
        m_sender = sender;
    if (force)
        ++m_forceDepth;
}

void SelectionSet::closeBatch()
{
    if (--m_batchDepth > 0 || !m_begun)
        return;
    m_begun = false;
    if (m_handler)
        m_handler->onSelectionSetChangeEnd(this, m_sender);
}

void SelectionSet::beginChangeIfNeeded()
{
    if (m_begun)
        return;
    m_begun = true;
    if (m_handler)
        m_handler->onSelectionSetChangeBegin(this, m_sender);
}

bool SelectionSet::insertAt(const StrongRef<Selection>& selection, std::size_t slot)
{
    if (!m_index.emplace(selection->target(), slot).second)
        return false;
    if (slot == m_slots.size()) {
        m_slots.push_back(selection);
    } else {
        m_slots[slot] = selection;
        --m_holes;
    }
    return true;
}

void SelectionSet::eraseSlot(std::size_t slot)
{
    m_index.erase(m_slots[slot]->target());
    m_slots[slot].reset();
    ++m_holes;
}

bool SelectionSet::add(const StrongRef<Selection>& selection, bool replace)
{
    if (!selection)
        return false;
    const auto found = m_index.find(selection->target());
    if (found != m_index.end() && (!replace || m_slots[found->second] == selection))
        return false;

    // A batch of its own, so that nested changes made by the handler join it and the notice pair
    // is sent once.
    SelectionSetChangeBatcher batch(*this);
    auto alive = m_alive;
    beginChangeIfNeeded();
    if (!*alive)
        return false;

    std::size_t slot = m_slots.size();
    if (found != m_index.end()) {
        const auto held = m_slots[found->second];
        if (m_handler)
            m_handler->onPreRemoveSelection(this, held);
        if (!*alive)
            return false;
        // The handler may have moved things; find the held one again.
        if (const auto again = m_index.find(held->target()); again != m_index.end() && m_slots[again->second] == held) {
            slot = again->second;
            eraseSlot(slot);
            if (m_handler)
                m_handler->onPostRemoveSelection(this, held);
            if (!*alive)
                return false;
        }
    }

    if (m_handler)
        m_handler->onPreAddSelection(this, selection);
    if (!*alive || m_index.contains(selection->target()))
        return false;
    // The handler may have filled the freed slot or squeezed the list shorter meanwhile.
    if (slot >= m_slots.size() || m_slots[slot])
        slot = m_slots.size();
    insertAt(selection, slot);
    if (m_handler)
        m_handler->onPostAddSelection(this, selection);
    return true;
}

bool SelectionSet::remove(const StrongRef<Selection>& selection, bool force)
{
    if (!selection)
        return false;
    const auto found = m_index.find(selection->target());
    if (found == m_index.end())
        return false;
    const auto held = m_slots[found->second];

    SelectionSetChangeBatcher batch(*this);
    auto alive = m_alive;
    if (!force && m_handler && m_forceDepth == 0 && !m_handler->onMayRemoveSelection(this, held))
        return false;
    if (!*alive)
        return false;
    beginChangeIfNeeded();
    if (!*alive)
        return false;
    if (m_handler)
        m_handler->onPreRemoveSelection(this, held);
    if (!*alive)
        return false;
    const auto again = m_index.find(held->target());
    if (again == m_index.end() || m_slots[again->second] != held)
        return false;
    eraseSlot(again->second);
    if (m_handler)
        m_handler->onPostRemoveSelection(this, held);
    if (*alive && m_holes > 32 && m_holes > m_index.size())
        compact();
    return true;
}

void SelectionSet::clear(SelectionSetClearMode mode)
{
    if (mode == SelectionSetClearMode::Silent || !m_handler) {
        m_slots.clear();
        m_index.clear();
        m_holes = 0;
        return;
    }
    if (empty())
        return;
    const auto held = selections();
    SelectionSetChangeBatcher batch(*this, true);
    for (const auto& selection : held) {
        if (!batch.continueBatching())
            return;
        remove(selection, true);
    }
}

void SelectionSet::batchChange(const SelectionList& toAdd, const SelectionList& toRemove, const Object* sender)
{
    SelectionSetChangeBatcher batch(*this, false, sender);
    for (const auto& selection : toRemove) {
        if (!batch.continueBatching())
            return;
        remove(selection);
    }
    for (const auto& selection : toAdd) {
        if (!batch.continueBatching())
            return;
        add(selection);
    }
}

std::wstring SelectionSet::toText() const
{
    std::wstring text;
    for (const auto& selection : selections()) {
        const auto* logical = Kr::queryInterface<LogicalSelection>(selection.get());
        const auto path = logical ? logical->toText() : std::wstring();
        if (path.empty())
            continue;
        if (!text.empty())
            text += L'+';
        text += path;
    }
    return text;
}

SelectionSet SelectionSet::fromText(const std::wstring& text, const Object* root)
{
    SelectionSet set;
    std::size_t start = 0;
    while (start <= text.size()) {
        auto end = text.find(L'+', start);
        if (end == std::wstring::npos)
            end = text.size();
        if (StrongRef<LogicalSelection> selection = LogicalSelection::fromText(text.substr(start, end - start), root))
            set.add(selection->existingEquivalentSelection());
        start = end + 1;
    }
    return set;
}

bool operator==(const SelectionSet& a, const SelectionSet& b)
{
    if (a.size() != b.size())
        return false;
    const auto& left = a.selections();
    const auto& right = b.selections();
    for (std::size_t i = 0; i < left.size(); ++i)
        if (left[i]->target() != right[i]->target())
            return false;
    return true;
}

SelectionSetChangeBatcher::SelectionSetChangeBatcher(SelectionSet* set, bool force, const Object* sender)
    : m_set(set)
    , m_alive(set ? set->m_alive : nullptr)
    , m_force(force)
{
    if (m_set)
        m_set->openBatch(sender, force);
}

SelectionSetChangeBatcher::~SelectionSetChangeBatcher()
{
    if (!continueBatching())
        return;
    if (m_force)
        --m_set->m_forceDepth;
    m_set->closeBatch();
}

} // namespace Kr
