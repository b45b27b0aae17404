#include "Inputs/ToolProperties/ToolPropertiesCommandInput.h"

#include "Common/CompanionClassFactoryImpl.h"
#include "Common/Info/Info.h"
#include "Common/Info/LocalizedString.h"
#include "Common/Info/ToolTipInfo.h"
#include "Common/Menus/MenuItem.h"
#include "Foundation/AppLog.h"
#include "Foundation/Tasks/Application.h"
#include "Foundation/Tasks/Task.h"
#include "Foundation/Text/StringTable.h"
#include "Inputs/CommandInputSet.h"
#include "Inputs/FreeingNotice.h"
#include "Inputs/Groups/CommandInputGroup.h"
#include "Inputs/JSON/InputInterfaces.h"
#include "Inputs/Tables/TableCIWrapper.h"
#include "Inputs/Tables/TableCommandInput.h"

#include <algorithm>
#include <cwctype>
#include <iterator>

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::ToolPropertiesCommandInput);

namespace Kv {

std::vector<ToolPropertiesCommandInput*> ToolPropertiesCommandInput::s_toolPropertyCommandInputs;

namespace {

std::wstring emptyLocalizedText()
{
    return Kr::StringTable::getLocalizedString("KvRaveriVozu", std::string(), std::string(), false);
}

void destroyAll(std::vector<CommandInputSet*>& sets)
{
    // The goodbyes of one set's inputs reach listeners that may destroy another of the sets: each
    // is kept until all are done, and one already gone is skipped.
    Lifetime::Walk<CommandInputSet> walk;
    for (CommandInputSet* set : std::exchange(sets, {}))
        walk.keep(set);
    walk.tell([](CommandInputSet* set) { set->destroy(); });
}

bool equalIgnoringCase(const std::wstring& a, const std::wstring& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
               return std::towupper(static_cast<wint_t>(x)) == std::towupper(static_cast<wint_t>(y));
           });
}

} // namespace

ToolPropertiesCommandInput* ToolPropertiesCommandInput::make(const std::wstring& name, const Kr::ToolPropertySet* set,
                                                             IToolPropertiesAdapter* adapter)
{
    // The panel's companions and the listeners of what it makes may close it as it is made, alone
    // or with its set (a companion of the set, even as the set is made): the set made for it, which
    // nobody else holds, goes with it, and the maker gets null.
    CommandInputSet* inputSet = CommandInputSet::make(nullptr);
    if (!inputSet)
        return nullptr;
    const Call keptSet(*inputSet);
    auto* info = new Info(name, set ? set->name() : std::wstring(), nullptr);
    info->markAsNeedingDeletion(true);
    auto* panel = new ToolPropertiesCommandInput(inputSet, set, 1, info, adapter);
    if (!panel->postCreation())
        return nullptr;
    {
        const Call kept(*panel);
        if (kept.lives())
            panel->initializeToolPropertiesCommandInputs();
        if (kept.lives())
            return panel;
    }
    if (keptSet.lives())
        inputSet->destroy();
    return nullptr;
}

ToolPropertiesCommandInput::ToolPropertiesCommandInput(CommandInputSet* set, const Kr::ToolPropertySet* properties,
                                                       std::uint8_t id, Info* info, IToolPropertiesAdapter* adapter)
    : CommandInput<double>(set, id, info)
    , m_set(properties)
    , m_adapter(adapter)
    , m_contextInputSet(nullptr, contextInputSetNotification, this)
    , m_panelInputSet(nullptr, panelInputSetNotification, this)
    , m_visible(false, visibleNotification, this)
    , m_collapsed(false, collapsedNotification, this)
    , m_footerButtonText(emptyLocalizedText(), footerButtonTextNotification, this)
{
    s_toolPropertyCommandInputs.push_back(this);
    queueCompanionCreation<ToolPropertiesCommandInput>();
}

ToolPropertiesCommandInput::~ToolPropertiesCommandInput()
{
    s_toolPropertyCommandInputs.erase(
        std::remove(s_toolPropertyCommandInputs.begin(), s_toolPropertyCommandInputs.end(), this),
        s_toolPropertyCommandInputs.end());
    cleanupBindings();
    for (const auto& notice : std::exchange(m_leavingNotices, {}))
        notice->unsubscribe(this);
    for (const auto& [set, notice] : std::exchange(m_contextSetNotices, {}))
        notice->unsubscribe(this);
    CommandInputEventSource::get().unsubscribe(this);
    m_tableWrappers.clear();
    if (CommandInputSet* context = std::exchange(m_ownedContextSet, nullptr))
        context->destroy();
    destroyAll(*m_replacedContextSets);
}

void ToolPropertiesCommandInput::onFreeing() noexcept
{
    tellDestroyingAsFreed(*this);
    releaseCompanions();
}

