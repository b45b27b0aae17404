#pragma once

#include "Model/Selections/Selection.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Kr {

class SelectionFilter;
using SelectionFilterList = std::vector<SelectionFilter*>;

/// The state of one filtering pass, shared by every filter that the pass consults: what kind of
/// pass it is, the selections it has accepted so far, and what the filters report back.
class KR_PLATFORM_API SelectionFilterContext {
public:
    /// Kinds of pass; a context carries any combination.
    enum EFlags : std::uint32_t {
        eNone = 0,
        /// The user points at a candidate.
        eUserPick = 1,
        /// The pass only asks whether a filter would accept; nothing is kept.
        eCheckOnly = 4,
        /// The pick is to replace what is selected.
        eReplacing = 8,
        /// Selections handed in by code: extraction, revalidation, restored steps.
        eProgrammatic = 16,
    };

    explicit SelectionFilterContext(std::uint32_t flags = eNone, bool filteringForPreselection = false)
        : m_flags(flags)
        , m_preselection(filteringForPreselection)
    {
    }
    SelectionFilterContext(const SelectionFilterContext&) = default;
    SelectionFilterContext& operator=(const SelectionFilterContext&) = default;
    SelectionFilterContext(SelectionFilterContext&&) = default;
    SelectionFilterContext& operator=(SelectionFilterContext&&) = default;
    /// Lets the accepted selections go newest first.
    ~SelectionFilterContext();

    std::uint32_t flags() const { return m_flags; }
    /// Whether every bit of MASK is set.
    bool hasFlag(std::uint32_t mask) const { return (m_flags & mask) == mask; }

    /// Whether the candidate is only highlighted under the cursor, not picked.
    bool filteringForPreselection() const { return m_preselection; }
    bool filteringForAreaSelection() const { return m_area; }
    void filteringForAreaSelection(bool value) { m_area = value; }
    bool filteringForSelExtractionFromDefaultSet() const { return m_extraction; }
    void filteringForSelExtractionFromDefaultSet(bool value) { m_extraction = value; }

    /// A filter sets it when it has dealt with the candidates itself; the search then stops.
    bool selectionsProcessed() const { return m_processed; }
    void selectionsProcessed(bool value) { m_processed = value; }
    /// The filter that dealt with them, or null.
    const SelectionFilter* selectionProcessedFilter() const { return m_processedBy; }
    void selectionProcessedFilter(const SelectionFilter* filter) { m_processedBy = filter; }

    /// The selections the pass has accepted so far, in order.
    const SelectionList& acceptedSelections() const { return m_accepted; }
    void addAcceptedSelection(const StrongRef<Selection>& selection);

private:
    std::uint32_t m_flags;
    bool m_preselection;
    bool m_area = false;
    bool m_extraction = false;
    bool m_processed = false;
    const SelectionFilter* m_processedBy = nullptr;
    SelectionList m_accepted;
};

/// Decides what may be selected. `filter` answers the selection to keep (possibly another one, a
/// morphed or grouped form) or null to refuse. A disabled filter refuses everything. Each
/// accepted candidate is put to the listeners of the filter as a `SecondaryFilteringQueryEvent`,
/// which may refuse it or replace it; see `SelectionFilterEventSource`.
class KR_PLATFORM_API SelectionFilter : public Object {
    KR_INTERFACE(Kr::SelectionFilter, Object)

public:
    ~SelectionFilter() override;

    /// Null for a null selection or a disabled filter; a null context is a fresh default one.
    StrongRef<Selection> filter(const StrongRef<Selection>& selection, SelectionFilterContext* context);
    StrongRef<Selection> filter(const StrongRef<Selection>& selection);
    bool isEnabled() const { return onIsEnabled(); }

protected:
    SelectionFilter() = default;

    virtual StrongRef<Selection> onFilter(const StrongRef<Selection>& selection, SelectionFilterContext* context) = 0;
    virtual bool onIsEnabled() const { return true; }
};

/// A named group of filters that the user interface switches as one ("Faces", "Bodies"). One
/// object per name for the life of the process.
class KR_PLATFORM_API SelectionCategory {
public:
    static SelectionCategory* find(const std::string& name);

    const std::string& name() const { return m_name; }
    /// Whether the category is on when a command starts.
    bool enableAtCommandStart() const { return m_enableAtCommandStart; }
    void setEnableAtCommandStart(bool value) { m_enableAtCommandStart = value; }

    explicit SelectionCategory(std::string name)
        : m_name(std::move(name))
    {
    }

private:
    std::string m_name;
    bool m_enableAtCommandStart = true;
};

/// A filter made of other filters: children that take part in its decision, and priority filters
/// that a picking pass tries before it.
class KR_PLATFORM_API EnumerableSelectionFilter : public SelectionFilter {
    KR_INTERFACE(Kr::EnumerableSelectionFilter, SelectionFilter)

public:
    /// Appends the children, in order.
    void getChildSelectionFilters(SelectionFilterList& out) const { onGetChildSelectionFilters(out); }
    /// The first priority filter, or null.
    SelectionFilter* getPrioritySelectionFilter() const;

    /// The category of this filter's own selections, or null.
    SelectionCategory* selectionCategory() const { return m_category; }
    void selectionCategory(SelectionCategory* category) { m_category = category; }

    /// The distinct categories of the filters and of every filter below them, by name.
    static std::vector<SelectionCategory*> getSortedSelectionCategories(const SelectionFilterList& filters);

protected:
    EnumerableSelectionFilter() = default;

    virtual void onGetChildSelectionFilters(SelectionFilterList&) const {}
    virtual void onGetPrioritySelectionFilters(SelectionFilterList&) const {}

private:
    SelectionCategory* m_category = nullptr;
};

/// Filters known by name, so that descriptions (JSON, transcripts) can name them. A filter
/// registers for its life; it is not owned.
class KR_PLATFORM_API SelectionFilterFinder {
public:
    /// Null when no live filter is registered under the name.
    static SelectionFilter* findFilter(const UniqueString* name);
    /// Replaces what was registered under the name.
    static void registerFilter(const UniqueString* name, SelectionFilter* filter);
    /// Forgets the filter under every name.
    static void unregisterFilter(const SelectionFilter* filter);
};

} // namespace Kr
