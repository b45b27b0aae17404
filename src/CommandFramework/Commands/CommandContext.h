#pragma once

#include "Common/Export.h"
#include "Foundation/RefCounted.h"
#include "Foundation/UniqueString.h"
#include "Model/Documents/Entity.h"
#include "Model/Paths/ObjectPath.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Kr {
class Asset;
class AssetAdapter;
class SerializableObject;
class Status;
} // namespace Kr

namespace Kv {

class AssetSession;
class CommandContext;
class StackingCategory;

/// Keeps a context's alternate-selection object paths valid: it observes every entity on them and
/// drops the paths through an entity that is about to be deleted. Owned by its context.
class KV_API ObjectPathsObserver : public Kr::INonTxdEntityObserver {
public:
    explicit ObjectPathsObserver(CommandContext* context);
    ~ObjectPathsObserver() override;
    ObjectPathsObserver(const ObjectPathsObserver&) = delete;
    ObjectPathsObserver& operator=(const ObjectPathsObserver&) = delete;

    /// Leaves every observed entity.
    void stopObserving();
    /// Observes exactly the entities on the given paths.
    void observe(const std::vector<Kr::ObjectPath>& paths);
    const std::set<Kr::PassiveRef<Kr::Entity>>& observedEntities() const { return m_entities; }

protected:
    void onObservedEntityPreDeletion(Kr::StrongRef<Kr::Entity> entity, Kr::DataChange::ETransact transact) override;

private:
    std::set<Kr::PassiveRef<Kr::Entity>> m_entities;
    CommandContext* m_context;
};

/// How, from where and with what a command runs: access point, immediacy, modes, asset session,
/// nesting behaviour, alternate selection set and a map of named, typed arguments.
///
/// A plain value: copied freely, every command and queued task keeps its own copy. The context owns
/// its arguments; the object of an object argument is shared, never owned. The asset session and
/// stacking category are observed only.
class KV_API CommandContext {
public:
    /// Where the command was started.
    enum ECommandAccessPoint : std::int32_t {
        eNoAccessPoint = 0,
        eBrowserNode = 1,
        eBrowserContextMenu = 2,
        eMenuBar = 3,
        eShellMenu = 4,
        eMouseEvent = 5,
        eHotKey = 6,
        eCommandDialog = 7,
        eSystem = 8,
        eDashboard = 9,
        eSpawned = 10,
        eRepeat = 11,
        eSessionDefault = 12,
        eTesting = 13,
        eTimelineNode = 14,
        eTimelineContextMenu = 15,
    };

    /// How the command runs relative to other commands; a flag set, 0 for none.
    enum ECommandExecutionBehavior : std::uint32_t {
        eNoExecutionBehavior = 0,
        eBehaviorNested = 1,
        eBehaviorNesting = 2,
        eBehaviorChained = 4,
        eBehaviorSpawned = 8,
        eBehaviorFlag16 = 16,
        eBehaviorSequenced = 64,
        eBehaviorFlag128 = 128,
    };

    /// How the command uses the alternate selection set whose paths the context carries.
    enum EAlternateSelectionSetBehavior : std::uint32_t {
        eNoAlternateSelectionSetBehavior = 0,
        eCarryOverSelections = 1,
        eClearSelectionSet = 2,
        ePushSelectionSet = 4,
    };

    /// The type of an argument; also selects its type name in the text form.
    enum EArgType : std::int32_t {
        eNoType = 0,
        eInt = 1,
        eDouble = 2,
        eString = 3,
        eObject = 4,
        ePath = 5,
        eObjectPaths = 6,
        eAlternateSelectionSetBehaviorType = 7,
        eExecutionBehaviorType = 8,
        ePointer = 9,
    };

    /// Orders argument names by their texts, byte by byte; null first.
    struct KV_API unique_string_lt {
        bool operator()(const Kr::UniqueString* a, const Kr::UniqueString* b) const;
    };

    /// One named, typed value. Every value but an object is kept as text.
    class KV_API Argument {
    public:
        Argument& operator=(const Argument& other) = default;
        ~Argument();

        bool generalArgument() const { return m_generalArgument; }
        EArgType type() const { return m_type; }
        const std::wstring& text() const { return m_text; }
        Kr::SerializableObject* object() const { return m_object; }
        bool transcriptSupport() const { return m_transcriptSupport; }
        void transcriptSupport(bool value) { m_transcriptSupport = value; }