void ToolPropertiesCommandInput::onDestroyedInCall()
{
    // Freed only as the call returns: till then nothing may find the panel, neither a replayed
    // line looking for one of its inputs nor a property or an input telling it of a change.
    CommandInput<double>::onDestroyedInCall();
    std::erase(s_toolPropertyCommandInputs, this);
    cleanupBindings();
    CommandInputEventSource::get().unsubscribe(this);
}

Kr::UniqueString* ToolPropertiesCommandInput::factoryId() const
{
    static Kr::UniqueString* const id = Kr::UniqueString::find("crva::core::ToolPropertiesCommandInput");
    return id;
}

std::vector<ToolPropertiesCommandInput*> ToolPropertiesCommandInput::getToolPropertyCommandInputs()
{
    return s_toolPropertyCommandInputs;
}

std::string ToolPropertiesCommandInput::getToolPropertySetId() const
{
    return m_set ? m_set->toolPropertySetId() : std::string();
}

bool ToolPropertiesCommandInput::removeToolPropertyCommandInputFromVec(CommandInputBase* input)
{
    // The place of a destroyed input is no input of the list.
    if (!input)
        return false;
    const auto found = std::find(m_toolPropertyInputs.begin(), m_toolPropertyInputs.end(), input);
    if (found == m_toolPropertyInputs.end())
        return false;
    m_toolPropertyInputs.erase(found);
    return true;
}

bool ToolPropertiesCommandInput::removeTableCIWrapperfromMap(const Kr::IToolProperty* property)
{
    const auto found = std::find_if(m_tableWrappers.begin(), m_tableWrappers.end(),
                                    [property](const auto& pair) { return pair.first == property; });
    if (found == m_tableWrappers.end())
        return false;
    m_tableWrappers.erase(found);
    return true;
}

std::vector<CommandInputBase*> ToolPropertiesCommandInput::getAllToolPropertyCommandInputs() const
{
    std::vector<CommandInputBase*> all;
    if (m_contextInputSet.get())
        m_contextInputSet.get()->inputs(all);
    std::copy_if(m_toolPropertyInputs.begin(), m_toolPropertyInputs.end(), std::back_inserter(all),
                 [](const CommandInputBase* input) { return input != nullptr; });
    return all;
}

const CommandInputBase* ToolPropertiesCommandInput::getPanelInput(const std::wstring& name) const
{
    const auto matches = [&name](const CommandInputBase* input) {
        return input && input->info() && equalIgnoringCase(input->info()->key(), name);
    };
    for (const CommandInputBase* input : getAllToolPropertyCommandInputs()) {
        if (matches(input))
            return input;
        const auto* table = dynamic_cast<const TableCommandInput*>(input);
        if (!table)
            continue;
        if (matches(table->commandInputGroup()))
            return table->commandInputGroup();
        for (int index = 0; index < table->numberOfGroupItems(); ++index)
            if (const CommandInputBase* item = table->groupItemAt(index); matches(item))
                return item;
    }
    return nullptr;
}

void ToolPropertiesCommandInput::setFooterButtonText(const std::wstring& text)
{
    // A listener of the first telling may close the panel: the second is not made then.
    const Call call(*this);
    m_footerButtonText.set(text);
    if (call.lives())
        footerButtonTextNotification->notify(m_footerButtonText.get());
}

void ToolPropertiesCommandInput::collapseToolPropertiesGroup(const std::wstring& groupName, bool collapse)
{
    const auto found = m_groupsByName.find(groupName);
    if (found == m_groupsByName.end() || !found->second)
        return;
    CommandInputGroup* group = found->second;
    const int expanded = CommandInputGroup::eExpandedBit;
    group->value(collapse ? (group->value() & ~expanded) : (group->value() | expanded));
}

Info* ToolPropertiesCommandInput::getInfo(const std::wstring& id, const Kr::IToolProperty* property)
{
    if (m_adapter)
        if (Info* info = m_adapter->getPropertyInfo(id, property))
            return info;
    auto* info = new Info(id, property ? property->label() : std::wstring(), nullptr);
    info->markAsNeedingDeletion(true);
    return info;
}

// --- Building ----------------------------------------------------------------------------------

void ToolPropertiesCommandInput::initializeToolPropertiesCommandInputs()
{
    // Each input made and each announcement reach listeners that may close the panel: it stops there.
    const Call call(*this);
    if (m_set) {
        m_set->bindForPropSetChangeEvent([this] { onToolPropertySetContentChanged(); });
        if (std::find(m_boundSets.begin(), m_boundSets.end(), m_set) == m_boundSets.end())
            m_boundSets.push_back(m_set);
        createCommandInputsFromToolProperties(commandInputSet(), m_set->rows(), false);
        if (!call.lives())
            return;
    }
    m_panelInputSet.set(commandInputSet());
    if (!call.lives())
        return;
    inputsCreated->notify(true);
    if (call.lives())
        processContextToolProperties();
}

