#pragma once

// The command event family: the records that tell listeners what happens to commands, command
// definitions and command managers, the site listeners derive from, and the one source that
// delivers them.

#include "Common/Export.h"
#include "Common/Lifetime.h"
#include "Foundation/Events/Event.h"
#include "Foundation/Events/EventSource.h"
#include "Selections/UIEventSource.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Kr {
class XMLNode;
} // namespace Kr

namespace Kv {

class AssetSession;
class CommandBase;
class CommandContext;
class CommandDefinition;
class CommandMgr;

/// A record about one command. The command is not owned; it may be null.
class KV_API CommandEventBase : public Kr::Event {
public:
    explicit CommandEventBase(CommandBase* command)
        : Kr::Event(Default, false)
        , m_command(command)
    {
    }
    CommandEventBase(const CommandEventBase&) = default;
    CommandEventBase& operator=(const CommandEventBase&) = default;
    ~CommandEventBase() override;

    CommandBase* command() const { return m_command; }

private:
    CommandBase* m_command;
};

/// A command record that also answers the command's definition and asset session.
class KV_API CommandLifeEventBase : public CommandEventBase {
public:
    using CommandEventBase::CommandEventBase;
    CommandLifeEventBase(const CommandLifeEventBase&) = default;
    CommandLifeEventBase& operator=(const CommandLifeEventBase&) = default;
    ~CommandLifeEventBase() override;

    /// Null without a command.
    CommandDefinition* commandDefinition() const;
    /// Null without a command or when the command runs in no session.
    AssetSession* assetSession() const;
};

/// Fired by a command's `begin`, before its hooks run.
class KV_API CommandPreBeginEvent : public CommandLifeEventBase {
public:
    using CommandLifeEventBase::CommandLifeEventBase;
    CommandPreBeginEvent(const CommandPreBeginEvent&) = default;
    CommandPreBeginEvent& operator=(const CommandPreBeginEvent&) = default;
    ~CommandPreBeginEvent() override;
};

/// Fired last by a successful `begin`.
class KV_API CommandBeginEvent : public CommandLifeEventBase {
public:
    using CommandLifeEventBase::CommandLifeEventBase;
    CommandBeginEvent(const CommandBeginEvent&) = default;
    CommandBeginEvent& operator=(const CommandBeginEvent&) = default;
    ~CommandBeginEvent() override;
};

/// Fired by `end` once the command's transactions are closed. `reason` is the reason that stands
/// after committing or aborting them; `preciseReason` the one the end was asked for.
class KV_API CommandEndEvent : public CommandLifeEventBase {
public:
    CommandEndEvent(CommandBase* command, std::int32_t reason, std::int32_t preciseReason)
        : CommandLifeEventBase(command)
        , m_reason(reason)
        , m_preciseReason(preciseReason)
    {
    }
    CommandEndEvent(const CommandEndEvent&) = default;
    CommandEndEvent& operator=(const CommandEndEvent&) = default;
    ~CommandEndEvent() override;

