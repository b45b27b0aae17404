/*
 * Holds the name tables shared by the inputs and runs the re-validation pass over them. Inputs
 * join through `enrol` and leave every table through `forget`; the tables hold bare pointers, so
 * an input must be forgotten before it is gone.
 */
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
    // An empty entry would match an empty name, so `cachesExpression` rules that out before
    // asking.
    return std::any_of(m_definedParameterNames.begin(), m_definedParameterNames.end(),
                       [&](const auto& entry) { return entry.second == name; });
}

std::vector<std::wstring> RealValueSharedNames::definedNames() const
{
    std::vector<std::wstring> names;
    // An entry can be empty: `evaluated` stores an empty name when a text that defined one no
    // longer does while a parameter is edited.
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
    // Stays raised for the whole walk, as a validation may ask for another pass or make new
    // inputs.
    const Kr::RaisedFlag revalidating(m_revalidating);
    // Each input's listeners may destroy it or any other: the walk keeps them all till it ends and
    // passes over those that went.
    Lifetime::Walk<RealValueCommandInput> walk;
    walk.reserve(m_liveInputs.size());
    for (RealValueCommandInput* input : m_liveInputs)
        if (input != evaluating)
            walk.keep(input);
    walk.tell([](RealValueCommandInput* input) { input->forceValidate(); });
}

} // namespace Kv
