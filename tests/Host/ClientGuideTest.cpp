// What the client's guide tells a client whose command takes two picks, keeps a table with add and
// remove buttons, reports its use and leaves a message, and whose entities have browser wrappers of
// its own class: held here on the installed host fixture, by the lines and the operations the guide
// names.

#include "Support/HostFixture.h"

#include "Analytics/AnalyticsMgr.h"
#include "CommandFramework/InteractiveCommand.h"
#include "Foundation/Text/Transcript.h"
#include "Inputs/Choices/ButtonCommandInput.h"
#include "Inputs/CommandInputSet.h"
#include "Inputs/Selection/SelectionCommandInput.h"
#include "Inputs/Tables/TableCIRowData.h"
#include "Inputs/Tables/TableCIWrapper.h"
#include "Inputs/Tables/TableCommandInput.h"
#include "Inputs/Text/StringCommandInput.h"
#include "Model/Selections/Selection.h"
#include "Notifications/Message.h"
#include "Notifications/MessageManager.h"
#include "Replication/DataCatalog.h"
#include "Services/Analytics.h"
#include "datamodel/EntityDM.h"
#include "datamodel/EntityManager.h"

#include <QPointer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using KvTest::HostTest;
using KvTest::ownedInfo;
using KvTest::TestCommandDefinition;

namespace {

/// A row of one text, appended below the rows there are.
class NoteRow final : public Kv::TableCIRowData {
public:
    NoteRow(Kv::TableCIWrapper* table, std::wstring key)
        : TableCIRowData(table)
        , m_key(std::move(key))
    {
    }

    std::vector<Kr::StrongRef<Kr::Selection>> getRowSelections() override { return {}; }
    void onCreateRowDataCommandInputs(int) override
    {
        // The input goes into the set that the table keeps for its cells, under the row's own key.
        auto* note = Kv::StringCommandInput::make(getTableCommandCIInputSet(), 0, ownedInfo(m_key));
        // The row count is read before this row is placed and serves as its index: with two rows
        // there, the note goes to index 2, column 0, which is the first free row when counting
        // from zero.
        addCommandInput(note, getTable()->tableCI()->rows(), 0, false, nullptr, 1, false);
        note->initialize();
    }
    void onRowCommandInputValueChanged(Kv::CommandInputEvent*) override {}
    void onActivateRow(RowActivationReason) override {}
    void onDeactivateRow() override {}
    void onCleanupBeforeRemoval() override {}
    bool onCanHandleCommandInputEvent(Kv::CommandInputEvent*) override { return false; }
    RowEventHandledStatus onHandleRowCommandInputEvent(Kv::CommandInputEvent*) override { return 0; }

private:
    std::wstring m_key;
};

/// A table whose add button adds a row of one note at once.
class NotesTable final : public Kv::TableCIWrapper {
public:
    // The private constructor leaves this as the way to get a table, so postCreation() cannot be
    // forgotten. It runs on the finished object, already held by its shared_ptr; during
    // construction of the base, virtual calls would not reach the overrides of this class.
    static std::shared_ptr<NotesTable> make(Kv::CommandInputSet* set)
    {
        auto table = std::shared_ptr<NotesTable>(new NotesTable(set));
        table->postCreation();
        return table;
    }

private:
    explicit NotesTable(Kv::CommandInputSet* set)
        : TableCIWrapper(set, true, true, false, L"", nullptr, nullptr, nullptr, false)
    {
    }

    // The table claims no event for itself; what its buttons do comes from the base class, which
    // calls onAddModeActivated() below.
    TableEventHandledStatus onHandleTableEvent(Kv::CommandInputEvent* event) override { return {event, eNotHandled}; }
    void onRowDataRemoved() override {}
    void onAddModeActivated() override
    {
        // The number in the key only goes up and is not taken from the row count. After Note1,
        // Note2 and Note3, with one of them removed, the next row is Note4; a key built from the
        // count would be Note3 again and could clash with a row still there.
        addRowData(std::make_shared<NoteRow>(this, L"Note" + std::to_wstring(++m_made)), true);
        // The row needs nothing more from the user, so add mode is left before the callback
        // returns, and the next press can start it afresh and add another row.
        exitAddMode();
    }

    int m_made = 0;
};

/// An inspection: pick the plate, then a second object, with a table of notes; it reports its use
/// when it ends and leaves a message when it is committed.
class InspectCommand final : public Kv::InteractiveCommand {
public:
    InspectCommand(Kv::CommandDefinition* definition, const Kv::CommandContext* context)
        : Kv::InteractiveCommand(definition, context)
    {
        // Called in the body, after the member initializers have run: the null defaults of the
        // inputs below are set first and cannot wipe out what onCreateCommandInputs() stores. The
        // virtual call also finds this class's override here, which it would not do from the base
        // constructor.
        createCommandInputs();
    }

