#pragma once

// The events through which commands and the dialog observe and steer a selection input. Each is
// fired through `CommandInputEventSource::fireCommandInputEvent` unless its comment says otherwise.

#include "CommandFramework/Events/CommandInputEvent.h"
#include "Common/Export.h"
#include "Foundation/RefCounted.h"
#include "Model/Selections/Selection.h"

#include <string>

namespace Kr {
class SelectionFilterContext;
}

namespace Kv {

class SelectionCommandInput;

/// Just before the user's activation enables the input.
class KV_API SelectionInputPreActivateEvent : public CommandInputEvent {
    KV_COMMAND_INPUT_EVENT(Kv::SelectionInputPreActivateEvent)

public:
    explicit SelectionInputPreActivateEvent(const CommandInputBase* input);
};

/// The input became the active one (`Activated`) or stopped being it (`Deactivated`).
class KV_API SelectionInputStateChangeEvent : public CommandInputEvent {
    KV_COMMAND_INPUT_EVENT(Kv::SelectionInputStateChangeEvent)

public:
    enum EventContext : int { Activated = 0, Deactivated = 1 };

    SelectionInputStateChangeEvent(const CommandInputBase* input, EventContext context);
    EventContext eventContext() const { return m_context; }

private:
    EventContext m_context;
};

/// A selection is about to join (`Added`) or leave (`Removed`) the input. The selection refers to
/// the firer's reference, through which a listener may replace it.
class KV_API SelectionInputPreChangeEvent : public CommandInputEvent {
    KV_COMMAND_INPUT_EVENT(Kv::SelectionInputPreChangeEvent)

public:
    enum EventContext : int { Added = 0, Removed = 1 };

    SelectionInputPreChangeEvent(const CommandInputBase* input, Kr::StrongRef<Kr::Selection>& selection,
                                 EventContext context);
    EventContext eventContext() const { return m_context; }
    /// True when the removal comes from the user's clear.
    bool clearingInput() const { return m_clearingInput; }
    void clearingInput(bool value) { m_clearingInput = value; }
    Kr::StrongRef<Kr::Selection>& selection() const { return *m_selection; }

private:
    Kr::StrongRef<Kr::Selection>* m_selection;
    EventContext m_context;
    bool m_clearingInput = false;
};

/// Fires a pre-change event through the input's `onSelectionInputPreChanged`. The event refers to
/// a copy of SELECTION: a listener's replacement does not reach the caller.
KV_API void announcePreChange(SelectionCommandInput& input, Kr::StrongRef<Kr::Selection> selection,
                              SelectionInputPreChangeEvent::EventContext context, bool clearing = false);

/// The session highlighted (`Highlighted`) or unhighlighted (`Unhighlighted`) a selection while the
/// input was active, or a transcript replays that.
class KV_API SelectionInputPreselectionEvent : public CommandInputEvent {
    KV_COMMAND_INPUT_EVENT(Kv::SelectionInputPreselectionEvent)

public:
    enum EventContext : int { Highlighted = 0, Unhighlighted = 1 };

