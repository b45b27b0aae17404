// The entry of the library: the application opens it, asks its one plain function export
// "GetIAddIn" for the add-in object, initialises it, and terminates it before closing the library.

#include "HoleCommand.h"
#include "HoleRowCommand.h"
#include "SlotCommand.h"

#include "Foundation/AddIns/AddIn.h"

#include <memory>

namespace MyCommands {

namespace {

/// Keeps the definitions from initialising to terminating; either may come more than once.
class CommandsAddIn final : public Kr::IUIAddIn {
public:
    std::wstring toString() const override { return L"MyCommands"; }
    void initialize() override
    {
        if (!m_definitions)
            m_definitions = std::make_unique<Definitions>();
    }
    void terminate() override { m_definitions.reset(); }

private:
    struct Definitions {
        HoleDefinition hole;
        SlotDefinition slot;
        HoleRowDefinition holeRow;
    };
    std::unique_ptr<Definitions> m_definitions;
};

CommandsAddIn s_addIn;

} // namespace

} // namespace MyCommands

extern "C" __attribute__((visibility("default"))) Kr::IAddIn* GetIAddIn()
{
    return &MyCommands::s_addIn;
}
