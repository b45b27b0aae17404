/*
 * Wraps the virtual morph hooks so that the form is recorded on the original selection only once
 * `onMorph` has succeeded, and the record is dropped when the morph is undone.
 */
#include "Model/Selections/SelectionMorpher.h"

#include "Foundation/FirstThrow.h"
#include "Foundation/Status.h"

namespace Kr {

ISelectionMorpher::~ISelectionMorpher() = default;

StrongRef<Selection> ISelectionMorpher::morph(const StrongRef<Selection>& selection, Status& status)
{
    if (!selection) {
        status.addError(L"There is no selection to morph.");
        return {};
    }
    auto morphed = onMorph(selection, status);
    if (!morphed || status.isError())
        return {};
    selection->morphedSelection(morphed);
    return morphed;
}

void ISelectionMorpher::deMorph(const StrongRef<Selection>& selection, Status& status)
{
    if (!selection)
        return;
    // The record goes whatever the morpher throws as it undoes its change; the throw goes on.
    FirstThrow thrown;
    thrown.run([&] { onDeMorph(selection, status); });
    selection->morphedSelection(nullptr);
    thrown.rethrow();
}

SelectionSessionBase::~SelectionSessionBase() = default;

void SelectionSessionBase::destroy()
{
    // Run before the delete, since a virtual call from the base destructor would no longer reach
    // the derived class.
    onPreDelete();
    delete this;
}

} // namespace Kr