void ToolPropertiesCommandInput::processContextToolProperties()
{
    // The old inputs' goodbyes, the announcement of the set's going and the new inputs as they are
    // made reach listeners that may close the panel: no new set is made or announced for a panel
    // that is gone. They may also change the context rows, which rebuilds the context from inside
    // this rebuild: the context built there is the newest, and stands.
    const Call call(*this);
    if (CommandInputSet* old = std::exchange(m_ownedContextSet, nullptr)) {
        releaseContextSet(old);
        if (!call.lives() || m_ownedContextSet)
            return;
    }
    if (m_contextInputSet.get()) {
        m_contextInputSet.set(nullptr);
        if (!call.lives() || m_ownedContextSet)
            return;
    }
    // A companion of the new set may destroy it as it is made: the panel is left without a context.
    CommandInputSet* built = CommandInputSet::make(nullptr);
    if (!built)
        return;
    m_ownedContextSet = built;
    hearGoingOf(built);
    bool current = true;
    {
        // A listener of a new context input may destroy the set that holds it, or change the
        // context rows, which rebuilds the context from inside this building: the panel keeps the
        // context it ends with, none or the newer one.
        const Call keptContext(*built);
        if (m_set)
            createCommandInputsFromToolProperties(built, m_set->contextRows(), true);
        if (!keptContext.lives() && m_ownedContextSet == built)
            m_ownedContextSet = nullptr;
        current = keptContext.lives() && m_ownedContextSet == built;
    }
    if (call.lives() && current)
        m_contextInputSet.set(built);
}

void ToolPropertiesCommandInput::releaseContextSet(CommandInputSet* set)
{
    if (m_reportsUnderWay == 0) {
        set->destroy();
        return;
    }
    // The input that reports is still on the stack below the panel, inside its own setter or
    // event firing; what it and its siblings report from now on is no longer the panel's concern.
    std::vector<CommandInputBase*> inputs;
    set->inputs(inputs);
    for (const CommandInputBase* input : inputs)
        CommandInputEventSource::get().unsubscribe(this, input);
    m_replacedContextSets->push_back(set);
    Kr::Application::addIdleTask(Kr::LambdaTask::make([replaced = std::weak_ptr(m_replacedContextSets)] {
        if (const auto sets = replaced.lock())
            destroyAll(*sets);
    }));
}

void ToolPropertiesCommandInput::rememberBinding(const Kr::IToolProperty* property)
{
    if (property && std::find(m_boundProperties.begin(), m_boundProperties.end(), property) == m_boundProperties.end())
        m_boundProperties.push_back(property);
}

void ToolPropertiesCommandInput::hearLeavingOf(CommandInputSet* set)
{
    if (!set)
        return;
    const auto& notice = set->inputRemovedNotification();
    if (std::find(m_leavingNotices.begin(), m_leavingNotices.end(), notice) != m_leavingNotices.end())
        return;
    m_leavingNotices.push_back(notice);
    notice->subscribe(this, [this](CommandInputBase* input) { forgetIfDestroyed(input); });
}

void ToolPropertiesCommandInput::forgetIfDestroyed(const CommandInputBase* input)
{
    // A listener, a parent going with its children or a tab page removed may destroy an input of
    // the panel: its set tells of it as it says goodbye, and the panel never reaches it again. Its
    // place in the list stays, empty, for whoever walks the list meanwhile.
    if (!input || !input->destroyed())
        return;
    std::replace(m_toolPropertyInputs.begin(), m_toolPropertyInputs.end(), const_cast<CommandInputBase*>(input),
                 static_cast<CommandInputBase*>(nullptr));
    std::erase_if(m_groupsByName, [input](const auto& entry) { return entry.second == input; });
}

void ToolPropertiesCommandInput::hearGoingOf(CommandInputSet* set)
{
    const auto& notice = set->destroyingNotification();
    m_contextSetNotices.emplace_back(set, notice);
    notice->subscribe(this, [this, set] { forgetContextSet(set); });
}

void ToolPropertiesCommandInput::forgetContextSet(const CommandInputSet* set)
{
    // The panel destroys its context sets as it replaces them and as it goes, and holds none of
    // them then. Anyone else may destroy one too: the owner's code, or a listener of one of its
    // inputs. The panel forgets it, and one it shows it announces gone.
    std::erase_if(m_contextSetNotices, [set](const auto& entry) { return entry.first == set; });
    std::erase(*m_replacedContextSets, set);
    if (set != m_ownedContextSet)
        return;
    m_ownedContextSet = nullptr;
    if (m_contextInputSet.get() != set)
        return;
    if (destroyed()) {
        m_contextInputSet.store(nullptr);
        return;
    }
    const Call call(*this);
    m_contextInputSet.set(nullptr);
}

void ToolPropertiesCommandInput::cleanupBindings()
{
    for (const auto* set : m_boundSets)
        set->bindForPropSetChangeEvent(nullptr);
    for (const auto* property : m_boundProperties) {
        property->clearBindings();
        property->unbindPropertyEnabledEvent();
        property->unbindTooltipChangedEvent();
    }
    m_boundSets.clear();
    m_boundProperties.clear();
}

} // namespace Kv