    // Both inputs are filled in by onCreateCommandInputs() and belong to the input set's side; the
    // command only points to them and never deletes them. They are public so that the tests can
    // read their state.
    Kv::SelectionCommandInput* plate = nullptr;
    Kv::SelectionCommandInput* other = nullptr;
    // Held for the command's whole life, because the event sink and onEnd() both use it without a
    // null check.
    std::shared_ptr<NotesTable> notes;

private:
    std::wstring onCommandTransactionName() const override { return L"Inspect"; }

    // The plate comes first, at index 0, and is the input that is active once the command has
    // started. Each selection input requires a pick, so the command cannot be committed with only
    // one of them filled.
    Kv::CommandInputSet* onCreateCommandInputs() override
    {
        Kv::CommandInputSet* set = Kv::CommandInputSet::make(this);
        plate = Kv::SelectionCommandInput::make(set, 0, ownedInfo(L"Plate"));
        plate->requiredQuantity(true, 1);
        other = Kv::SelectionCommandInput::make(set, 1, ownedInfo(L"Other"));
        other->requiredQuantity(true, 1);
        // The table is built into the same set as the selections, which is why its buttons can be
        // looked up there by key, as with AddTCIRow.
        notes = NotesTable::make(set);
        return set;
    }

    void onCommandInputEventSink(Kv::CommandInputEvent* event) override
    {
        // The hand-over happens only on an event of the plate's own input that leaves it with one
        // pick. Without the first test, any event from the table or the second input would enable
        // the second input again; without the second, clearing the plate would hand on too.
        // Enabling one input disables the other, but its value stays.
        if (event->commandInput() == plate && plate->value().size() == 1)
            other->enable();
        // The table is asked first, so events that it does not claim, such as those of the two
        // selections, pass it by.
        if (notes->canHandleCommandInputEvent(event))
            notes->handleTableEvent(event);
    }

    // Runs for a cancelled command as well as for a committed one, so both send a report; only the
    // message depends on the reason.
    void onEnd(ETerminationReason reason) override
    {
        Kr::Analytics::Report report;
        prepareAnalyticsReport(report, reason);
        // The count is added after the common part has been prepared and before the report is
        // tracked, since a client receives the report as it stands at that call. An inspection
        // without notes reports "0" rather than leaving the attribute out.
        report.addAttribute(L"notes", std::to_wstring(notes->rowCount()));
        Kv::AnalyticsMgr::get().track(report);
        if (reason == eCompleted)
            Kv::MessageManager::get().addMessage(
                Kv::Message::make(L"The inspection is done", L"InspectionDone", Kv::Message::Severity::Information,
                                  L"Inspect", 2, Kv::Message::Sensitivity::Default, {L"OK"}, assetSession()));
        // The base class ends the command last, so that the report and the message are made while
        // the table and the session can still be asked.
        Kv::InteractiveCommand::onEnd(reason);
    }

    void onClearCommandRequests(bool) override {}
    // The command adds no condition of its own: it accepts exactly the state in which the inputs
    // count as valid.
    bool onValidateInputs(CommandInputStatus& status, bool) override { return status == eInputsValid; }
    void onExecuteCommandRequest(bool, Kr::Status&) override {}
};

/// Writes down the reports that pass, tracking started or not.
class Reports final : public Kv::AnalyticsMgrClient {
public:
    // Registration follows the object's lifetime: the manager is handed a plain pointer, so the
    // destructor must take it back, also when a failed assertion leaves the test early.
    Reports() { Kv::AnalyticsMgr::get().registerClient(this); }
    ~Reports() { Kv::AnalyticsMgr::get().unregisterClient(this); }

    // Copies, in the order in which the reports came, so they can still be read when the command
    // that sent them is gone.
    std::vector<Kr::Analytics::Report> plain;

private:
    // Reports of this second kind must be accepted by the interface but are not collected.
    void onTrack(Kr::Analytics::ReportV2&) override {}
    void onTrack(Kr::Analytics::Report& report) override { plain.push_back(report); }
};

/// A client's wrapper of the plate.
class PlateDM final : public Kv::EntityDM {
public:
    using Kv::EntityDM::EntityDM;
};

/// Puts back the wrapper factory a meta type had, whatever ends the test.
class KeptFactory {
public:
    // The earlier factory is read here, so the guard has to be made before the test registers its
    // own; made later, it would keep and put back the test's factory.
    explicit KeptFactory(const Kr::EntityMetaType* type)
        : m_type(type)
        , m_earlier(Kv::EntityManager::findFactory(type))
    {
    }
    ~KeptFactory() { Kv::EntityManager::registerFactory(m_type, m_earlier); }
    // A copy would register the earlier factory a second time at its own end, possibly while the
    // test still relies on its own one.
    KeptFactory(const KeptFactory&) = delete;
    KeptFactory& operator=(const KeptFactory&) = delete;

private:
    const Kr::EntityMetaType* m_type;
    Kv::EntityManager::Factory m_earlier;
};

class ClientGuideTest : public HostTest {
protected:
    // A failed start is recorded here, but the helper still returns null, because the fatal
    // assertions of GoogleTest need a function that returns void. Callers that use the pointer
    // therefore assert on it first.
    InspectCommand* start()
    {
        run(L"Commands.Start InspectCommand");
        auto* command = dynamic_cast<InspectCommand*>(activeCommand());
        EXPECT_NE(command, nullptr);
        return command;
    }