        /// For a general argument, the context argument name it mirrors ("ObjectPath",
        /// "AlternateSelectionSetBehavior", "ExecutingBehavior"); null otherwise.
        const Kr::UniqueString* generalArgumentTypeName() const;
        /// The text form: type name, "::" and value text, or the value text alone. The status is
        /// not changed.
        std::wstring serialize(bool withTypeName, Kr::Status& status) const;
        /// Reads a text form back. Null for a text without "::", a value that fails its type's
        /// check, or an unknown type name no serialisable-object factory accepts. The caller owns
        /// the result; the status receives what path resolution reports, and why a number did
        /// not read. `decoded` says that the text was one quoted parameter of a line, whose quotes
        /// the tokenizer has already decoded: its value is then taken as it stands, quotes and
        /// all, rather than decoded a second time.
        static Argument* deserialize(const std::wstring& text, Kr::Status& status, bool decoded = false);

    private:
        friend class CommandContext;
        Argument() = default;
        Argument(const Argument& other) = default;

        bool m_generalArgument = false;
        EArgType m_type = eNoType;
        Kr::SerializableObject* m_object = nullptr;
        std::wstring m_text;
        bool m_transcriptSupport = true;
        /// A pointer argument answers the address it was given, whichever way it was written;
        /// one read from text carries none and reads as null.
        void* m_pointer = nullptr;
        bool m_hasPointer = false;
    };

    using ArgumentMap = std::map<const Kr::UniqueString*, std::unique_ptr<Argument>, unique_string_lt>;

    explicit CommandContext(ECommandAccessPoint accessPoint);
    CommandContext(const CommandContext& other);
    CommandContext& operator=(const CommandContext& other);
    ~CommandContext();

    /// A context for the access point in the active asset session of the active window (null
    /// session when there is none).
    static CommandContext activeContext(ECommandAccessPoint accessPoint);
    /// One shared context with access point 0 and every field at its initial value.
    static const CommandContext& emptyContext();

    bool executeImmediately() const { return m_executeImmediately; }
    void executeImmediately(bool value) { m_executeImmediately = value; }
    bool postponeToDeferQueue() const { return m_postponeToDeferQueue; }
    void postponeToDeferQueue(bool value) { m_postponeToDeferQueue = value; }
    bool runBatchMode() const { return m_runBatchMode; }
    void runBatchMode(bool value) { m_runBatchMode = value; }
    bool noUI() const { return m_noUI; }
    void noUI(bool value) { m_noUI = value; }
    bool runAPIMode() const { return m_runAPIMode; }
    void runAPIMode(bool value) { m_runAPIMode = value; }
    void setDisableScriptingValue(bool value) { m_disableScripting = value; }
    bool disableScripting() const { return m_disableScripting; }

    ECommandAccessPoint commandAccessPoint() const { return m_accessPoint; }
    void accessPoint(ECommandAccessPoint value) { m_accessPoint = value; }
    /// The access point's name, empty for none and for values outside the known ones.
    std::wstring accessPoint() const;

    AssetSession* assetSession() const { return m_assetSession; }
    void assetSession(AssetSession* session) { m_assetSession = session; }
    /// The session's editing asset; null without a session.
    Kr::Asset* asset() const;
    Kr::AssetAdapter* assetAdapter() const;
    bool isModelingAsset() const;

    StackingCategory* stackingCategory() const { return m_stackingCategory; }
    void stackingCategory(StackingCategory* category) { m_stackingCategory = category; }

    /// Also records the behaviour as the "ExecutingBehavior" argument while a transcript records.
    void executionBehavior(ECommandExecutionBehavior behavior);
    /// An "ExecutingBehavior" argument wins over the stored value (replayed lines rely on it).
    ECommandExecutionBehavior executionBehavior() const;
    void alternateSelectionSetBehavior(EAlternateSelectionSetBehavior behavior);
    /// The stored value; when it is 0, the "AlternateSelectionSetBehavior" argument's.
    EAlternateSelectionSetBehavior alternateSelectionSetBehavior();
    void alternateSelectionSetObjectPaths(const std::vector<Kr::ObjectPath>& paths);
    /// The stored paths; when there are none, those of the "ObjectPath" argument.
    const std::vector<Kr::ObjectPath>& alternateSelectionSetObjectPaths();

    /// Whether the command's run may be written to a transcript.
    bool scriptable() const;

    // Arguments. An existing argument keeps its type, general flag and transcript support; only
    // its value changes.
    /// "Path", "Path1" and "Path2" make a path argument whose text is the resolved path.
    void addArgument(const Kr::UniqueString* name, const std::wstring& text, Kr::Status* status);
    void addArgument(const Kr::UniqueString* name, int value);
    void addArgument(const Kr::UniqueString* name, double value);
    void addArgument(const Kr::UniqueString* name, Kr::SerializableObject* object);
    void addArgument(const Kr::UniqueString* name, const std::vector<Kr::ObjectPath>& paths);
    void addArgument(const Kr::UniqueString* name, const EAlternateSelectionSetBehavior& behavior);
    void addArgument(const Kr::UniqueString* name, const ECommandExecutionBehavior& behavior);
    /// Requires a new name: an existing one raises a bug alert and stays as it is.
    void addArgument(const Kr::UniqueString* name, void* pointer);
    void addVoidPointerArgument(const Kr::UniqueString* name, void* pointer);
    /// Puts an argument read from text under the name; the context takes ownership. An existing
    /// argument of that name stays, and the new one is destroyed.
    bool insertArgument(const Kr::UniqueString* name, std::unique_ptr<Argument> argument);

