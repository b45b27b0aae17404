#pragma once

#include "Foundation/Export.h"
#include "Model/Selections/SelectionFilter.h"

#include <string>

namespace Kr::Geometry {

/// Accepts the logical selections of one kind of construction geometry, by the selected entity's
/// type name. Each kind is one process-wide filter, reached through its `get`.
class KR_PLATFORM_API WorkGeometrySelectionFilter : public SelectionFilter {
    KR_INTERFACE(Kr::Geometry::WorkGeometrySelectionFilter, SelectionFilter)

public:
    const std::string& typeName() const { return m_typeName; }

protected:
    explicit WorkGeometrySelectionFilter(std::string typeName)
        : m_typeName(std::move(typeName))
    {
    }

    StrongRef<Selection> onFilter(const StrongRef<Selection>& selection, SelectionFilterContext* context) override;

private:
    std::string m_typeName;
};

/// Work planes: entities of the type "WorkPlane".
class KR_PLATFORM_API WorkPlaneSelectionFilter final : public WorkGeometrySelectionFilter {
    KR_INTERFACE(Kr::Geometry::WorkPlaneSelectionFilter, WorkGeometrySelectionFilter)

public:
    static WorkPlaneSelectionFilter* get();

private:
    WorkPlaneSelectionFilter();
};

/// Work axes: entities of the type "WorkAxis".
class KR_PLATFORM_API WorkAxisSelectionFilter final : public WorkGeometrySelectionFilter {
    KR_INTERFACE(Kr::Geometry::WorkAxisSelectionFilter, WorkGeometrySelectionFilter)

public:
    static WorkAxisSelectionFilter* get();

private:
    WorkAxisSelectionFilter();
};

/// Work points: entities of the type "WorkPoint".
class KR_PLATFORM_API WorkPointSelectionFilter final : public WorkGeometrySelectionFilter {
    KR_INTERFACE(Kr::Geometry::WorkPointSelectionFilter, WorkGeometrySelectionFilter)

public:
    static WorkPointSelectionFilter* get();

private:
    WorkPointSelectionFilter();
};

} // namespace Kr::Geometry
