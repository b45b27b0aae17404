#pragma once

#include "Common/Export.h"
#include "Foundation/Object.h"
#include "Foundation/RefCounted.h"
#include "Model/Selections/Selection.h"
#include "Units/ParameterValue.h"

namespace Kv {

/// Ties a handle to one piece of referenced geometry: a selection of the data model, a flag and a
/// parameter value. A plain value that owns its fields; command libraries build it and the
/// graphics side reads it, and what the flag and the parameter mean is theirs to say. It answers
/// for its own id only and lists no id; a derived record lists its own and this one.
struct KV_API ManipulatorReferenceData {
    KR_INTERFACE_ROOT_UNLISTED(Kv::ManipulatorReferenceData)

public:
    ManipulatorReferenceData() = default;
    ManipulatorReferenceData(const Kr::StrongRef<Kr::Selection>& selection, bool flag,
                             Kr::Parameters::ParameterValue<double> parameter);
    ManipulatorReferenceData(const ManipulatorReferenceData&) = default;
    ManipulatorReferenceData& operator=(const ManipulatorReferenceData&) = default;
    virtual ~ManipulatorReferenceData();

    Kr::StrongRef<Kr::Selection> m_selection;
    bool m_flag = false;
    Kr::Parameters::ParameterValue<double> m_parameter{0.0};
};

} // namespace Kv
