// One transcript line through the host's text commands, against the sample design with the
// extrusion running on every other line: it runs or fails with a message, and leaves the host able
// to go on.

#include "Targets/FuzzTarget.h"

#include "Host.h"

#include "CommandFramework/Commands/CommandBase.h"
#include "CommandFramework/Definitions/CommandDefinition.h"
#include "CommandFramework/Manager/CommandMgr.h"
#include "Foundation/Text/TextSyntax.h"
#include "Foundation/TextConversion.h"

#include <algorithm>

namespace KvFuzz {

void transcript(std::string_view input)
{
    const auto [choice, rest] = choose(input);
    std::wstring text = Kr::fromUtf8(rest);
    // A transcript reaches the host one line at a time.
    text.erase(std::find_if(text.begin(), text.end(), Kr::TextSyntax::isLineBreak), text.end());

    KvHost::Host& application = KvFuzz::host();
    if (!application.commandManager())
        application.openSampleDesign();
    if (choice % 2 == 1) {
        application.run(L"Commands.Start ExtrudeCommand");
        application.run(L"Commands.SetSelections Profile \"Design/Plate:1\" (0,0,5)");
    }
    const Kr::TextCommandResult result = application.run(text);
    check(result.succeeded() || !result.message().empty(), "a failing line says why", text);
    application.cancelRunningCommand();
    Kv::CommandMgr* manager = application.commandManager();
    check(!manager || !manager->activeCommand() || manager->activeCommand()->commandDefinition() == nullptr
              || manager->activeCommand()->commandDefinition()->id() == Kv::CommandDefinition::selectCommandId(),
          "a cancelled command leaves the stack", text);
}

} // namespace KvFuzz