    SelectionInputPreselectionEvent(const CommandInputBase* input, Kr::StrongRef<Kr::Selection>& selection,
                                    EventContext context);
    EventContext eventContext() const { return m_context; }
    Kr::StrongRef<Kr::Selection>& selection() const { return *m_selection; }

private:
    Kr::StrongRef<Kr::Selection>* m_selection;
    EventContext m_context;
};

/// Asks a command with command-level filtering whether a new pick may join the input; a listener
/// vetoes with `permitted(false)`. The context is the running filter pass's and may be null.
class KV_API SelectionInputQuerySelectPermittedEvent : public CommandInputEvent {
    KV_COMMAND_INPUT_EVENT(Kv::SelectionInputQuerySelectPermittedEvent)

public:
    SelectionInputQuerySelectPermittedEvent(const CommandInputBase* input,
                                            const Kr::StrongRef<Kr::Selection>& selection,
                                            const Kr::SelectionFilterContext* context);
    const Kr::StrongRef<Kr::Selection>& selection() const { return m_selection; }
    bool permitted() const { return m_permitted; }
    void permitted(bool value) { m_permitted = value; }
    const Kr::SelectionFilterContext* selectionFilterContext() const { return m_context; }

private:
    Kr::StrongRef<Kr::Selection> m_selection;
    const Kr::SelectionFilterContext* m_context;
    bool m_permitted = true;
};

/// Asks whether a pick of a selection that the input already holds (an unselect) is allowed.
class KV_API SelectionInputQueryUnSelectPermittedEvent : public CommandInputEvent {
    KV_COMMAND_INPUT_EVENT(Kv::SelectionInputQueryUnSelectPermittedEvent)

public:
    SelectionInputQueryUnSelectPermittedEvent(const CommandInputBase* input,
                                              const Kr::StrongRef<Kr::Selection>& selection,
                                              const Kr::SelectionFilterContext* context);
    const Kr::StrongRef<Kr::Selection>& selection() const { return m_selection; }
    bool IsPermitted() const { return m_permitted; }
    void permitted(bool value) { m_permitted = value; }
    const Kr::SelectionFilterContext* selectionFilterContext() const { return m_context; }

private:
    Kr::StrongRef<Kr::Selection> m_selection;
    const Kr::SelectionFilterContext* m_context;
    bool m_permitted = true;
};

/// Fired once per selection while the input's transcript line is written: a listener that sets
/// `handled` supplies the selection's text in `transcriptEntry` (an empty text leaves it out).
class KV_API SelectionInputTranscriptEntryDelegateEvent : public CommandInputEvent {
    KV_COMMAND_INPUT_EVENT(Kv::SelectionInputTranscriptEntryDelegateEvent)

public:
    SelectionInputTranscriptEntryDelegateEvent(const CommandInputBase* input,
                                               const Kr::StrongRef<Kr::LogicalSelection>& selection);
    bool handled() const { return m_handled; }
    void handled(bool value) { m_handled = value; }
    const Kr::StrongRef<Kr::LogicalSelection>& extractedSelection() const { return m_selection; }
    const std::wstring& transcriptEntry() const { return m_entry; }
    void transcriptEntry(std::wstring entry) { m_entry = std::move(entry); }

private:
    Kr::StrongRef<Kr::LogicalSelection> m_selection;
    std::wstring m_entry;
    bool m_handled = false;
};

/// Not fired by the library: for whoever replays a selection line and lets a listener turn the
/// line's text back into a selection.
class KV_API SelectionInputTranscriptSelectionExtractionDelegateEvent : public CommandInputEvent {
    KV_COMMAND_INPUT_EVENT(Kv::SelectionInputTranscriptSelectionExtractionDelegateEvent)

public:
    SelectionInputTranscriptSelectionExtractionDelegateEvent(const CommandInputBase* input, const std::wstring& entry);
    bool handled() const { return m_handled; }
    void handled(bool value) { m_handled = value; }
    const Kr::StrongRef<Kr::LogicalSelection>& extractedSelection() const { return m_selection; }
    void extractedSelection(const Kr::StrongRef<Kr::LogicalSelection>& selection) { m_selection = selection; }
    std::wstring transcriptEntry() const { return m_entry; }

private:
    std::wstring m_entry;
    Kr::StrongRef<Kr::LogicalSelection> m_selection;
    bool m_handled = false;
};

/// The dialog's advanced direct-selection button was clicked.
class KV_API AdvancedDirectSelectionButtonClicked : public CommandInputEvent {
    KV_COMMAND_INPUT_EVENT(Kv::AdvancedDirectSelectionButtonClicked)

public:
    explicit AdvancedDirectSelectionButtonClicked(const CommandInputBase* input);
};

} // namespace Kv
