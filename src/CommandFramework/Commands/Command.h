#pragma once

#include "CommandFramework/Commands/CommandBase.h"

namespace Kv {

/// The base of commands that do their work in one go while they begin: no dialog, no inputs, no
/// preview. A derived command puts its work in `onExecute` and reports failures into the status;
/// an unreported failure reaches the user as one alert of the active asset session. It has no
/// interface identity of its own: it answers as "Kv::CommandBase".
class KV_API Command : public CommandBase {
public:
    /// Announces the status notification, then runs the three execution hooks; no hook is skipped
    /// because of an earlier failure.
    void execute(Kr::Status& status);

protected:
    Command(CommandDefinition* definition, const CommandContext* context);
    ~Command() override;

    void onBegin() override;

private:
    ECommandType commandType() const override { return onCommandType(); }
    virtual ECommandType onCommandType() const { return eOrdinary; }
    virtual void onPreExecute(Kr::Status&) {}
    virtual void onPostExecute(Kr::Status&) {}
    virtual void onExecute(Kr::Status&) {}
};

/// The plain command under the name its family uses.
using PlainCommand = Command;

} // namespace Kv
