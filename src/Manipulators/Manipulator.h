#pragma once

#include "Common/Export.h"
#include "Common/Lifetime.h"
#include "Common/Notification.h"
#include "Common/StateChangeNotifyUtil.h"
#include "Foundation/Object.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace Kr {
class JSONNode;
}

namespace Kv {

class InteractiveCommandBase;
class Manipulator;
class ManipulatorPlacementData;
class ManipulatorPlacementQueryEvent;

using CompanionClassFactoryForManipulator = CompanionClassFactoryFor<Manipulator>;

/// Base of every on-canvas handle. A handle belongs to an interactive command, directly or through
/// a parent handle, and is made by a kind's static `make`; its creator owns it and releases it with
/// `destroy`. Every `make` answers null when a companion destroyed the handle as it was told the
/// handle was made (the handle is freed then), so a creator tests what it is given. Nothing here draws: the graphics
/// companion sets the state word and drags the handle, and everything that happens is told twice, to the companions
/// through the public notifications and to the subscribed sites through `ManipulatorEventSource`.
///
/// A drag is bracketed by `beginChanges` and `endChanges` (change contexts 1 and 3), and each
/// accepted move in between fires context 4. While the handle reports a change itself (`changing`)
/// a further change is dropped, which breaks the loop between a handle and the input it drives.
///
/// A listener may destroy the handle from inside anything the handle tells it (`Kv::Lifetime`).
/// Every call that reaches listeners (a reported change, a state word, an activation, a
/// visibility, a placement query and the record it fetches, a click, the events of a followed
/// input) runs inside an `AnswerScope`: a `destroy` meanwhile releases the handle at once, and it
/// is deleted when the outermost call returns. A released handle reports nothing more through the
/// base (changes, state words, visibility, records, its followed input's events), so that what was
/// running on it runs out without a kind having to check.
class KV_API Manipulator : public Kr::Object, public ScNotifier, public Lifetime {
    KR_INTERFACE(Kv::Manipulator, Kr::Object)

public:
    /// The handle's form of a `Lifetime::Call`: `handleLives` tells whether to go on.
    class KV_API AnswerScope : public Lifetime::Call {
    public:
        explicit AnswerScope(Manipulator& manipulator)
            : Lifetime::Call(manipulator)
        {
        }

        bool handleLives() const { return lives(); }
    };

    /// The visibility asked for, and a flag that the graphics side receives unchanged.
    struct structVisiblity {
        bool show = false;
        bool flag = false;
    };

    /// The state bit that marks the one active handle of the library.
    static constexpr std::uint64_t activeStateBit = 8;

    /// Closes a drag that is still open (its input's change ends and the command's prompt comes
    /// back), notifies the pre-delete subscribers, then deletes the handle, or, from inside a call
    /// that is still open, releases it and leaves the deletion to that call's end. A second call
    /// does nothing.
    void destroy();
    /// True from the `destroy` that released a handle still answering a call.
    bool released() const { return destroyed(); }

    /// Null once the command was destroyed: a handle may outlive its command.
    InteractiveCommandBase* command() const { return m_pCommand.get(); }
    /// Null unless the handle was made under a parent or a fetched record named one, and null
    /// again once that parent was destroyed: a child may outlive its parent.
    Manipulator* parent() const { return m_pParent.get(); }

    std::uint64_t states() const { return m_states; }
    /// Stores the word set by the graphics side. Gaining the active bit makes this the active
    /// handle (taking over, with a bug alert, from another); losing it clears the active handle if
    /// it was this one. Fires one `ManipulatorStateChangeEvent` in every case.
    void states(std::uint64_t states);
    bool isActiveManipulator() const { return (m_states & activeStateBit) != 0; }
    /// The one handle whose state word has the active bit, or null.
    static Manipulator* activeManipulator() { return m_pActiveManipulator; }

    /// True while the handle itself reports a change.
    bool changing() const { return m_changing; }
    bool usesPreview() const { return m_usesPreview; }
    /// Notifies only when the flag changes.
    void usesPreview(bool usesPreview);
    bool allowActivation() const { return m_allowActivation; }

    /// Tell the companions only; the state word and the active handle stay as they are.
    void activateManipulator();
    void deactivateManipulator();

    /// Silences the command's prompt and fires change context 1.
    void beginChanges();
    /// True from `beginChanges` until the `endChanges` that closes the drag.
    bool changesOpen() const { return m_changesOpen; }
    /// Runs `onChanged`, notifies the changed subscribers and, with `fire`, fires context 4.
    /// Does nothing at all while the handle is already changing.
    void changed(bool fire = true);
    /// Fires change context 3 and gives the command its prompt back.
    void endChanges();

    /// Asks the graphics companion; false when nobody answers.
    bool visible() const;
    /// Notifies the visibility subscribers when `show` differs from what `visible()` answers.
    virtual void visible(bool show, bool flag);
    void preview(bool show) { visible(show, true); }

    /// Asks the owner to place the handle: builds the kind's record with its defaults and offers
    /// it in a placement query. The base has no record and does nothing.
    virtual void requeryPlacementData() {}
    /// Requeries and writes the fetched record, with the handle's interface id under "manipType",
    /// into `node`. Writes nothing when nobody answers the query.
    void getPlacementData(Kr::JSONNode& node);

