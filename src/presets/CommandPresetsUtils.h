#pragma once
// What the preset sets and the preset options share: locked access to their files and the schema
// version those files state, the preset transaction that batches saving, and the switch that
// silences a set's events.

#include "Common/Export.h"

#include "Foundation/Data/JSON.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Kr {
class Status;
}

namespace Kv {

class CommandPresets;

namespace CommandPresetsUtils {

/// The whole file under the cross-process lock of its path. On failure (a missing file too) adds
/// one "CommandPresetsFailedToLoad" warning and answers what was read, usually nothing. Never throws.
KV_API std::string procSafeReadTextFile(const std::wstring& path, Kr::Status& status);

/// Writes the file under the lock, through a temporary file that replaces it. On failure adds one
/// "CommandPresetsFailedToSave" warning, tells the failure through `Kr::FileUtil::reportNotSaved`
/// and answers false. Never throws.
bool procSafeWriteTextFile(const std::wstring& path, const std::string& text, Kr::Status& status);

/// Adds the "CommandPresetsFailedToSave" warning, as a failed `procSafeWriteTextFile` does.
void reportFailedWrite(const std::wstring& path, Kr::Status& status);

/// How a locked edit of a file ended.
enum class FileEdit {
    Written,
    /// The edit asked for nothing to be written.
    Unchanged,
    /// The file is there but could not be read (or locked): nothing was written.
    ReadFailed,
    /// The new text could not be written: the file is as it was.
    WriteFailed,
};

/// What an edit asks to write in place of the old text.
struct EditedText {
    std::string text;
    /// The old text could not be understood, so that the new one does not carry what it held:
    /// the old text is kept beside the file before the new one replaces it.
    bool replacesDamaged = false;
};

/// The text of the file as the edit sees it: empty when the file is missing or empty. Nothing
/// when nothing is to be written.
using FileEditor = std::function<std::optional<EditedText>(const std::string& text)>;

/// Reads, edits and writes one file while holding its lock throughout, so that no other
/// instance writes between the read and the write. A missing file reaches the editor as empty
/// text; a file that exists and cannot be read (a FIFO, a device, too large) never reaches it
/// and is left alone. A failed read adds the "CommandPresetsFailedToLoad" warning, with the
/// reason below it; a failed write, or a damaged old text that could not be kept aside, is
/// WriteFailed, and its status entry is left to the caller. Either way the file is not saved,
/// which is told through `Kr::FileUtil::reportNotSaved`. Keeping a damaged old text aside tells
/// the file listeners too; `goesOn`, when given, is asked then, and false ends the edit there as
/// Unchanged, with nothing written or told, for an editor whose owner a listener destroyed.
/// Otherwise the file is read again and edited anew, so that what the listeners changed is
/// written: the editor runs once more for each time the listeners were told. What the editor or a
/// file listener throws goes on, with nothing written and nothing reported.
KV_API FileEdit procSafeEditTextFile(const std::wstring& path, Kr::Status& status, const FileEditor& edit,
                                     const std::function<bool()>& goesOn = {});

/// The object under a preset file's root name and the schema version it states in "ver".
struct VersionedRoot {
    Kr::JSONRef root;
    int version;
};

/// The file read as `procSafeReadTextFile` reads it. Nothing when it could not be read, is empty
/// or no JSON, or has no object under ROOT stating a whole-number version; a text that is no JSON
/// or nests too deeply adds the warning of a failed read, with a note that says why.
std::optional<VersionedRoot> procSafeReadVersionedFile(const std::wstring& path, const char* root, Kr::Status& status);

/// The text of a preset file opened for rewriting the object under its root name at schema
/// version 0, keeping every other member as it stands.
class VersionedFileEdit {
public:
    VersionedFileEdit(const std::string& text, const char* root);

    /// The text was empty or no JSON: the edit starts from an empty object, and must be written.
    bool damaged() const { return m_damaged; }
    /// Says that the edit is dropping a part of the text that it could not read. A text that is
    /// no JSON, no object, or has a root member that is no object, is such a text already.
    void dropsUnreadablePart() { m_unreadable = true; }
    /// The object under the root name states a newer schema version, which this one must not
    /// overwrite.
    bool newerSchema() const;
    /// Nothing of the text was found unreadable.
    bool readable() const { return !m_unreadable; }
    /// The text holds an object under the root name.
    bool hasRoot() const { return m_document[m_root].isObject(); }
    /// The object under the root name, made one if it was not, stating version 0.
    Kr::JSONRef root();
    std::string text() const { return m_document.stringify(true); }
    /// The text to write; the old text is kept aside first when the edit could not read all of it.
    EditedText edited() const { return {text(), m_unreadable}; }

private:
    Kr::JSONNode m_document;
    std::string m_root;
    bool m_damaged;
    bool m_unreadable;
};

/// While any holder keeps it, preset operations share one transaction; when the last holder lets
/// it go the option manager saves the dirty option groups once, if the first holder asked for it.
class KV_API CommandPresetsTransactionWrapper {
public:
    /// The live wrapper, or a new one with `saveOnRelease`; never empty.
    static std::shared_ptr<CommandPresetsTransactionWrapper> get(bool saveOnRelease);
    ~CommandPresetsTransactionWrapper();
    CommandPresetsTransactionWrapper(const CommandPresetsTransactionWrapper&) = delete;
    CommandPresetsTransactionWrapper& operator=(const CommandPresetsTransactionWrapper& other)
    {
        m_saveOnRelease = other.m_saveOnRelease;
        return *this;
    }

private:
    explicit CommandPresetsTransactionWrapper(bool saveOnRelease)
        : m_saveOnRelease(saveOnRelease)
    {
    }

    bool m_saveOnRelease;
    static std::weak_ptr<CommandPresetsTransactionWrapper> sOneAndOnly;
};

/// For its scope, suspends (or with false lets through) the events of one preset set, then
/// restores what it found. Events fired meanwhile are lost, not replayed. A null set is left alone,
/// and so is a set that went within the scope.
class KV_API CommandPresetsEventSuspender {
public:
    CommandPresetsEventSuspender(CommandPresets* presets, bool suspend);
    ~CommandPresetsEventSuspender();
    CommandPresetsEventSuspender(const CommandPresetsEventSuspender&) = delete;
    CommandPresetsEventSuspender& operator=(const CommandPresetsEventSuspender&) = default;

private:
    CommandPresets* m_presets;
    /// The set's, as an event source: expired once the set is freed.
    std::weak_ptr<const void> m_lifetime;
    bool m_previous = false;
};

} // namespace CommandPresetsUtils

} // namespace Kv
