#pragma once

#include "Common/Info/Info.h"
#include "Sessions/Environments/EnvironmentDefinition.h"

#include <functional>
#include <string>

namespace KvTest {

namespace WorkspaceDetail {

/// The descriptor of a workspace, made before the definition that points to it and destroyed after.
struct Descriptor {
    explicit Descriptor(const std::wstring& id)
        : descriptor(id, id + L" name", static_cast<Kr::ImageSetResource*>(nullptr))
    {
    }
    Kv::Info descriptor;
};

} // namespace WorkspaceDetail

/// A workspace of a test: an environment registered under ID for as long as it lives, named
/// "ID name", with "ID analytics" for the analytics, and a descriptor of its own.
class Workspace final : private WorkspaceDetail::Descriptor, public Kv::EnvironmentDefinition {
public:
    explicit Workspace(const std::wstring& id)
        : WorkspaceDetail::Descriptor(id)
        , Kv::EnvironmentDefinition(&descriptor, id + L" analytics")
    {
    }
    ~Workspace() override = default;

    /// What the workspace does besides, as it is entered (true) or left (false).
    std::function<void(bool entered)> onSwitched;
    /// What the workspace does besides, as it brings the status of its definitions up to date.
    std::function<void()> onUpdatingStatus;
    /// What the workspace does besides, as it is asked in which asset session it applies.
    std::function<void()> onAskedWhereItApplies;
    /// The asset session it names as where it applies, whichever it is asked about; none by default.
    Kv::AssetSession* appliesIn = nullptr;

protected:
    Kv::AssetSession* onGetApplicableAssetSession(const Kv::DocumentSession*, const std::wstring&) const override
    {
        // Read first: what the workspace does besides may remove it.
        Kv::AssetSession* const answer = appliesIn;
        if (onAskedWhereItApplies)
            onAskedWhereItApplies();
        return answer;
    }
    void onActivate(Kv::EnvironmentState* state) override
    {
        Kv::EnvironmentDefinition::onActivate(state);
        if (onSwitched)
            onSwitched(true);
    }
    void onDeactivate(Kv::EnvironmentState* state) override
    {
        Kv::EnvironmentDefinition::onDeactivate(state);
        if (onSwitched)
            onSwitched(false);
    }
    void onUpdateStatusOfDefinitions() override
    {
        if (onUpdatingStatus)
            onUpdatingStatus();
    }
};

} // namespace KvTest
