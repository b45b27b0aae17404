/*
 * Gives each test a new document, asset and selection manager, plus filters whose verdicts the
 * test scripts. Faces are created in the asset, wrapped as logical selections and added to the
 * manager's current set. A filter hands each selection to a stored function, which returns a
 * selection to let through or an empty reference to refuse.
 */
#pragma once

#include "Selections/SelectionMgr.h"

#include "Model/Documents/Document.h"
#include "Model/Selections/Selection.h"
#include "Model/Selections/SelectionFilter.h"
#include "Model/Selections/SelectionSet.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

/// A design with a few faces to pick, and a selection manager of its own (made without a session,
/// so no command filters what it holds).
class SelectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        document = Kr::DocumentMgr::get().createDocument(L"Bracket");
        asset = document->createAsset(L"Bracket Design", "DesignAsset");
        manager = Kv::SelectionMgr::make(nullptr);
    }
    void TearDown() override
    {
        // The manager goes first, while the document owning the faces its sets may still refer to
        // is open.
        Kv::SelectionMgr::destroy(manager);
        Kr::DocumentMgr::get().closeAll();
    }

    Kr::Entity* makeFace() { return asset->createEntity(Kr::EntityMetaType::find("Face")).get(); }
    static Kr::StrongRef<Kr::Selection> pick(Kr::Entity* entity)
    {
        return Kr::StrongRef<Kr::LogicalSelection>(Kr::LogicalSelection::make(Kr::ObjectPath::make(entity)));
    }
    Kr::StrongRef<Kr::Selection> newPick() { return pick(makeFace()); }

    // Looked up on each call, so it follows pushes and pops. Needs a current set: once the last
    // one is popped, selectionSet() is null.
    Kr::SelectionSet& selected() const { return *manager->selectionSet(); }
    static std::size_t count(const Kr::SelectionSet* set) { return set ? set->size() : 0; }

    Kr::Document* document = nullptr;
    Kr::Asset* asset = nullptr;
    Kv::SelectionMgr* manager = nullptr;
};

/// A filter that decides by a function of the selection.
class FunctionFilter : public Kr::SelectionFilter {
public:
    using Rule = std::function<Kr::StrongRef<Kr::Selection>(const Kr::StrongRef<Kr::Selection>&)>;

    explicit FunctionFilter(Rule rule)
        : m_rule(std::move(rule))
    {
    }
    /// Accepts exactly the given selections.
    static FunctionFilter only(std::vector<Kr::StrongRef<Kr::Selection>> accepted)
    {
        // The list is captured by value, so the filter can outlive the caller's vector. An empty
        // list refuses everything.
        return FunctionFilter([accepted](const Kr::StrongRef<Kr::Selection>& s) {
            for (const auto& a : accepted)
                if (a == s)
                    return s;
            return Kr::StrongRef<Kr::Selection>();
        });
    }
    static FunctionFilter refuseAll()
    {
        return FunctionFilter([](const Kr::StrongRef<Kr::Selection>&) { return Kr::StrongRef<Kr::Selection>(); });
    }
    static FunctionFilter acceptAll()
    {
        return FunctionFilter([](const Kr::StrongRef<Kr::Selection>& s) { return s; });
    }

    // Counted before the rule runs, so a call whose rule throws is included.
    int calls = 0;

protected:
    Kr::StrongRef<Kr::Selection> onFilter(const Kr::StrongRef<Kr::Selection>& selection,
                                          Kr::SelectionFilterContext*) override
    {
        ++calls;
        return m_rule(selection);
    }

private:
    Rule m_rule;
};
