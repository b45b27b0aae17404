/*
 * Gives each stacking category accessor its own static object, so repeated calls to one accessor
 * answer the same address and two accessors never answer the same one. The objects add no data of
 * their own; their identity is all they offer.
 */
#include "CommandFramework/Manager/StackingCategory.h"

namespace Kv {

namespace {

/// One category per accessor, made on its first call.
class Category final : public StackingCategory {};

} // namespace

// The static sits inside the expanded body, so each use of the macro makes a separate object. One
// static shared by the accessors would make unrelated categories compare equal.
#define KV_STACKING_CATEGORY(FUNCTION)                                                                                 \
    StackingCategory* StackingCategory::FUNCTION()                                                                     \
    {                                                                                                                  \
        static Category category;                                                                                      \
        return &category;                                                                                              \
    }

// The macro only defines the member, so a name listed here must also be declared in the class.
KV_STACKING_CATEGORY(adaptiveSnapCategory)
KV_STACKING_CATEGORY(cameraStackingCategory)
KV_STACKING_CATEGORY(groundPlaneOffsetCategory)
KV_STACKING_CATEGORY(hotkeyStackingCategory)
KV_STACKING_CATEGORY(propertiesChangeCategory)
KV_STACKING_CATEGORY(sectionViewStackingCategory)
KV_STACKING_CATEGORY(selectionFilterStackingCategory)
KV_STACKING_CATEGORY(selectionStackingCategory)
KV_STACKING_CATEGORY(viewStackingCategory)
KV_STACKING_CATEGORY(visibilityCategory)

#undef KV_STACKING_CATEGORY

} // namespace Kv
