/*
 * Builds the reference record from its three parts: the selection reference is copied, the
 * parameter, taken by value, is moved into its field.
 */
#include "Manipulators/ManipulatorReferenceData.h"

namespace Kv {

ManipulatorReferenceData::ManipulatorReferenceData(const Kr::StrongRef<Kr::Selection>& selection, bool flag,
                                                   Kr::Parameters::ParameterValue<double> parameter)
    : m_selection(selection)
    , m_flag(flag)
    , m_parameter(std::move(parameter))
{
}

ManipulatorReferenceData::~ManipulatorReferenceData() = default;

} // namespace Kv
