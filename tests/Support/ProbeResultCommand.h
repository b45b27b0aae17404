#pragma once

// The base of the test commands whose result is one entity that holds what their inputs read, so
// that a design shows each value and a replay can be compared with its recording by the design.

#include "CommandFramework/InteractiveCommand.h"
#include "Sessions/AssetSession.h"
#include "Sessions/SessionMgr.h"

#include "Model/Documents/Document.h"
#include "Model/Documents/Entity.h"
#include "Model/Transactions/Request.h"

#include <functional>
#include <vector>

namespace KvTest {

/// An interactive command whose every run is one request, restarted with each preview, that makes a
/// "Probe" entity in the active asset: `probeValues` reads the inputs as the run begins and answers
/// what writes them into that entity. Its inputs are always valid, and it keeps no requests.
class ProbeResultCommand : public Kv::InteractiveCommand {
public:
    using Kv::InteractiveCommand::InteractiveCommand;

protected:
    /// Reads the inputs now, and answers what writes what they read into the probe.
    virtual std::function<void(Kr::Entity&)> probeValues() const = 0;

    void onClearCommandRequests(bool) override {}
    bool onValidateInputs(CommandInputStatus& status, bool) override { return status == eInputsValid; }

    void onExecuteCommandRequest(bool preview, Kr::Status& status) override
    {
        Kr::Asset* asset = Kv::SessionMgr::get(-1, false)->activeAssetSession()->asset();
        auto request =
            Kr::StrongRef<Kr::Request>(Kr::FunctionRequest::make([asset, write = probeValues()](bool, Kr::Status&) {
                Kr::StrongRef<Kr::Entity> probe = asset->createEntity(Kr::EntityMetaType::find("Probe"));
                write(*probe);
                return true;
            }));
        std::vector<Kr::Request*> requests{request.get()};
        executeRequests(requests, preview, Kv::eRestartTransaction, status);
    }
};

} // namespace KvTest
