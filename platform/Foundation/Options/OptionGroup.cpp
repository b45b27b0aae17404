#include "Foundation/Options/OptionGroup.h"

#include "Foundation/Data/XML.h"
#include "Foundation/Files/FileUtil.h"
#include "Foundation/Files/PathInfo.h"
#include "Foundation/Files/ScopedFileLock.h"
#include "Foundation/Files/SettingsFile.h"
#include "Foundation/Options/Option.h"
#include "Foundation/Options/OptionMgr.h"
#include "Foundation/Status.h"
#include "Foundation/TextConversion.h"

#include <algorithm>
#include <exception>

namespace Kr {

const std::wstring& globalOptionFileName()
{
    static const std::wstring name = L"GlobalOptions";
    return name;
}
const std::wstring& uiOptionFileName()
{
    static const std::wstring name = L"UIOptions";
    return name;
}
const std::wstring& machineSpecificOptionFileName()
{
    static const std::wstring name = L"MachineSpecificOptions";
    return name;
}
const std::wstring& serverOptionFileName()
{
    static const std::wstring name = L"ServerOptions";
    return name;
}

namespace {

// The shared file: <Options><OptionGroup id="..."><Option id="..." Value="..."/>...</OptionGroup></Options>
const XMLString rootName(L"Options");
const XMLString groupName(L"OptionGroup");
const XMLString entryName(L"Option");
const XMLString idAttribute(L"id");
const XMLString valueAttribute(L"Value");

XMLNode findGroup(const XMLDocument& document, const std::string& id)
{
    for (auto node : document.root().childNodes())
        if (node.name() == groupName && node[idAttribute].asHString() == id)
            return node;
    return {};
}

} // namespace

OptionGroup::OptionGroup(std::string_view id, std::wstring name, std::wstring tooltip)
    : m_id(UniqueString::find(id))
    , m_name(std::move(name))
    , m_tooltip(std::move(tooltip))
{
    OptionMgr::get()->add(this);
}

OptionGroup::~OptionGroup()
{
    OptionMgr::get()->remove(this);
    for (auto* shown : m_rendered)
        std::erase(shown->m_renderedIn, this);
    // Options still here are the group's own. Each is taken from the list before it is deleted;
    // one that a client's option deletes as it goes leaves the list itself, as one deleted before
    // its group does.
    while (!m_options.empty()) {
        auto* option = m_options.front();
        m_options.erase(m_options.begin());
        option->m_group = nullptr;
        delete option;
    }
}

void OptionGroup::adopt(OptionBase* option)
{
    m_options.push_back(option);
}

void OptionGroup::release(OptionBase* option)
{
    std::erase(m_options, option);
}

bool OptionGroup::walks(const OptionBase* option, std::uint64_t made) const
{
    // A listed option lives, as it leaves the group when it is deleted.
    return std::find(m_options.begin(), m_options.end(), option) != m_options.end() && option->m_made.count() <= made;
}

bool OptionGroup::lives(const OptionGroup* group, std::uint64_t serial)
{
    return OptionMgr::get()->isLive(group, serial);
}

void OptionGroup::optionChanged(OptionBase* option)
{
    m_dirty = true;
    onOptionChanged(option);
}

OptionBase* OptionGroup::option(std::string_view id) const
{
    auto it = std::find_if(m_options.begin(), m_options.end(), [&](OptionBase* o) { return o->id()->name() == id; });
    return it == m_options.end() ? nullptr : *it;
}

void OptionGroup::addRenderedOption(OptionBase* option)
{
    if (!option || std::find(m_rendered.begin(), m_rendered.end(), option) != m_rendered.end())
        return;
    m_rendered.push_back(option);
    option->m_renderedIn.push_back(this);
}

const std::wstring* OptionGroup::dynamicStub(std::string_view id) const
{
    auto it = std::find_if(m_stubs.begin(), m_stubs.end(), [&](const auto& stub) { return stub.first == id; });
    return it == m_stubs.end() ? nullptr : &it->second;
}

bool OptionGroup::populateFromDynamicStub(OptionBase* option, const std::wstring* stub)
{
    if (!option)
        return false;
    if (!stub)
        stub = dynamicStub(option->id()->name());
    if (!stub)
        return false;
    // Taking over a stored value is no change to save.
    const bool wasDirty = m_dirty;
    const std::uint64_t serial = m_serial;
    const bool taken = option->fromString(*stub);
    if (lives(this, serial))
        m_dirty = wasDirty;
    return taken;
}

bool OptionGroup::resetOption(std::string_view id)
{
    auto* found = option(id);
    if (!found)
        return false;
    found->resetToDefault();
    return true;
}

void OptionGroup::reset(Status& status, bool all)
{
    // Each change reaches the group's hook and the option listeners, which may delete options and
    // make others, or the group itself.
    const std::uint64_t made = OptionBase::optionsMade();
    const std::uint64_t serial = m_serial;
    for (auto* option : std::vector(m_options))
        if (walks(option, made)) {
            option->resetToDefault();
            if (!lives(this, serial))
                return;
        }
    onReset(status, all);
    if (lives(this, serial))
        postReset();
}

std::wstring OptionGroup::persistFile(std::vector<std::wstring>& alternatives)
{
    return onPersistFile(alternatives);
}

bool OptionGroup::load(Status& status, bool)
{
    std::vector<std::wstring> alternatives;
    const auto path = persistFile(alternatives);
    const std::uint64_t serial = m_serial;
    if (onLoad(path, status))
        return true;
    for (const auto& alternative : alternatives) {
        if (!lives(this, serial))
            return false;
        Status attempt;
        if (onLoad(alternative, attempt)) {
            // Found in an older place: the next save writes the current file.
            if (lives(this, serial))
                m_dirty = true;
            return true;
        }
    }
    return false;
}

bool OptionGroup::save(Status& status)
{
    std::vector<std::wstring> alternatives;
    return onSave(persistFile(alternatives), status);
}

void OptionGroup::reload(Status& status)
{
    const std::uint64_t serial = m_serial;
    const bool loaded = load(status, true);
    if (!lives(this, serial))
        return;
    std::vector<std::wstring> alternatives;
    onOptionsReloaded(loaded, persistFile(alternatives), status);
}

void OptionGroup::onOptionsReloaded(bool, const std::wstring&, Status&) {}

std::wstring OptionGroup::onPersistFile(std::vector<std::wstring>&)
{
    const auto folder =
        m_machineSpecific ? PathInfo::bootstrapOptionsDirectory(true) : PathInfo::optionsDirectory(true);
    const auto& name = m_machineSpecific ? machineSpecificOptionFileName() : globalOptionFileName();
    return toWidePath(folder / toPath(name + L".xml"));
}

bool OptionGroup::onLoad(const std::wstring& path, Status& status)
{
    if (path.empty())
        return false;
    std::string text;
    std::wstring reason = L"it cannot be locked";
    FileUtil::ReadResult read;
    try {
        ScopedFileLock lock(toUtf8(path));
        read = FileUtil::readFile(toPath(path), text, &reason);
    } catch (const std::exception&) {
        read = FileUtil::ReadResult::Unreadable;
    }
    // A missing file is the normal first run: nothing to read, nothing to report.
    if (read == FileUtil::ReadResult::Missing)
        return false;
    if (read == FileUtil::ReadResult::Unreadable) {
        status.addWarning(L"The option file " + path + L" cannot be read: " + reason + L".", "OptionFileUnreadable");
        return false;
    }
    XMLDocument document;
    if (!document.parse(text)) {
        status.addWarning(L"The option file " + path + L" is damaged. " + document.parseError(), "OptionFileDamaged");
        return false;
    }
    const auto element = findGroup(document, id());
    if (!element)
        return false;

    m_stubs.clear();
    for (auto entry : element.childNodes())
        if (entry.name() == entryName && entry.attributeExists(idAttribute))
            m_stubs.emplace_back(entry[idAttribute].asHString(), entry[valueAttribute].asStr());
    const std::uint64_t made = OptionBase::optionsMade();
    const std::uint64_t serial = m_serial;
    for (auto* option : std::vector(m_options))
        if (walks(option, made))
            if (const auto* stub = dynamicStub(option->id()->name())) {
                option->fromString(*stub);
                // Gone, the group answers that nothing loaded, so that neither the caller nor a
                // derived load that goes on once the file was read reaches it.
                if (!lives(this, serial))
                    return false;
            }
    m_dirty = false;
    return true;
}

bool OptionGroup::onSave(const std::wstring& path, Status& status)
{
    if (path.empty())
        return false;
    // Whatever stops the save, the file is told once as not saved.
    const auto notSaved = [&](const std::wstring& reason, std::wstring message, const char* code) {
        FileUtil::reportNotSaved(toPath(path), reason);
        status.addError(std::move(message), code);
        return false;
    };
    const std::uint64_t serial = m_serial;
    // The group's stored entries once the file is written.
    std::vector<std::pair<std::string, std::wstring>> entries;
    try {
        // One hold over the read, the merge and the write keeps another process's save of a
        // neighbouring group from being lost in between.
        ScopedFileLock lock(toUtf8(path));
        std::string text;
        std::wstring reason;
        const auto read = FileUtil::readFile(toPath(path), text, &reason);
        if (read == FileUtil::ReadResult::Unreadable) {
            // Replacing a file we cannot read would lose the other groups in it.
            return notSaved(L"it could not be read (" + reason + L"), so it is not written over",
                            L"The option file " + path + L" cannot be read (" + reason + L"), so it is not rewritten.",
                            "OptionFileUnreadable");
        }
        XMLDocument document;
        if (read == FileUtil::ReadResult::Missing || !document.parse(text) || document.root().name() != rootName) {
            // The other groups that a damaged file held are not lost with it: it is kept aside.
            if (!text.empty() && FileUtil::keepDamaged(toPath(path), text).empty())
                return notSaved(SettingsFile::keepingFailed,
                                L"The option file " + path
                                    + L" is damaged and cannot be kept aside, so it is not rewritten.",
                                "OptionFileDamaged");
            // Keeping it aside told the file listeners, which may have destroyed the group, changed
            // it, or saved another group of the file meanwhile, whose entries stay.
            if (!lives(this, serial))
                return false;
            std::string now;
            if (FileUtil::readFile(toPath(path), now) != FileUtil::ReadResult::Ok || !document.parse(now)
                || document.root().name() != rootName)
                document.setRoot(document.createNode(rootName));
        }

        // Taken once the listeners were told: the file's order first, then options new to it.
        for (const auto& [key, stored] : m_stubs) {
            const auto* known = option(key);
            if (!known)
                entries.emplace_back(key, stored);
            else if (known->persist())
                entries.emplace_back(key, known->toString());
        }
        for (auto* known : m_options) {
            const auto& key = known->id()->name();
            if (known->persist() && !dynamicStub(key))
                entries.emplace_back(key, known->toString());
        }

        auto element = findGroup(document, id());
        if (element) {
            for (auto old : element.childNodes())
                element.remove(old);
        } else {
            element = document.createNode(groupName);
            element[idAttribute] = id();
            document.root().pushBack(element);
        }
        for (const auto& [key, value] : entries) {
            auto entry = document.createNode(entryName);
            entry[idAttribute] = key;
            entry[valueAttribute] = value;
            element.pushBack(entry);
        }
        if (!FileUtil::writeTextFile(toPath(path), document.toString(true), &reason))
            return notSaved(reason, L"The option file " + path + L" cannot be written: " + reason + L".",
                            "OptionFileNotSaved");
    } catch (const std::exception& error) {
        return notSaved(L"it cannot be locked (" + fromUtf8(error.what()) + L")",
                        L"The option file " + path + L" cannot be locked.", "OptionFileLocked");
    }
    m_stubs = std::move(entries);
    m_dirty = false;
    return true;
}

} // namespace Kr