    bool hasArgument(const Kr::UniqueString* name) const;
    const Argument* findArgument(const Kr::UniqueString* name) const;
    /// The object of an object argument, else null.
    Kr::SerializableObject* argument(const Kr::UniqueString* name) const;
    /// Writes the value at `out` as the asked type when the stored type agrees (text and path
    /// count as one; a stored int may be read as double). False, leaving `out` untouched, otherwise.
    bool argument(const Kr::UniqueString* name, EArgType type, void* out) const;
    std::wstring argumentAsString(const Kr::UniqueString* name) const;
    void* argumentAsPointer(const Kr::UniqueString* name) const;
    std::vector<Kr::ObjectPath> argumentAsObjectPaths(const Kr::UniqueString* name) const;
    ArgumentMap* argumentMap() const { return &m_argumentMap; }
    bool removeArgument(const Kr::UniqueString* name) const;
    void argumentTranscriptSupport(const Kr::UniqueString* name, bool value);
    /// One argument per member of a flat JSON object.
    void argumentsFromJSON(const std::string& json);

    /// The object-path list text: each path's text, joined by "+".
    static std::wstring objectPathsToString(const std::vector<Kr::ObjectPath>& paths);
    /// Reads an object-path list text in the session's asset; empty without one.
    static std::vector<Kr::ObjectPath> stringToObjectPaths(const std::wstring& text, AssetSession* session);

    // Well-known argument names.
    static const Kr::UniqueString* activateAssetNameArgumentName();
    static const Kr::UniqueString* activateAssetSubTypeArgumentName();
    static const Kr::UniqueString* activateAssetTypeArgumentName();
    static const Kr::UniqueString* addinNameArgumentName();
    static const Kr::UniqueString* alternateSelectionSetBehaviorArgumentName();
    static const Kr::UniqueString* assetSessionArgumentName();
    static const Kr::UniqueString* assetTypeArgumentName();
    static const Kr::UniqueString* designExperienceDocumentType();
    static const Kr::UniqueString* designSubTypeArgumentName();
    static const Kr::UniqueString* documentSessionArgumentClosing();
    static const Kr::UniqueString* documentSessionArgumentName();
    static const Kr::UniqueString* documentStructureType();
    static const Kr::UniqueString* uuidArgumentName();
    static const Kr::UniqueString* executionBehaviorArgumentName();
    static const Kr::UniqueString* extensionArgumentName();
    static const Kr::UniqueString* instrumentActiveSessionArgumentName();
    static const Kr::UniqueString* lineageArgumentName();
    static const Kr::UniqueString* markAsCDType();
    static const Kr::UniqueString* markAsUnidentifiedArgumentName();
    static const Kr::UniqueString* newDocCreationOptions();
    static const Kr::UniqueString* objectPathArgumentName();
    static const Kr::UniqueString* path1ArgumentName();
    static const Kr::UniqueString* path2ArgumentName();
    static const Kr::UniqueString* pathArgumentName();
    static const Kr::UniqueString* trackAnalyticsOnlyName();
    static const Kr::UniqueString* waitContentArgumentName();

private:
    friend class ObjectPathsObserver;

    void constructorInit();
    void updateObjectPathObserver();
    /// Drops the paths through the entity and records the new list.
    void removePathsThrough(const Kr::Entity* entity);
    /// The argument of the name, made with the type when missing.
    Argument& argumentFor(const Kr::UniqueString* name, EArgType type, bool general);

    /// Held in place: a context is copied for every command that runs, and its map costs nothing
    /// while it is empty. `argumentMap` hands it out from a const context as well.
    mutable ArgumentMap m_argumentMap;
    bool m_executeImmediately = true;
    bool m_postponeToDeferQueue = true;
    bool m_runBatchMode = false;
    bool m_noUI = false;
    bool m_runAPIMode = false;
    StackingCategory* m_stackingCategory = nullptr;
    AssetSession* m_assetSession = nullptr;
    ECommandAccessPoint m_accessPoint = eNoAccessPoint;
    mutable ECommandExecutionBehavior m_executionBehavior = eNoExecutionBehavior;
    EAlternateSelectionSetBehavior m_alternateSelectionSetBehavior = eNoAlternateSelectionSetBehavior;
    std::vector<Kr::ObjectPath> m_objectPaths;
    bool m_disableScripting = false;
    std::unique_ptr<ObjectPathsObserver> m_observer;
};

} // namespace Kv
