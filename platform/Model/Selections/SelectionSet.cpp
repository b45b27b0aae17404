/*
 * Keeps selections in an ordered slot list beside a hash index from target key to slot, two
 * structures that have to change together. A removal only nulls its slot, so the index gives the
 * true size and `compact` squeezes the gaps out before the list is handed out. Noticed changes run
 * inside a batch: the first change under way sends change begin, and the end of the outermost
 * batch sends change end. A handler may change or destroy the set, so after calling it the code
 * tests the liveness flag and looks slots up again before going on.
 */
#include "Model/Selections/SelectionSet.h"

#include "Foundation/FirstThrow.h"

#include <algorithm>
#include <type_traits>
#include <utility>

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

SelectionSet::SelectionSet(ISelectionSetHandler* handler)
    : m_handler(handler)
{
}

SelectionSet::SelectionSet(const SelectionList& selections)
{
    reserveMore(selections.size());
    for (const auto& selection : selections)
        if (selection)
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

SelectionSet::SelectionSet(SelectionSet&& other) noexcept
{
    *this = std::move(other);
}

SelectionSet& SelectionSet::operator=(SelectionSet&& other) noexcept
{
    if (this == &other)
        return *this;
    // Only the content moves. Handler, batch state and liveness flag stay with their own set, so
    // watches and open batches remain attached.
    m_slots = std::move(other.m_slots);
    m_index = std::move(other.m_index);
    m_holes = std::exchange(other.m_holes, 0);
    other.m_slots.clear();
    other.m_index.clear();
    return *this;
}

SelectionSet::~SelectionSet()
{
    *m_alive = false;
}

void SelectionSet::assignFrom(const SelectionSet& other)
{
    // `selections` compacts the other set first, so no null slot arrives here and each one can be
    // dereferenced below.
    m_slots = other.selections();
    m_index.clear();
    m_index.reserve(m_slots.size());
    for (std::size_t slot = 0; slot < m_slots.size(); ++slot)
        m_index.emplace(keyOf(*m_slots[slot]), slot);
    m_holes = 0;
}

void SelectionSet::reserveMore(std::size_t count)
{
    const std::size_t needed = m_index.size() + count;
    // Reserving the exact need would regrow the table with each small batch: with 100 held, a full
    // table and 1 more, this asks for 200, not 101.
    if (needed > m_index.max_load())
        m_index.reserve(std::max(needed, 2 * m_index.size()));
    if (m_slots.size() + count > m_slots.capacity())
        m_slots.reserve(std::max(m_slots.size() + count, 2 * m_slots.size()));
}

std::size_t SelectionSet::slotOf(const Selection& selection) const
{
    const auto found = m_index.find(keyOf(selection));
    return found == m_index.end() ? npos : found->second;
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
    // Slots A, null, C become A, C, and the index entry of C goes from 2 to 1; each key is already
    // in the index, so none is added.
    std::erase(m_slots, StrongRef<Selection>());
    for (std::size_t slot = 0; slot < m_slots.size(); ++slot)
        m_index[keyOf(*m_slots[slot])] = slot;
    m_holes = 0;
}

bool SelectionSet::contains(const StrongRef<Selection>& selection) const
{
    return selection && m_index.contains(keyOf(*selection));
}

StrongRef<Selection> SelectionSet::find(const StrongRef<Selection>& selection) const
{
    if (!selection)
        return {};
    const std::size_t slot = slotOf(*selection);
    return slot == npos ? StrongRef<Selection>() : m_slots[slot];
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
    // Cleared before the call, so a change the handler makes during change end opens a bracket of
    // its own.
    m_begun = false;
    if (m_handler)
        m_handler->onSelectionSetChangeEnd(this, m_sender);
}

void SelectionSet::beginChangeIfNeeded()
{
    if (m_begun)
        return;
    // Set before the call, so a change made from inside change begin does not announce it a second
    // time.
    m_begun = true;
    if (m_handler)
        m_handler->onSelectionSetChangeBegin(this, m_sender);
}

bool SelectionSet::insertAt(const StrongRef<Selection>& selection, std::size_t slot)
{
    if (!m_index.emplace(keyOf(*selection), slot).second)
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
    // The key is read from the held selection, so the index entry has to go before the reference
    // does.
    m_index.erase(keyOf(*m_slots[slot]));
    m_slots[slot].reset();
    ++m_holes;
}

bool SelectionSet::add(const StrongRef<Selection>& selection, bool replace)
{
    if (!selection)
        return false;
    std::size_t slot = slotOf(*selection);
    if (slot != npos && (!replace || m_slots[slot] == selection))
        return false;
    const StrongRef<Selection> held = slot == npos ? StrongRef<Selection>() : m_slots[slot];

    // A batch of its own, so that nested changes made by the handler join it and the notice pair
    // is sent once; it ends before the answer, so that a throw out of the change end goes on.
    SelectionSetChangeBatcher batch(*this);
    const bool added = [&] {
        // This copy of the flag outlives the set; once it reads false, no member may be touched.
        auto alive = m_alive;
        beginChangeIfNeeded();
        if (!*alive)
            return false;

        // The handler may have changed the set as the change began: the held one may have gone or moved.
        slot = m_slots.size();
        if (held && slotOf(*held) != npos && m_slots[slotOf(*held)] == held) {
            if (m_handler)
                m_handler->onPreRemoveSelection(this, held);
            if (!*alive)
                return false;
            // And again while it was told of the removal.
            if (const std::size_t again = slotOf(*held); again != npos && m_slots[again] == held) {
                // With A, B, C held, replacing B empties slot 1 and the newcomer is put there
                // below, so the order stands.
                slot = again;
                eraseSlot(slot);
                if (m_handler)
                    m_handler->onPostRemoveSelection(this, held);
                if (!*alive)
                    return false;
            }
        }

        if (m_handler)
            m_handler->onPreAddSelection(this, selection);
        // The handler may itself have added a selection of this object; that one stays and this
        // call answers false.
        if (!*alive || slotOf(*selection) != npos)
            return false;
        // The handler may have filled the freed slot or squeezed the list shorter meanwhile.
        if (slot >= m_slots.size() || m_slots[slot])
            slot = m_slots.size();
        insertAt(selection, slot);
        if (m_handler)
            m_handler->onPostAddSelection(this, selection);
        return true;
    }();
    batch.end();
    return added;
}

bool SelectionSet::remove(const StrongRef<Selection>& selection, bool force)
{
    if (!selection)
        return false;
    const std::size_t slot = slotOf(*selection);
    if (slot == npos)
        return false;
    // The notices name the held selection, which may be another one than the argument, and this
    // reference keeps it alive once its slot is empty.
    const auto held = m_slots[slot];

    SelectionSetChangeBatcher batch(*this);
    const bool removed = [&] {
        auto alive = m_alive;
        // Asked before change begin, so a refusal on its own sends no bracket.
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
        // Testing for the same selection, not just the same object, leaves alone one that the
        // handler put in its place.
        const std::size_t again = slotOf(*held);
        if (again == npos || m_slots[again] != held)
            return false;
        eraseSlot(again);
        if (m_handler)
            m_handler->onPostRemoveSelection(this, held);
        // Waiting until holes outnumber selections keeps the walk under twice the holes it clears:
        // 40 holes with 39 selections left are squeezed out, with 50 left they stay.
        if (*alive && m_holes > 32 && m_holes > m_index.size())
            compact();
        return true;
    }();
    batch.end();
    return removed;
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
    // The list is passed by value, so removals cannot shift the walk, and the batch's force flag
    // spares removals the handler makes meanwhile the query too.
    changeEach(selections(), true, [this](const auto& selection) { remove(selection, true); });
}

template <class Additions>
void SelectionSet::changeInOneBatch(Additions& toAdd, const SelectionList& toRemove, const Object* sender)
{
    SelectionSetChangeBatcher batch(*this, false, sender);
    reserveMore(toAdd.size());
    FirstThrow thrown;
    // Removals go first, so an object in both lists ends up held: from A, B, removing and adding A
    // gives B, A.
    batch.changeEach(toRemove, thrown, [this](const auto& selection) { remove(selection); });
    batch.changeEach(toAdd, thrown, [this](auto& selection) {
        add(selection);
        if constexpr (!std::is_const_v<Additions>)
            selection.reset();
    });
    if constexpr (!std::is_const_v<Additions>)
        toAdd.clear();
    batch.end(thrown);
}

void SelectionSet::batchChange(const SelectionList& toAdd, const SelectionList& toRemove, const Object* sender)
{
    changeInOneBatch(toAdd, toRemove, sender);
}

void SelectionSet::batchChange(SelectionList&& toAdd, const SelectionList& toRemove, const Object* sender)
{
    // A named rvalue reference is an lvalue, so `Additions` is deduced non-const here and the
    // references are released; the other overload deduces const.
    changeInOneBatch(toAdd, toRemove, sender);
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
    // With "a+b" the pieces start at 0 and 2, and the next start, 4, is past the size 3 and ends
    // the loop.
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
    , m_force(force)
{
    if (set)
        set->openBatch(sender, force);
}

SelectionSetChangeBatcher::~SelectionSetChangeBatcher()
{
    // No throw may come out of here: a handler's throw out of the change end, sent as a throw
    // unwinds the batch or as a client's scope ends, goes no further.
    FirstThrow dropped;
    dropped.run([this] { end(); });
}

void SelectionSetChangeBatcher::end()
{
    // Taking the watch out first makes a second call, such as the destructor's after an explicit
    // `end`, do nothing.
    SelectionSet* set = std::exchange(m_set, SelectionSetWatch()).get();
    if (!set)
        return;
    // Lowered before the change end, so removals the handler makes there are no longer covered by
    // this scope's force.
    if (m_force)
        --set->m_forceDepth;
    set->closeBatch();
}

} // namespace Kr
