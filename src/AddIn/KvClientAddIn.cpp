// The library's entry: the add-in object that the host asks for, and the one list of everything the
// library registers while it loads.
//
// `LoadedLibrary` is the only global whose construction matters: its members are built in the order
// they are declared, while the library loads, and destroyed in reverse when it unloads. Each area of
// the library contributes one member, a struct of its registrations.

#include "AddIn/KvClientAddIn.h"

#include "AddIn/CommandLine/CommandLineRegistrations.h"
#include "Analytics/AnalyticsTextCommands.h"
#include "Collaboration/CollaborationRegistrations.h"
#include "CommandFramework/CommandFrameworkRegistrations.h"
#include "CommandFramework/CommandRegistrations.h"
#include "CommandFramework/InteractiveCommandRegistrations.h"
#include "CommandFramework/LowerAreaLinks.h"
#include "Common/CommonUnitRegistrations.h"
#include "Common/Export.h"
#include "Common/Info/Info.h"
#include "Common/Info/StringTableName.h"
#include "Common/Menus/MenuItem.h"
#include "Common/Navigation/NavigationTables.h"
#include "Common/SelfChecks/NotifierSelfChecks.h"
#include "Common/ServiceRegistrations.h"
#include "Inputs/InputRegistrations.h"
#include "Manipulators/ManipulatorRegistrations.h"
#include "Notifications/MessageRegistrations.h"
#include "Selections/ResilientSelectionOption.h"
#include "Selections/SelectionRegistrations.h"
#include "Sessions/SessionRegistrations.h"
#include "datamodel/EntityManager.h"
#include "presets/PresetRegistrations.h"

#include "Foundation/AddIns/AddIn.h"
#include "Foundation/Object.h"
#include "Foundation/Text/TextCommand.h"
#include "Replication/DataCatalog.h"

namespace {

class KvClientAddIn final : public Kr::IUIAddIn {
public:
    // The busy-operation facade and the application state are published in the replicated data
    // registry, so it must exist before the user interface looks for them.
    void initialize() override { Pw::DataRegistry::get(); }
    void terminate() override {}
};

class TextCommandSubjectAreaKvRaveriVozu final : public Kr::TextCommandSubjectArea {
public:
    TextCommandSubjectAreaKvRaveriVozu()
        : Kr::TextCommandSubjectArea(
            L"KvRaveriVozu", L"Text commands that do common command in KvRaveriVozu used for transcript purposes", true)
    {
    }
};

struct LoadedLibrary {
    // Before anything that may ask a message or a document-state count.
    Kv::LowerAreaLinks lowerAreaLinks;
    Kv::CommandLineRegistrations commandLine;
    Kv::AdornerRegistrations adorners;
    Kv::AnalyticsRegistrations analytics;
    Kv::DataModelFactoryRegistrations dataModelFactories;
    Kv::CommandFrameworkRegistrations commandFramework;
    Kv::DMOptionGroupRegistrations dmOptionGroup;
    Kv::CommandRegistrations commands;
    Kv::ServiceRegistrations services;
    Kr::InterfaceRegister infoInterface{Kr::identityOf<Kv::Info>()};
    Kv::CommandTranscriptRegistrations commandTranscripts;
    Kv::InteractiveCommandRegistrations interactiveCommands;
    Kv::CollaborationRegistrations collaboration;
    Kv::PresetRegistrations presets;
    // The common units load around the named views' wrapper factories.
    Kr::InterfaceRegister menuItemInterface{Kr::identityOf<Kv::MenuItem>()};
    Kv::NamedViewDMRegistrations namedViewWrappers;
    Kv::CommonUnitRegistrations commonUnits;
    Kv::DataModelRegistrations dataModel;
    Kv::EnvironmentRegistrations environments;
    Kv::InputRegistrations inputs;
    Kv::ManipulatorRegistrations manipulators;
    Kv::MessageRegistrations messages;
    Kv::SelectionRegistrations selections;
    Kv::SessionRegistrations sessions;
    Kv::NotifierSelfCheckRegistrations notifierSelfChecks;
    KvClientAddIn addIn;
    TextCommandSubjectAreaKvRaveriVozu subjectArea;
    Kv::NavigationTableRegistrations navigationTables;
};

LoadedLibrary s_library;

} // namespace

extern "C" KV_API Kr::IAddIn* GetIAddIn()
{
    return &s_library.addIn;
}

namespace Kr {

std::string KvClientAddInIdentifier()
{
    return "RaveriVozu";
}

} // namespace Kr

namespace Kv::MissingXRefDIUtil {

Kr::UniqueString* strIgnoreBUCompute()
{
    return Kr::UniqueString::find("IgnoreBUCompute", true);
}

} // namespace Kv::MissingXRefDIUtil
