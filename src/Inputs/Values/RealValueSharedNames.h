#pragma once

#include "Common/Export.h"

#include <list>
#include <map>
#include <string>
#include <vector>

namespace Kv {

class RealValueCommandInput;

/// The parameter names that the real-value inputs of every open dialog share, so that one field
/// can reference a name typed into another before the command commits it. One per process, used
/// on the user-interface thread without a lock; it outlives the inputs, and each input takes its
/// own entries out when it goes (`RealValueParameterName` does that for it).
class KV_API RealValueSharedNames {
public:
    static RealValueSharedNames& get();

    /// Parameter user name → its uncommitted expression, handed to every evaluation.
    std::map<std::wstring, std::wstring>& transientExpressions() { return m_transientExpressions; }
    /// Input → the new parameter name its text defines.
    std::map<const RealValueCommandInput*, std::wstring>& definedParameterNames() { return m_definedParameterNames; }
    /// Input → the name the parameter it renames had before.
    std::map<const RealValueCommandInput*, std::wstring>& parameterRenames() { return m_parameterRenames; }

    /// Every input enrolled for re-validation, in the order they were enrolled.
    const std::list<RealValueCommandInput*>& liveInputs() const { return m_liveInputs; }

    /// Whether some input's text defines the name as a new parameter.
    bool isDefinedAsNew(const std::wstring& name) const;
    /// Every non-empty defined name, in the table's order.
    std::vector<std::wstring> definedNames() const;

    /// Makes the input, which belongs to a command, a target of re-validation; an input made while
    /// a pass runs is not.
    void enrol(RealValueCommandInput* input);
    /// Takes out every entry of the input, including that of its user name `ownName` (may be empty).
    void forget(RealValueCommandInput* input, const std::wstring& ownName);

    /// Re-validates every enrolled input but `evaluating`, in the order they were enrolled, after a
    /// rename changed what their expressions may reference. A pass asked for while one runs starts
    /// none; an input destroyed during the pass is passed over.
    void revalidateAllBut(const RealValueCommandInput* evaluating);

private:
    std::map<std::wstring, std::wstring> m_transientExpressions;
    std::map<const RealValueCommandInput*, std::wstring> m_definedParameterNames;
    std::map<const RealValueCommandInput*, std::wstring> m_parameterRenames;
    std::list<RealValueCommandInput*> m_liveInputs;
    bool m_revalidating = false;
};

} // namespace Kv
