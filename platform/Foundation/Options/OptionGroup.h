#pragma once

#include "Foundation/Export.h"
#include "Foundation/UniqueString.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Kr {

class OptionBase;
class Status;

/// Base names of the shared option files; the callers append ".xml".
KR_PLATFORM_API const std::wstring& globalOptionFileName();
KR_PLATFORM_API const std::wstring& uiOptionFileName();
KR_PLATFORM_API const std::wstring& machineSpecificOptionFileName();
KR_PLATFORM_API const std::wstring& serverOptionFileName();

/// A group of persisted settings. It owns its options, registers with the option manager for its
/// lifetime, and loads and saves through its hooks.
///
/// The stock hooks keep the group in an XML file that several groups share: one element per
/// group, one entry per option. Saving one group rewrites only its own element, under the file's
/// cross-process lock, and keeps the other groups as they are on disk. Entries that the file
/// holds for options not (yet) made in this process are kept as stubs: a dynamic option made
/// later takes its value from its stub, and a save writes the remaining stubs back unchanged.
/// A derived group may instead keep a file of its own by overriding `onLoad`, `onSave`,
/// `onDirty` and `onPersistFile`.
///
/// A group that its hook or a listener of one of its options destroys while it resets, loads,
/// reloads or takes a stored value ends that call there: nothing more of it runs, its later
/// options, hooks and dirty mark included; the stock `onLoad` that it ends answers that nothing
/// loaded. So does the stock `onSave` of a group that a file listener destroys as its damaged
/// file is kept aside: it answers that nothing was saved, and writes nothing. What such a listener
/// changes in a group that stays, or saves of another group of the file, the save keeps and writes.
class KR_PLATFORM_API OptionGroup {
public:
    virtual ~OptionGroup();
    OptionGroup(const OptionGroup&) = delete;
    OptionGroup& operator=(const OptionGroup&) = delete;

    const std::string& id() const { return m_id->name(); }
    UniqueString* uniqueId() const { return m_id; }
    const std::wstring& name() const { return m_name; }
    const std::wstring& tooltip() const { return m_tooltip; }

    void machineSpecific(bool value) { m_machineSpecific = value; }
    bool machineSpecific() const { return m_machineSpecific; }

    /// The option of that id, or null.
    OptionBase* option(std::string_view id) const;
    const std::vector<OptionBase*>& options() const { return m_options; }
    /// Options of other groups that this group also shows; not owned.
    void addRenderedOption(OptionBase* option);
    const std::vector<OptionBase*>& renderedOptions() const { return m_rendered; }

    /// The stored text for an option id, or null when the last load or save had none.
    const std::wstring* dynamicStub(std::string_view id) const;
    /// Sets the option's value from `stub`, or from the stored text of its id when `stub` is
    /// null; false when there is none or it is not a value of the option.
    bool populateFromDynamicStub(OptionBase* option, const std::wstring* stub = nullptr);
    /// Puts one option back to its default; false when the group has no such option.
    bool resetOption(std::string_view id);
    /// Puts every option back to its default, then calls `onReset` and `postReset`.
    void reset(Status& status, bool all = false);

    /// Whether the group has unsaved changes, as `onDirty` answers.
    bool dirty() { return onDirty(); }
    void markDirty() { m_dirty = true; }

    /// The file the group is kept in, as `onPersistFile` answers; `alternatives` receives paths
    /// to read from when that file does not load (older places, other names).
    std::wstring persistFile(std::vector<std::wstring>& alternatives);
    /// Reads the group: its file, else the first alternative that loads, which marks the group
    /// dirty so that the next save writes the file. Answers whether anything loaded.
    bool load(Status& status, bool reloading = false);
    /// Writes the group to its file through `onSave`.
    bool save(Status& status);
    /// Loads again, then calls `onOptionsReloaded`.
    void reload(Status& status);

protected:
    OptionGroup(std::string_view id, std::wstring name, std::wstring tooltip = {});

    virtual void postReset() {}
    virtual void createOptionsIfNeeded() {}
    virtual void onOptionChanged(OptionBase*) {}
    virtual void onChoiceChanged(OptionBase*, const std::wstring&) {}
    virtual int order() { return 0; }
    virtual bool onDirty() { return m_dirty; }
    virtual bool onSave(const std::wstring& path, Status& status);
    virtual bool onLoad(const std::wstring& path, Status& status);
    virtual void onOptionsReloaded(bool loaded, const std::wstring& path, Status& status);
    /// The stock file: the machine-specific option file in the bootstrap options folder for a
    /// machine-specific group, else the global option file in the options folder.
    virtual std::wstring onPersistFile(std::vector<std::wstring>& alternatives);
    virtual void onSpecificOptionMigration(const std::wstring&) {}
    virtual void onReset(Status&, bool) {}
    virtual void onCancel() {}

    /// The group's mark, which tells it from a group made later at its address. A derived load or
    /// save that goes on across a call that may reach a client (a file listener) takes it before
    /// that call and asks `lives` after, as the stock ones do.
    std::uint64_t serial() const { return m_serial; }
    /// Whether GROUP, which had SERIAL as a call of it began, is still there: false once it was
    /// destroyed, also where another was made at its address. Reads nothing of the group.
    static bool lives(const OptionGroup* group, std::uint64_t serial);

private:
    friend class OptionBase;
    friend class OptionMgr;
    void adopt(OptionBase* option);
    void release(OptionBase* option);
    void optionChanged(OptionBase* option);
    /// Whether a walk of the options that began once MADE options were made tells OPTION: it is
    /// still the group's, and no other made since in the place of one that went.
    bool walks(const OptionBase* option, std::uint64_t made) const;

    UniqueString* m_id;
    std::wstring m_name;
    std::wstring m_tooltip;
    std::vector<OptionBase*> m_options;
    std::vector<OptionBase*> m_rendered;
    std::vector<std::pair<std::string, std::wstring>> m_stubs;
    bool m_machineSpecific = false;
    bool m_dirty = false;
    uint64_t m_serial = 0;
};

} // namespace Kr
