#include "Inputs/Values/RealValueSharedNames.h"

#include "Foundation/RaisedFlag.h"
#include "Inputs/Values/RealValueCommandInput.h"

#include <algorithm>

namespace Kv {

RealValueSharedNames& RealValueSharedNames::get()
{
    static RealValueSharedNames instance;
    return instance;
}

bool RealValueSharedNames::isDefinedAsNew(const std::wstring& name) const
{
    return std::any_of(m_definedParameterNames.begin(), m_definedParameterNames.end(),
                       [&](const auto& entry) { return entry.second == name; });
}

std::vector<std::wstring> RealValueSharedNames::definedNames() const
{
    std::vector<std::wstring> names;
    for (const auto& [input, name] : m_definedParameterNames)
        if (!name.empty())
            names.push_back(name);
    return names;
}

void RealValueSharedNames::enrol(RealValueCommandInput* input)
{
    if (!m_revalidating)
        m_liveInputs.push_back(input);
}

void RealValueSharedNames::forget(RealValueCommandInput* input, const std::wstring& ownName)
{
    if (!ownName.empty())
        m_transientExpressions.erase(ownName);
    m_definedParameterNames.erase(input);
    m_parameterRenames.erase(input);
    m_liveInputs.remove(input);
}

void RealValueSharedNames::revalidateAllBut(const RealValueCommandInput* evaluating)
{
    if (m_revalidating)
        return;
    const Kr::RaisedFlag revalidating(m_revalidating);
    // A pass may destroy nothing, but walk a snapshot all the same: evaluations may add names.
    const std::vector<RealValueCommandInput*> inputs(m_liveInputs.begin(), m_liveInputs.end());
    for (RealValueCommandInput* input : inputs)
        if (input != evaluating && std::find(m_liveInputs.begin(), m_liveInputs.end(), input) != m_liveInputs.end())
            input->forceValidate();
}

} // namespace Kv