    /// Told to companions; nothing in this library subscribes.
    NotificationField<structVisiblity> m_visibilityNotification;
    NotificationField<bool&> m_visibleQueryNotification;
    NotificationField<ManipulatorPlacementData*> m_placementDataNotification;
    NotificationField<bool> m_usesPreviewNotification;
    NotificationField<bool> m_changedNotification;
    NotificationField<bool> m_preDeleteNotification;
    NotificationField<bool> m_activeNotification;
    /// Offered the placement query before the event source is; a subscriber that fills the record
    /// and marks it fetched keeps the query from going further.
    NotificationField<ManipulatorPlacementQueryEvent&> m_placementQueryNotification;

protected:
    explicit Manipulator(InteractiveCommandBase* command);
    /// The handle belongs to the parent's command.
    explicit Manipulator(Manipulator* parent);
    Manipulator(const Manipulator& other);
    Manipulator& operator=(const Manipulator&) = delete;
    ~Manipulator() override;

    /// Creates the companions; every `make` calls it once the handle is whole, and answers the
    /// handle only when this answers true. False when a companion destroyed the handle as it was
    /// told the handle was made: the handle is freed before this returns.
    [[nodiscard]] bool postCreation()
    {
        const AnswerScope scope(*this);
        ScNotifier::postCreation();
        return scope.handleLives();
    }
    void changing(bool changing) { m_changing = changing; }

    /// Who is offered a placement query. Only the linear, distance, chamfer, angle and coupled-angle
    /// kinds let their own placement-query subscribers answer before the event source.
    enum class PlacementQueryRoute { SubscribersFirst, EventSourceOnly };

    /// Every kind's requery: offer the query along `route` (the placement-query subscribers, then,
    /// unless one of them filled the record, the event source). Answers whether the record is now
    /// fetched, after `onFetchedPlacementData` has run with it, and whether the handle still lives.
    bool queryPlacement(ManipulatorPlacementData& record, PlacementQueryRoute route);
    /// The same, handing a fetched record to `take` in place of `onFetchedPlacementData`.
    bool queryPlacement(ManipulatorPlacementData& record, PlacementQueryRoute route, const std::function<void()>& take);
    /// The same with the kind's record at its defaults.
    template <class Record>
    bool requery(PlacementQueryRoute route)
    {
        Record record;
        return queryPlacement(record, route);
    }

    /// A kind's `make` from a record: creates the companions of `made` and hands it the record.
    /// Null when a listener destroyed the handle meanwhile.
    template <class Kind>
    static Kind* placedByRecord(Kind* made, ManipulatorPlacementData* record)
    {
        return static_cast<Kind*>(placeByRecord(*made, record));
    }

    /// Takes the fetched record: kinds read their geometry and then call the base, which tells
    /// the companions, adopts the record's parent and fills a pending capture. A kind's `make`
    /// from a record hands over the caller's record itself, so that what companions write into it
    /// reaches the caller.
    virtual void onFetchedPlacementData(ManipulatorPlacementData* record);
    virtual void onChanged() {}
    virtual void onVisibilityChanged() {}
    virtual void onStatesChanged() {}
    virtual void onStatesBegin(std::uint64_t addedStates) { (void)addedStates; }
    virtual void onStatesEnd(std::uint64_t removedStates) { (void)removedStates; }
    /// Notifies the pre-delete subscribers.
    virtual void onPreDelete();
    virtual void onUsesPreview(bool usesPreview) { (void)usesPreview; }

    /// Only `MultiInputManipulator` refuses activation.
    bool m_allowActivation = true;

private:
    class ChangingScope;

    /// A handle's owning command or parent, cleared when that one is destroyed. A copy watches on
    /// its own.
    template <class Target>
    class Watch {
    public:
        explicit Watch(Target* target) { watch(target); }
        Watch(const Watch& other)
            : Watch(other.m_target)
        {
        }
        Watch& operator=(const Watch&) = delete;
        ~Watch() { watch(nullptr); }

        Target* get() const { return m_target; }
        /// Watches `target` in place of the one watched so far.
        void watch(Target* target)
        {
            if (m_target)
                m_target->destroyingNotification()->unsubscribe(this);
            m_target = target;
            if (m_target)
                m_target->destroyingNotification()->subscribe(this, [this] { m_target = nullptr; });
        }

    private:
        Target* m_target = nullptr;
    };

    bool onRetire(bool deferred) override;
    /// Its companions go as it is freed, once they heard its destroying notice, before its kind's
    /// destructor runs.
    void onFreeing() noexcept override;
    /// Fires change context 3 and gives the command its prompt back.
    void closeChanges();

    static Manipulator* placeByRecord(Manipulator& made, ManipulatorPlacementData* record);

    void fireStateChange(std::uint64_t added, std::uint64_t removed);

    Watch<Manipulator> m_pParent{nullptr};
    Watch<InteractiveCommandBase> m_pCommand;
    bool m_changing = false;
    bool m_changesOpen = false;
    bool m_beginningChanges = false;
    std::uint64_t m_states = 0;
    bool m_usesPreview = false;
    Kr::JSONNode* m_pPlacementJSON = nullptr;

    static Manipulator* m_pActiveManipulator;
};

} // namespace Kv
