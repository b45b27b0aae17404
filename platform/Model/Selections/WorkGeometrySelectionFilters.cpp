/*
 * Narrows a selection to one kind of construction geometry by its type name: the base class does
 * the test, and each subclass supplies just the name and a shared instance.
 */
#include "Model/Selections/WorkGeometrySelectionFilters.h"

#include "Foundation/TextConversion.h"
#include "Model/Selections/Selection.h"

namespace Kr::Geometry {

StrongRef<Selection> WorkGeometrySelectionFilter::onFilter(const StrongRef<Selection>& selection,
                                                           SelectionFilterContext*)
{
    const auto* logical = dynamic_cast<const LogicalSelection*>(selection.get());
    // The match is exact: a "WorkAxis" entity gives the work plane filter an empty reference. So
    // does a null or non-logical selection, whose cast yields null before the name is read.
    return logical && toUtf8(logical->typeName()) == m_typeName ? selection : StrongRef<Selection>();
}

WorkPlaneSelectionFilter::WorkPlaneSelectionFilter()
    : WorkGeometrySelectionFilter("WorkPlane")
{
}

WorkPlaneSelectionFilter* WorkPlaneSelectionFilter::get()
{
    // Never destroyed: selection inputs may still name it while the library unloads.
    static auto* const filter = new WorkPlaneSelectionFilter();
    return filter;
}

WorkAxisSelectionFilter::WorkAxisSelectionFilter()
    : WorkGeometrySelectionFilter("WorkAxis")
{
}

WorkAxisSelectionFilter* WorkAxisSelectionFilter::get()
{
    static auto* const filter = new WorkAxisSelectionFilter();
    return filter;
}

WorkPointSelectionFilter::WorkPointSelectionFilter()
    : WorkGeometrySelectionFilter("WorkPoint")
{
}

WorkPointSelectionFilter* WorkPointSelectionFilter::get()
{
    // Built on the first call, once even if threads race here; later calls return the same
    // pointer, so callers must not delete it.
    static auto* const filter = new WorkPointSelectionFilter();
    return filter;
}

} // namespace Kr::Geometry
