#pragma once

#include "Common/Export.h"

namespace Kv {

/// The shared identity of commands for stacking: a new command preempts the one below it, instead
/// of stacking on it, when both have the same category. Compared by address; the only instances
/// are the ones the accessors answer.
class KV_API StackingCategory {
public:
    static StackingCategory* adaptiveSnapCategory();
    static StackingCategory* cameraStackingCategory();
    static StackingCategory* groundPlaneOffsetCategory();
    static StackingCategory* hotkeyStackingCategory();
    static StackingCategory* propertiesChangeCategory();
    static StackingCategory* sectionViewStackingCategory();
    static StackingCategory* selectionFilterStackingCategory();
    static StackingCategory* selectionStackingCategory();
    static StackingCategory* viewStackingCategory();
    static StackingCategory* visibilityCategory();

    StackingCategory(const StackingCategory&) = delete;
    StackingCategory& operator=(const StackingCategory&) = delete;

protected:
    StackingCategory() = default;
    virtual ~StackingCategory() = default;
};

} // namespace Kv