    std::int32_t reason() const { return m_reason; }
    std::int32_t preciseReason() const { return m_preciseReason; }

private:
    std::int32_t m_reason;
    std::int32_t m_preciseReason;
};

/// Fired by the command manager after a command ended, before it is destroyed.
class KV_API CommandPostEndEvent : public CommandLifeEventBase {
public:
    using CommandLifeEventBase::CommandLifeEventBase;
    CommandPostEndEvent(const CommandPostEndEvent&) = default;
    CommandPostEndEvent& operator=(const CommandPostEndEvent&) = default;
    ~CommandPostEndEvent() override;
};

class KV_API CommandSuspendEvent : public CommandEventBase {
public:
    using CommandEventBase::CommandEventBase;
    CommandSuspendEvent(const CommandSuspendEvent&) = default;
    CommandSuspendEvent& operator=(const CommandSuspendEvent&) = default;
    ~CommandSuspendEvent() override;
};

class KV_API CommandResumeEvent : public CommandEventBase {
public:
    using CommandEventBase::CommandEventBase;
    CommandResumeEvent(const CommandResumeEvent&) = default;
    CommandResumeEvent& operator=(const CommandResumeEvent&) = default;
    ~CommandResumeEvent() override;
};

/// Fired by `abortStep` once the aborted step's successor has begun.
class KV_API PostBeginTxnOnAbortStepEvent : public CommandEventBase {
public:
    using CommandEventBase::CommandEventBase;
    PostBeginTxnOnAbortStepEvent(const PostBeginTxnOnAbortStepEvent&) = default;
    PostBeginTxnOnAbortStepEvent& operator=(const PostBeginTxnOnAbortStepEvent&) = default;
    ~PostBeginTxnOnAbortStepEvent() override;
};

/// Fired by the host only.
class KV_API CommandPostDcFeatureEditInitializedEvent : public CommandEventBase {
public:
    using CommandEventBase::CommandEventBase;
    CommandPostDcFeatureEditInitializedEvent(const CommandPostDcFeatureEditInitializedEvent&) = default;
    CommandPostDcFeatureEditInitializedEvent& operator=(const CommandPostDcFeatureEditInitializedEvent&) = default;
    ~CommandPostDcFeatureEditInitializedEvent() override;
};

/// Fired right after a definition made a command; a listener that sets `abort` has the manager
/// destroy the new command as Cancelled before it begins.
class KV_API CommandCreatedEvent : public CommandLifeEventBase {
public:
    using CommandLifeEventBase::CommandLifeEventBase;
    CommandCreatedEvent(const CommandCreatedEvent&) = default;
    CommandCreatedEvent& operator=(const CommandCreatedEvent&) = default;
    ~CommandCreatedEvent() override;

    bool abort() const { return m_abort; }
    void abort(bool value) { m_abort = value; }

private:
    bool m_abort = false;
};

/// Fired before a definition runs; listeners may stop the run or change how it stacks.
class KV_API CommandDefinitionPreExecuteEvent : public Kr::Event {
public:
    CommandDefinitionPreExecuteEvent(const CommandDefinition* definition, const CommandContext* context)
        : Kr::Event(Default, false)
        , m_definition(definition)
        , m_context(context)
    {
    }
    CommandDefinitionPreExecuteEvent(const CommandDefinitionPreExecuteEvent&) = default;
    CommandDefinitionPreExecuteEvent& operator=(const CommandDefinitionPreExecuteEvent&) = default;
    ~CommandDefinitionPreExecuteEvent() override;

    const CommandDefinition* commandDef() const { return m_definition; }
    const CommandContext* context() const { return m_context; }
    bool abort() const { return m_abort; }
    void abort(bool value) { m_abort = value; }
    /// Stops the run without an error report.
    void abortSilently()
    {
        m_abort = true;
        m_reportError = false;
    }
    bool reportError() const { return m_reportError; }
    bool ignoreActiveCommand() const { return m_ignoreActiveCommand; }
    /// The new command then stacks onto the active one whatever its stacking behaviour, and the
    /// command below is not resumed when a plain command is popped.
    void setIgnoreActiveCommand() { m_ignoreActiveCommand = true; }

private:
    const CommandDefinition* m_definition;
    const CommandContext* m_context;
    bool m_abort = false;
    bool m_reportError = true;
    bool m_ignoreActiveCommand = false;
};

/// Asks listeners whether a definition's applicability or visibility must be turned off. The
/// firer passes the interests in question and reads the reasons back.
class KV_API CommandDefinitionOverrideStateEvent : public Kr::Event {
public:
    /// Bits of the interests and reasons: 1 applicability (enabled during an input-control
    /// update), 2 visibility.
    enum OverrideInterests : std::int32_t { eInterestApplicable = 1, eInterestVisible = 2 };
    enum OverrideReason : std::int32_t { eNotApplicable = 1, eNotVisible = 2 };

    CommandDefinitionOverrideStateEvent(const CommandDefinition* definition, const CommandContext* context,
                                        std::int32_t interests)
        : Kr::Event(Default, false)
        , m_definition(definition)
        , m_context(context)
        , m_interests(interests)
    {
    }
    CommandDefinitionOverrideStateEvent(const CommandDefinitionOverrideStateEvent&) = default;
    CommandDefinitionOverrideStateEvent& operator=(const CommandDefinitionOverrideStateEvent&) = default;
    ~CommandDefinitionOverrideStateEvent() override;