    // Anything but exactly one logical pick records a failure naming the input and yields a
    // default point. The size is tested before front() is called, so an empty selection is never
    // read.
    static OvGePoint3d pickedPoint(const Kv::SelectionCommandInput* input)
    {
        const auto& picks = input->value().selections();
        const auto* pick = picks.size() == 1 ? dynamic_cast<const Kr::LogicalSelection*>(picks.front().get()) : nullptr;
        EXPECT_NE(pick, nullptr) << Kr::toUtf8(input->key());
        return pick ? pick->hitPoint() : OvGePoint3d();
    }

    // A member of the fixture, so the definition is there before the test's body runs and each
    // test has one of its own. Its name is the one that start() puts into the command line.
    TestCommandDefinition inspect{L"InspectCommand", [](Kv::CommandDefinition* made, Kv::CommandContext* context) {
                                      return new InspectCommand(made, context);
                                  }};
};

} // namespace

TEST_F(ClientGuideTest, TheFirstInputTakesThePickAndEnablingTheNextHandsOnWhileTheFirstKeepsIt)
{
    InspectCommand* command = start();
    ASSERT_NE(command, nullptr);
    EXPECT_TRUE(command->plate->active());
    EXPECT_FALSE(command->other->active());

    // The line names the input by key, then the object's path and the point hit. The pick reaches
    // the command's event sink, which enables the second input; the four checks below see the
    // result of that one step.
    run(L"Commands.SetSelections Plate \"Design/Plate:1\" (0,0,5)");
    EXPECT_TRUE(command->other->active());
    EXPECT_TRUE(command->other->enabled());
    EXPECT_FALSE(command->plate->enabled());
    EXPECT_EQ(command->plate->value().size(), 1u) << "the first input keeps its pick";

    // The set holds one selection per object: the plate picked again is the first pick.
    run(L"Commands.SetSelections Other \"Design/Plate:1\" (2,3,5)");
    EXPECT_EQ(pickedPoint(command->other), OvGePoint3d(0, 0, 5));
    EXPECT_EQ(pickedPoint(command->plate), OvGePoint3d(0, 0, 5));
}

TEST_F(ClientGuideTest, AnInputMadeActiveFromCodeStaysDisabledUntilItIsEnabled)
{
    InspectCommand* command = start();
    ASSERT_NE(command, nullptr);
    // This moves the focus without the event sink having a part in it. The second input is then
    // active yet disabled, and the plate is disabled as well, so neither is enabled until the call
    // to enable() below.
    command->other->setActive();
    EXPECT_TRUE(command->other->active());
    EXPECT_FALSE(command->other->enabled());
    EXPECT_FALSE(command->plate->enabled()) << "the others are disabled all the same";

    command->other->enable();
    EXPECT_TRUE(command->other->enabled());
    EXPECT_TRUE(command->other->active());
}

TEST_F(ClientGuideTest, TheTablesButtonsAddAndRemoveRowsByTheButtonLinesTheyWrite)
{
    auto& transcript = Kr::TranscriptMgr::get();
    transcript.startRecording(true);
    InspectCommand* command = start();
    ASSERT_NE(command, nullptr);
    // The user presses the add button twice, as the dialog does.
    auto* add =
        dynamic_cast<Kv::ButtonCommandInput*>(command->commandInputSet()->getInputMatchingKey(L"AddTCIRow", false));
    ASSERT_NE(add, nullptr);
    // Each call is one press. The button's value flips from 0 to 1 and back to 0, and both presses
    // add a row, hence two rows and two different lines.
    add->updateState();
    add->updateState();
    transcript.stopRecording();
    EXPECT_EQ(command->notes->rowCount(), 2);
    std::vector<std::wstring> buttonLines;
    // The recording also holds other lines, such as the start of the command, so only the button's
    // are kept. Trailing blanks are cut to compare the words alone; a line that matched has other
    // characters, so the search for the last one always finds something.
    for (const std::wstring& line : transcript.lines())
        if (line.find(L"Commands.SetButtonValue") != std::wstring::npos)
            buttonLines.push_back(line.substr(0, line.find_last_not_of(L' ') + 1));
    EXPECT_EQ(buttonLines, (std::vector<std::wstring>{L"Commands.SetButtonValue \"AddTCIRow\" 1",
                                                      L"Commands.SetButtonValue \"AddTCIRow\" 0"}));

    // The same lines replay the presses; the remove button takes the current row away.
    run(L"Commands.SetButtonValue \"AddTCIRow\" 1");
    // The two presses left two rows and the button at 0; the replayed line sets it to 1 and makes
    // the third row.
    EXPECT_EQ(command->notes->rowCount(), 3);
    run(L"Commands.SetButtonValue \"RemoveTCIRow\" 1");
    EXPECT_EQ(command->notes->rowCount(), 2);
}

