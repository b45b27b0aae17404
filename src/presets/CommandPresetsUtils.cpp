/*
 * Reads, writes and edits preset files under a lock, and holds the two scope objects that batch
 * saving and silence events. Plain reads and writes go through `underLock`, which turns every
 * exception into false; an edit takes its own lock, so that what its editor throws reaches the
 * caller. `VersionedFileEdit` is the in-memory half of an edit: built from the old text, asked for
 * `newerSchema`, changed through `root`, and turned into the new text by `edited`. Failures go to
 * the caller's status, and those that leave a file unsaved are also told through `reportNotSaved`.
 */
#include "presets/CommandPresetsUtils.h"

#include "Common/Info/LocalizedString.h"
#include "presets/CommandPresets.h"

#include "Foundation/Files/FileUtil.h"
#include "Foundation/Files/ScopedFileLock.h"
#include "Foundation/Files/SettingsFile.h"
#include "Foundation/Options/OptionMgr.h"
#include "Foundation/Status.h"
#include "Foundation/TextConversion.h"

namespace Kv::CommandPresetsUtils {

namespace {

// The reason becomes a note below the warning, and an empty reason leaves the warning alone.
void reportFailedRead(const std::wstring& path, const std::wstring& reason, Kr::Status& status)
{
    Kr::StatusCode warning = Kr::StatusCode::makeWarning(
        localizedString("CommandPresetsFailedToLoad", "Failed to load command presets file %1%.", path),
        "CommandPresets: Cannot load file.");
    if (!reason.empty())
        warning.addChild(Kr::StatusCode::makeNote(
            localizedString("CommandPresetsFileRefused", "The file %1% cannot be read: %2%.", path, reason)));
    status.add(std::move(warning));
}

// Callers put this into their reason before they try the lock, since a lock that throws has no
// chance to fill one in. It is worded to end a sentence such as "The file X cannot be read: ...".
const std::wstring kLockFailed = L"it cannot be locked";

/// Whether WORK succeeded while holding the cross-process lock of PATH; false when the lock could
/// not be taken.
bool underLock(const std::wstring& path, const std::function<bool()>& work)
{
    // What WORK throws is answered with false as well, which is what keeps the plain read and
    // write from throwing.
    try {
        Kr::ScopedFileLock lock(Kr::ToHString(path));
        return work();
    } catch (...) {
        return false;
    }
}

} // namespace

void reportFailedWrite(const std::wstring& path, Kr::Status& status)
{
    status.add(Kr::StatusCode::makeWarning(
        localizedString("CommandPresetsFailedToSave", "Failed to save command presets file %1%.", path),
        "CommandPresets: Cannot save file."));
}

std::string procSafeReadTextFile(const std::wstring& path, Kr::Status& status)
{
    std::string text;
    std::wstring reason = kLockFailed;
    // Anything but Ok counts as a failure here, a missing file included, whereas an edit fails on
    // Unreadable alone.
    if (!underLock(path, [&] {
            return Kr::FileUtil::readFile(Kr::toPath(path), text, &reason) == Kr::FileUtil::ReadResult::Ok;
        }))
        reportFailedRead(path, reason, status);
    return text;
}

bool procSafeWriteTextFile(const std::wstring& path, const std::string& text, Kr::Status& status)
{
    std::wstring reason = kLockFailed;
    if (underLock(path, [&] { return Kr::FileUtil::writeTextFile(Kr::toPath(path), text, &reason); }))
        return true;
    Kr::FileUtil::reportNotSaved(Kr::toPath(path), reason);
    reportFailedWrite(path, status);
    return false;
}

FileEdit procSafeEditTextFile(const std::wstring& path, Kr::Status& status, const FileEditor& edit,
                              const std::function<bool()>& goesOn)
{
    std::wstring reason;
    // The lambda gives every exit one place to be reported, after the lock, a local of it, has
    // been released.
    const FileEdit edited = [&] {
        // Only a lock that could not be taken fails the read here: what the editor throws, or a file
        // listener told as the damaged text is kept aside, goes on to the caller, with nothing written.
        std::optional<Kr::ScopedFileLock> lock;
        try {
            lock.emplace(Kr::ToHString(path));
        } catch (const std::exception& error) {
            reason = kLockFailed + L" (" + Kr::fromUtf8(error.what()) + L")";
            reportFailedRead(path, reason, status);
            return FileEdit::ReadFailed;
        } catch (...) {
            reason = kLockFailed;
            reportFailedRead(path, reason, status);
            return FileEdit::ReadFailed;
        }
        std::string text;
        // A missing file passes this test with empty text, so that the edit can create it.
        if (Kr::FileUtil::readFile(Kr::toPath(path), text, &reason) == Kr::FileUtil::ReadResult::Unreadable) {
            reportFailedRead(path, reason, status);
            // The warning above has already used the bare reason; this longer one is for the
            // not-saved report.
            reason = L"it could not be read (" + reason + L"), so it is not written over";
            return FileEdit::ReadFailed;
        }
        std::optional<EditedText> wanted = edit(text);
        // Empty new text counts as no edit, so an editor cannot blank a file through this
        // function.
        if (!wanted || wanted->text.empty())
            return FileEdit::Unchanged;
        // What could not be read must outlive the new text: without a copy, nothing is written.
        // Keeping it aside tells the file listeners, which may change what the editor writes, or
        // the file itself: the edit runs again over the file as it is then. Other damage that a
        // listener wrote is kept aside too, and the listeners told once more, once.
        for (int kept = 0; kept < 2 && wanted->replacesDamaged && !text.empty(); ++kept) {
            if (Kr::FileUtil::keepDamaged(Kr::toPath(path), text).empty()) {
                reason = Kr::SettingsFile::keepingFailed;
                return FileEdit::WriteFailed;
            }
            // Asked before the editor is called again, as the editor may use an owner that is gone
            // by now.
            if (goesOn && !goesOn())
                return FileEdit::Unchanged;
            std::string now;
            if (Kr::FileUtil::readFile(Kr::toPath(path), now, &reason) == Kr::FileUtil::ReadResult::Unreadable) {
                reportFailedRead(path, reason, status);
                reason = L"it could not be read (" + reason + L"), so it is not written over";
                return FileEdit::ReadFailed;
            }
            // Runs even when the file did not change, because the listeners may have changed the
            // state that the editor writes from.
            wanted = edit(now);
            if (!wanted || wanted->text.empty())
                return FileEdit::Unchanged;
            if (now == text)
                break;
            text = std::move(now);
        }
        return Kr::FileUtil::writeTextFile(Kr::toPath(path), wanted->text, &reason) ? FileEdit::Written
                                                                                    : FileEdit::WriteFailed;
    }();
    if (edited == FileEdit::ReadFailed || edited == FileEdit::WriteFailed)
        Kr::FileUtil::reportNotSaved(Kr::toPath(path), reason);
    return edited;
}

std::optional<VersionedRoot> procSafeReadVersionedFile(const std::wstring& path, const char* root, Kr::Status& status)
{
    const std::string text = procSafeReadTextFile(path, status);
    // A failed read has already added its warning, and an empty file adds none.
    if (text.empty())
        return std::nullopt;
    const Kr::JSONNode document(text);
    if (!document.isValid()) {
        reportFailedRead(path, document.parseError(), status);
        return std::nullopt;
    }
    const Kr::JSONRef object = document[root];
    int version = 0;
    if (!object.isObject() || !object["ver"].get(version))
        return std::nullopt;
    return VersionedRoot{object, version};
}

// The members are initialised in the order of their declaration, and `m_unreadable` relies on the
// document, the root name and `m_damaged` being set. Empty text is damaged but not unreadable, as
// nothing is lost; a lone { is both; [1] is valid JSON, so only unreadable; an object without the
// root member is neither.
VersionedFileEdit::VersionedFileEdit(const std::string& text, const char* root)
    : m_document(text)
    , m_root(root)
    , m_damaged(text.empty() || !m_document.isValid())
    , m_unreadable(
          !text.empty()
          && (m_damaged || !m_document.isObject() || (m_document.exists(m_root) && !m_document[m_root].isObject())))
{
    if (m_damaged)
        m_document = Kr::JSONNode("{}");
    if (!m_document.isObject())
        m_document.makeEmptyObject();
}

bool VersionedFileEdit::newerSchema() const
{
    const Kr::JSONRef object = m_document[m_root];
    // Read as a double, so that a version such as 1.5, which is no whole number, still counts as
    // newer. A missing version does not.
    double version = 0;
    return object.isObject() && object["ver"].get(version) && version > 0;
}

Kr::JSONRef VersionedFileEdit::root()
{
    Kr::JSONRef object = m_document[m_root];
    if (!object.isObject())
        object.makeEmptyObject();
    // This overwrites the stated version, after which `newerSchema` answers false, so that
    // question has to come first.
    object["ver"] = 0;
    return object;
}

std::weak_ptr<CommandPresetsTransactionWrapper> CommandPresetsTransactionWrapper::sOneAndOnly;

std::shared_ptr<CommandPresetsTransactionWrapper> CommandPresetsTransactionWrapper::get(bool saveOnRelease)
{
    // A live wrapper keeps the choice of its first holder: after get(false), a nested get(true)
    // shares that wrapper and its release saves nothing.
    if (auto live = sOneAndOnly.lock())
        return live;
    std::shared_ptr<CommandPresetsTransactionWrapper> made(new CommandPresetsTransactionWrapper(saveOnRelease));
    sOneAndOnly = made;
    return made;
}

// The weak pointer has expired by the time this runs, so a `get` made during the save starts a new
// transaction instead of reviving this one.
CommandPresetsTransactionWrapper::~CommandPresetsTransactionWrapper()
{
    if (m_saveOnRelease)
        Kr::OptionMgr::get()->save(false, true, true);
}

CommandPresetsEventSuspender::CommandPresetsEventSuspender(CommandPresets* presets, bool suspend)
    : m_presets(presets)
{
    if (!m_presets)
        return;
    m_lifetime = m_presets->lifetime();
    // Remembering the earlier state lets scopes nest: when an inner suspender ends inside an outer
    // one, events stay suspended.
    m_previous = m_presets->commandPresetsEventsSuspended();
    m_presets->commandPresetsEventsSuspended(suspend);
}

CommandPresetsEventSuspender::~CommandPresetsEventSuspender()
{
    // The raw pointer alone cannot tell that the set was freed within the scope; the expired
    // lifetime can.
    if (m_presets && !m_lifetime.expired())
        m_presets->commandPresetsEventsSuspended(m_previous);
}

} // namespace Kv::CommandPresetsUtils
