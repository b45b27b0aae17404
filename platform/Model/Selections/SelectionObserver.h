#pragma once

#include "Foundation/Export.h"
#include "Model/Selections/Selection.h"

namespace Kr {

/// Told when a selection it watches is about to be deleted, while the selection is still whole.
class KR_PLATFORM_API ISelectionObserver {
public:
    virtual void onObservedSelectionPreDeletion(const StrongRef<Selection>& selection) = 0;

protected:
    ISelectionObserver() = default;
    ISelectionObserver(const ISelectionObserver&) = default;
    ISelectionObserver& operator=(const ISelectionObserver&) = default;
    virtual ~ISelectionObserver() = default;
};

} // namespace Kr