TEST_F(ClientGuideTest, ACommandSendsItsOwnReportAndItsMessageStaysPostedUntilItIsDismissed)
{
    // Made before the first command starts, so that it hears the end of both.
    Reports reports;
    start();
    run(L"Commands.Start CancelCommand");
    start();
    // This second run needs both picks, or its inputs would not be valid and the commit would not
    // complete it; the cancelled run before it needed none.
    run(L"Commands.SetSelections Plate \"Design/Plate:1\" (0,0,5)");
    run(L"Commands.SetSelections Other \"Design/Plate:1\" (0,0,5)");
    run(L"Commands.Start CommitCommand");

    std::vector<std::wstring> ends;
    // Filtered by name, so reports of other commands, such as the ones that cancel and commit,
    // cannot disturb the comparison. The order is kept: the cancelled run first, then the
    // completed one.
    for (const auto& report : reports.plain)
        if (report.commandName == L"InspectCommand")
            ends.push_back(report.terminationReason() + L" notes=" + report.attributes.at(L"notes"));
    EXPECT_EQ(ends, (std::vector<std::wstring>{L"Cancelled notes=0", L"Completed notes=0"}));
    EXPECT_FALSE(Kv::AnalyticsMgr::get().started()) << "the host holds the reports and sends none";

    ASSERT_NE(Kv::MessageManager::get().findMessageByKey(L"InspectionDone"), nullptr)
        << "the message outlives its command";
    run(L"Messages.Dismiss InspectionDone \"OK\"");
    EXPECT_EQ(Kv::MessageManager::get().findMessageByKey(L"InspectionDone"), nullptr);
}

TEST_F(ClientGuideTest, AClientsWrapperIsMadeByTheFactoryItRegisteredAndGoesWithItsCatalogue)
{
    const Kr::StrongRef<Kr::LogicalSelection> plateSelection(Kr::LogicalSelection::fromText(L"Design/Plate:1"));
    ASSERT_NE(plateSelection.get(), nullptr);
    // The path's leaf may be something other than an entity; the cast then gives null, which the
    // assertion below catches before metaType() is called on it.
    const Kr::PassiveRef<Kr::Entity> plate(dynamic_cast<Kr::Entity*>(plateSelection->logicalPath().leaf()));
    ASSERT_NE(plate.getTarget(), nullptr);
    // Declared before the catalogue and the wrapper, and so destroyed after them: the earlier
    // factory comes back only when the test's wrapper is gone.
    const KeptFactory kept(plate.getTarget()->metaType());
    Kv::EntityManager::registerFactory(
        plate.getTarget()->metaType(),
        [](const Kr::PassiveRef<Kr::Entity>& entity, Kv::EntityManager* manager,
           Pw::DataCatalog* catalog) -> Kv::EntityDM* { return new PlateDM(entity, manager, catalog); });

    // Held by pointer so that the test can end the catalogue at a moment of its choosing and look
    // at what remains.
    auto catalog = std::make_unique<Pw::DataCatalog>();
    // A QPointer turns null when its object is destroyed. With a plain pointer the check after the
    // catalogue's end would have nothing valid to look at.
    const QPointer<Kv::EntityDM> wrapper(Kv::EntityManager::createDataModel(plate, catalog.get()));
    ASSERT_FALSE(wrapper.isNull());
    EXPECT_NE(dynamic_cast<PlateDM*>(wrapper.data()), nullptr);
    EXPECT_EQ(wrapper->parent(), catalog.get());
    EXPECT_EQ(Kv::EntityManager::getDataModel(plate), wrapper.data());
    EXPECT_EQ(Kv::EntityManager::createDataModel(plate, catalog.get()), wrapper.data()) << "one wrapper an entity";

    // The wrapper is a child of the catalogue, and Qt deletes children with their parent. The
    // manager must forget it too, or the lookup below would return a dead wrapper.
    catalog.reset();
    EXPECT_TRUE(wrapper.isNull());
    EXPECT_EQ(Kv::EntityManager::getDataModel(plate), nullptr);
}