    const CommandDefinition* commandDef() const { return m_definition; }
    const CommandContext* context() const { return m_context; }
    std::int32_t getOverrideInterest() const { return m_interests; }
    /// True when any bit of the reason is set.
    bool getOverrideReason(std::int32_t reason) const { return (m_reasons & reason) != 0; }
    void setOverrideReason(std::int32_t reason) { m_reasons |= reason; }

private:
    const CommandDefinition* m_definition;
    const CommandContext* m_context;
    std::int32_t m_reasons = 0;
    std::int32_t m_interests;
};

/// A record about one command manager. Its filter names the manager, so that a site may listen
/// to one manager only.
class KV_API CommandManagerEvent : public Kr::Event {
public:
    explicit CommandManagerEvent(CommandMgr* manager)
        : Kr::Event(Default, false)
        , m_manager(manager)
    {
    }
    CommandManagerEvent(const CommandManagerEvent&) = default;
    CommandManagerEvent& operator=(const CommandManagerEvent&) = default;
    ~CommandManagerEvent() override;

    CommandMgr* commandManager() const { return m_manager; }
    /// The manager's object filter; the null filter without a manager.
    Kr::EventFilter onFilter() const override;

private:
    CommandMgr* m_manager;
};

/// Asks listeners which definition a manager runs next or by default; a listener answers with
/// `defaultCommand` (definition). The event keeps the definition answered, with its copies, so
/// that a later listener may delete it: the answer is then none.
class KV_API CommandManagerDefaultCommandEvent : public CommandManagerEvent {
public:
    CommandManagerDefaultCommandEvent(CommandMgr* manager, AssetSession* session)
        : CommandManagerEvent(manager)
        , m_session(session)
    {
    }
    CommandManagerDefaultCommandEvent(const CommandManagerDefaultCommandEvent&) = default;
    CommandManagerDefaultCommandEvent& operator=(const CommandManagerDefaultCommandEvent&) = default;
    ~CommandManagerDefaultCommandEvent() override;

    /// Null when none was answered, or once the one answered was deleted.
    CommandDefinition* defaultCommand() const;
    void defaultCommand(CommandDefinition* definition);
    AssetSession* currentAssetSession() const { return m_session; }

private:
    CommandDefinition* m_defaultCommand = nullptr;
    std::shared_ptr<const Lifetime::MaybeCall> m_keptDefaultCommand;
    AssetSession* m_session;
};

/// Fired by the host when a toolbar description has been read.
class KV_API CommandToolbarLoadedEvent : public Kr::Event {
public:
    explicit CommandToolbarLoadedEvent(Kr::XMLNode* root)
        : Kr::Event(Default, false)
        , m_root(root)
    {
    }
    CommandToolbarLoadedEvent(const CommandToolbarLoadedEvent&) = default;
    CommandToolbarLoadedEvent& operator=(const CommandToolbarLoadedEvent&) = default;
    ~CommandToolbarLoadedEvent() override;

    Kr::XMLNode* toolbarRoot() const { return m_root; }

private:
    Kr::XMLNode* m_root;
};

/// Fired by the host around the new-document commands.
class KV_API NewDocumentCommandEvent : public Kr::Event {
public:
    explicit NewDocumentCommandEvent(CommandContext* context)
        : Kr::Event(Default, false)
        , m_context(context)
    {
    }
    NewDocumentCommandEvent(const NewDocumentCommandEvent&) = default;
    NewDocumentCommandEvent& operator=(const NewDocumentCommandEvent&) = default;
    ~NewDocumentCommandEvent() override;

    CommandContext* context() const { return m_context; }

private:
    CommandContext* m_context;
};

/// Base of every listener to command events. Every handler does nothing by default.
class KV_API CommandEventSite : public Kr::EventSite {
protected:
    CommandEventSite() = default;
    CommandEventSite(const CommandEventSite&) = default;
    CommandEventSite& operator=(const CommandEventSite&) = default;
    ~CommandEventSite() override;

