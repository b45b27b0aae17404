#pragma once

#include "Common/Export.h"
#include "Foundation/RefCounted.h"
#include "Model/Selections/Selection.h"

#include <cstddef>
#include <cstdint>

namespace Kr {
class SelectionFilterContext;
}

namespace Kv {

class SelectionCommandInput;

/// What decides a pick for a selection input.
enum class PickVerdict {
    eTaken,
    /// The input's required filter refuses it; never an answer of the admission.
    eFiltered,
    /// The input is disabled outside a preselection, or suspended.
    eClosed,
    /// A selection held already, which the unselect query does not let go.
    eKept,
    /// The maximum is reached.
    eFull,
    /// A parent or a child of a selection held.
    eParentOrChild,
    /// The command refuses it: its select query, or its last word on what the filters let through.
    eVetoed,
};

/// The rules a pick must pass to join a selection input: the minimum and maximum counts, the
/// refusal of parents and children of what is held, and the command's veto. Owned by the input.
///
/// `admits` fires the input's query events, so a listener of those events runs inside it. The
/// counts also serve validation, which the input runs after every change.
class KV_API SelectionAdmission {
public:
    /// A bound on the number of selections, which counts only while it is required.
    struct Limit {
        bool required = false;
        std::uint32_t count = 0;

        void set(bool isRequired, std::uint32_t value)
        {
            required = isRequired;
            count = value;
        }
        /// Writes the count to VALUE and answers whether the bound is required.
        bool get(std::uint32_t& value) const
        {
            value = count;
            return required;
        }
    };

    Limit& minimum() { return m_minimum; }
    const Limit& minimum() const { return m_minimum; }
    Limit& maximum() { return m_maximum; }
    const Limit& maximum() const { return m_maximum; }

    bool preventsParentAndChild() const { return m_preventParentAndChild; }
    void preventParentAndChild(bool value) { m_preventParentAndChild = value; }
    /// Whether the command is asked about every new pick.
    bool commandLevelFiltering() const { return m_commandLevelFiltering; }
    void commandLevelFiltering(bool value) { m_commandLevelFiltering = value; }

    /// Whether INPUT takes SELECTION. A selection it holds already is an unselect, which only the
    /// unselect query decides. CONTEXT is the running filter pass, whose accepted selections count
    /// as held; it may be null.
    bool admits(const SelectionCommandInput& input, const Kr::StrongRef<Kr::Selection>& selection,
                const Kr::SelectionFilterContext* context) const
    {
        return judge(input, selection, context, false) == PickVerdict::eTaken;
    }
    /// The rule that decides, as `admits` applies them; with REPLACING the selections INPUT holds
    /// count for nothing, as for a change that replaces them.
    PickVerdict judge(const SelectionCommandInput& input, const Kr::StrongRef<Kr::Selection>& selection,
                      const Kr::SelectionFilterContext* context, bool replacing) const;

    /// Whether COUNT selections satisfy the minimum; with no minimum required any count does.
    bool minimumMet(std::size_t count) const { return !m_minimum.required || count >= m_minimum.count; }
    bool withinMaximum(std::size_t count) const { return !m_maximum.required || count <= m_maximum.count; }
    /// A maximum of one: a second pick replaces the first.
    bool keepsOne() const { return m_maximum.required && m_maximum.count == 1; }

private:
    bool full(std::size_t count, const Kr::SelectionFilterContext* context) const;

    Limit m_minimum;
    Limit m_maximum;
    bool m_preventParentAndChild = false;
    bool m_commandLevelFiltering = false;
};

} // namespace Kv