    virtual void commandManagerActivated(CommandManagerEvent*) {}
    virtual void commandManagerNextCommand(CommandManagerDefaultCommandEvent*) {}
    virtual void commandManagerDefaultCommand(CommandManagerDefaultCommandEvent*) {}
    virtual void commandCreated(CommandCreatedEvent*) {}
    virtual void commandDefinitionOverrideState(CommandDefinitionOverrideStateEvent*) {}
    virtual void commandDefinitionPreExecute(CommandDefinitionPreExecuteEvent*) {}
    virtual void newDocumentCommandSelected(NewDocumentCommandEvent*) {}
    virtual void newDocumentCommandPreCreate(NewDocumentCommandEvent*) {}
    virtual void newDocumentCommandPostCreate(NewDocumentCommandEvent*) {}
    virtual void commandPreBegin(CommandPreBeginEvent*) {}
    virtual void commandBegin(CommandBeginEvent*) {}
    virtual void commandPostEnd(CommandPostEndEvent*) {}
    virtual void commandEnd(CommandEndEvent*) {}
    virtual void commandResetToDefaultLayout(CommandManagerDefaultCommandEvent*) {}
    virtual void commandSuspend(CommandSuspendEvent*) {}
    virtual void commandResume(CommandResumeEvent*) {}
    virtual void postBeginTxnOnAbortStep(PostBeginTxnOnAbortStepEvent*) {}
    virtual void toolbarLoaded(CommandToolbarLoadedEvent*) {}
    virtual void dcFeatureEditInitialized(CommandPostDcFeatureEditInitializedEvent*) {}

private:
    friend class CommandEventSource;
};

/// The one source of command events ("CommandEventSource"). Each fire operation delivers its
/// event to the matching handler of the subscribed sites: at once on the user-interface thread,
/// otherwise later as a copy, so that answers reach the firer only when delivery was immediate.
/// The event stays the caller's.
class KV_API CommandEventSource : public UIEventSource {
public:
    /// Made on first use from any thread; lives until unload.
    static CommandEventSource& get();

    CommandEventSource(const CommandEventSource&) = default;
    CommandEventSource& operator=(const CommandEventSource&) = default;
    ~CommandEventSource() override;

    /// For the events of one manager only.
    bool subscribe(CommandEventSite* site, CommandMgr* manager);
    bool subscribe(CommandEventSite* site, bool verified);
    bool unsubscribe(CommandEventSite* site, CommandMgr* manager);
    /// Ends the unfiltered subscription.
    bool unsubscribe(CommandEventSite* site);

    void fireCommandManagerActivated(CommandManagerEvent* event);
    void fireCommandManagerNextCommand(CommandManagerDefaultCommandEvent* event);
    void fireCommandManagerDefaultCommand(CommandManagerDefaultCommandEvent* event);
    void fireCommandCreated(CommandCreatedEvent* event);
    void fireCommandDefinitionOverrideState(CommandDefinitionOverrideStateEvent* event);
    void fireCommandDefinitionPreExecute(CommandDefinitionPreExecuteEvent* event);
    void fireNewDocumentCommandSelected(NewDocumentCommandEvent* event);
    void fireNewDocumentCommandPreCreate(NewDocumentCommandEvent* event);
    void fireNewDocumentCommandPostCreate(NewDocumentCommandEvent* event);
    void fireCommandPreBegin(CommandPreBeginEvent* event);
    void fireCommandBegin(CommandBeginEvent* event);
    void fireCommandPostEnd(CommandPostEndEvent* event);
    void fireCommandEnd(CommandEndEvent* event);
    void fireResetToDefaultLayout(CommandManagerDefaultCommandEvent* event);
    void fireSuspend(CommandSuspendEvent* event);
    void fireResume(CommandResumeEvent* event);
    void firePostBeginTxnOnAbortStep(PostBeginTxnOnAbortStepEvent* event);
    void fireToolbarLoaded(CommandToolbarLoadedEvent* event);
    void fireCommandPostDcFeatureEditInitialized(CommandPostDcFeatureEditInitializedEvent* event);

protected:
    CommandEventSource();
};

} // namespace Kv
