#include "SessionFixture.h"

#include "CommandFramework/Commands/CommandBase.h"
#include "CommandFramework/Commands/CommandContext.h"
#include "CommandFramework/Definitions/CommandDefinition.h"
#include "CommandFramework/Events/CommandEvents.h"
#include "CommandFramework/Manager/CommandMgr.h"
#include "Common/Info/Info.h"
#include "Selections/SelectionMgr.h"
#include "Sessions/ActiveAssetUtils.h"

#include "Foundation/Tasks/Application.h"
#include "Foundation/Tasks/Tasks.h"
#include "Foundation/TextConversion.h"
#include "Model/Design/DesignTypes.h"
#include "Model/Paths/ObjectPath.h"
#include "Model/Selections/Selection.h"
#include "Model/Selections/SelectionSet.h"
#include "Services/CloudFileStore.h"
#include "Services/ProblemReporting.h"

#include <clocale>
#include <filesystem>
#include <fstream>
#include <functional>
#include <locale>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

/// A command that stays on its manager's stack until something ends it.
class StayingCommand final : public Kv::CommandBase {
public:
    StayingCommand(Kv::CommandDefinition* definition, const Kv::CommandContext* context)
        : Kv::CommandBase(definition, context)
    {
        commandCategory(eInteractiveCategory);
    }
    ECommandType commandType() const override { return eOrdinary; }
};

class StayingDefinition final : public Kv::CommandDefinition {
public:
    StayingDefinition()
        : Kv::CommandDefinition(info(), true)
    {
    }

protected:
    Kv::CommandBase* onCreateCommand(Kv::CommandContext* context) override { return new StayingCommand(this, context); }

private:
    static Kv::Info* info()
    {
        static Kv::Info descriptor(L"StayingCommand", L"Staying", static_cast<Kr::ImageSetResource*>(nullptr));
        return &descriptor;
    }
};

struct EndListener : Kv::CommandEventSite {
    EndListener() { Kv::CommandEventSource::get().subscribe(this, true); }
    ~EndListener() override { Kv::CommandEventSource::get().unsubscribe(this); }
    void commandEnd(Kv::CommandEndEvent* event) override { reasons.push_back(event->reason()); }
    std::vector<int> reasons;
};

/// Runs DEFINITION's command on SESSION, where it stays until something ends it; answers it, or null
/// where it did not start.
Kv::CommandBase* startStaying(StayingDefinition& definition, Kv::AssetSession* session)
{
    Kv::CommandContext context(Kv::CommandContext::eNoAccessPoint);
    context.assetSession(session);
    EXPECT_TRUE(session->commandManager()->executeCommand(&definition, context).isOk());
    return session->commandManager()->activeCommand();
}

void runTasks()
{
    for (int round = 0; round < 20 && Kr::Application::get()->runIdlePass(); ++round) {}
}

} // namespace

TEST_F(SessionTest, ClosingADocumentUnderARunningCommandEndsTheCommandWithItsSession)
{
    StayingDefinition definition;
    auto* document = open(L"Busy");
    auto* session = activate(document);
    ASSERT_NE(startStaying(definition, session), nullptr);
    EndListener ends;

    EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(document));
    runTasks();
    EXPECT_EQ(ends.reasons, std::vector<int>{Kv::CommandBase::eSessionEnded});
    EXPECT_FALSE(Kv::SessionMgr::assetSessionExists(session));
    EXPECT_EQ(primary()->activeAssetSession(), nullptr);
    EXPECT_EQ(Kv::ActiveAssetUtils::asset(), nullptr);
}

// The window is asked to post-activate the design it shows, and a listener of the post-activation of
// the command running there closes that design's document. The design that went is told no
// post-activation of its own, and nothing reads it freed.
TEST_F(SessionTest, ADesignClosedAsItsCommandIsPostActivatedIsToldNoPostActivationOfItsOwn)
{
    StayingDefinition definition;
    auto* document = open(L"Busy");
    auto* session = activate(document);
    Kv::CommandBase* command = startStaying(definition, session);
    ASSERT_NE(command, nullptr);
    bool closed = false;
    command->postActivationNotification()->subscribe(&closed, [&closed, document](bool) {
        if (!std::exchange(closed, true)) {
            EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(document));
        }
    });
    struct TellsOfPostActivations final : Kv::SessionEventSite {
        TellsOfPostActivations() { Kv::SessionEventSource::get().subscribe(this, true); }
        ~TellsOfPostActivations() override { Kv::SessionEventSource::get().unsubscribe(this, true); }
        void sessionPostActivateForAsset(Kv::AssetSessionEvent*) override { ++told; }
        int told = 0;
    } posts;

    primary()->postActivate(nullptr);

    ASSERT_TRUE(closed) << "the road was reached";
    EXPECT_EQ(posts.told, 0) << "a design that went was told a post-activation";
    EXPECT_FALSE(Kv::SessionMgr::assetSessionExists(session));
    EXPECT_EQ(primary()->activeAssetSession(), nullptr);
}

// A design's session with a command running on it goes with its document, at a client's hands, or
// at those of a listener of its begin, a listener told before that one having run the command.
// Whoever ends it, a listener told of its begin hears its end while the command is still on the
// session's manager and before the session announces that it is destroyed, as the registry's end tells them: a listener
// of the end may still read what goes with the session's destroying notice. The command then ends
// with the session.
TEST_F(SessionTest, ASessionThatGoesTellsItsEndBeforeItsCommandsEndAndItAnnouncesItsDestruction)
{
    enum class Goes { WithItsDocument, ByAClient, InItsBegin };
    struct Site final : Kv::SessionEventSite {
        std::function<void(Kv::AssetSession*)> onBegin;
        int ends = 0;
        bool commandRanAtEnd = false;
        bool destructionAnnouncedFirst = false;
        explicit Site(int order)
        {
            eventOrder(order);
            Kv::SessionEventSource::get().subscribe(this, true);
        }
        ~Site() override { Kv::SessionEventSource::get().unsubscribe(this, true); }
        void sessionBeginForAsset(Kv::AssetSessionEvent* event) override
        {
            if (onBegin)
                std::exchange(onBegin, {})(event->assetSession());
        }
        void sessionEndForAsset(Kv::AssetSessionEvent* event) override
        {
            ++ends;
            auto* commands = event->assetSession()->commandManager();
            commandRanAtEnd = commands && commands->activeCommand();
            destructionAnnouncedFirst = event->assetSession()->destructionAnnounced();
        }
    };
    StayingDefinition definition;
    const auto run = [&definition](Kv::AssetSession* session) {
        EXPECT_NE(startStaying(definition, session), nullptr) << "no command runs on the session";
    };
    for (const Goes goes : {Goes::WithItsDocument, Goes::ByAClient, Goes::InItsBegin}) {
        SCOPED_TRACE("goes " + std::to_string(static_cast<int>(goes)));
        EndListener ends;
        Site told(-100), destroyer(0);
        Kr::Document* document = nullptr;
        if (goes == Goes::InItsBegin) {
            told.onBegin = run;
            destroyer.onBegin = [](Kv::AssetSession* session) { session->destroy(); };
            document = open(L"Gone");
        } else {
            document = open(L"Busy");
            run(activate(document));
            told.onBegin = {};
            if (goes == Goes::ByAClient)
                sessionOf(document)->destroy();
            else
                EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(document));
        }
        runTasks();
        EXPECT_EQ(told.ends, 1) << "the listener of the begin heard no single end";
        EXPECT_TRUE(told.commandRanAtEnd) << "the command ended before the session's end was told";
        EXPECT_FALSE(told.destructionAnnouncedFirst) << "the session announced its destruction before its end";
        // Run as the session began, it was placed on its manager but never begun: it ends untold.
        if (goes != Goes::InItsBegin) {
            EXPECT_EQ(ends.reasons, std::vector<int>{Kv::CommandBase::eSessionEnded});
        }
        Kr::DocumentMgr::get().closeAll();
    }
}

// A listener of a design session's begin runs a command on it: the session's manager, begun and
// suspended as the session begins, places the command without beginning it, and the run answers
// that it went. The command waits there and begins once the session first becomes active, then ends
// with the session, its end told; a session that goes before it was ever active ends the command it
// never began, and an end of a command that never began tells no end of its own. Either way the
// manager says the command finished and its post-end is told, once, so that a client that waits on
// the command's end is not left waiting.
TEST_F(SessionTest, ACommandRunAsItsSessionBeginsWaitsForTheSessionsActivationToBegin)
{
    struct Begins final : Kv::SessionEventSite {
        std::function<void(Kv::AssetSession*)> onBegin;
        Begins() { Kv::SessionEventSource::get().subscribe(this, true); }
        ~Begins() override { Kv::SessionEventSource::get().unsubscribe(this, true); }
        void sessionBeginForAsset(Kv::AssetSessionEvent* event) override
        {
            if (onBegin)
                std::exchange(onBegin, {})(event->assetSession());
        }
    };
    struct Begun final : Kv::CommandEventSite {
        int begins = 0;
        Begun() { Kv::CommandEventSource::get().subscribe(this, true); }
        ~Begun() override { Kv::CommandEventSource::get().unsubscribe(this); }
        void commandBegin(Kv::CommandBeginEvent*) override { ++begins; }
        // What a client that waits on the command's end hears, begun or not.
        void commandPostEnd(Kv::CommandPostEndEvent* event) override { postEnds.push_back(event->command()); }
        std::vector<const Kv::CommandBase*> postEnds;
    };
    StayingDefinition definition;
    for (const bool activated : {true, false}) {
        SCOPED_TRACE(activated ? "the session becomes active" : "the session goes before it is active");
        EndListener ends;
        Begun begun;
        Begins begins;
        Kv::CommandBase* placed = nullptr;
        std::vector<const Kv::CommandBase*> finished;
        bool ran = false;
        begins.onBegin = [&](Kv::AssetSession* session) {
            Kv::CommandContext context(Kv::CommandContext::eNoAccessPoint);
            context.assetSession(session);
            ran = session->commandManager()->executeCommand(&definition, context).isOk();
            placed = session->commandManager()->activeCommand();
            session->commandManager()->commandFinishedNotification()->subscribe(&finished,
                                                                                [&](Kv::CommandBase* command, bool) {
                                                                                    if (command)
                                                                                        finished.push_back(command);
                                                                                });
        };
        Kr::Document* document = open(L"Begun");
        Kv::AssetSession* session = sessionOf(document);
        EXPECT_TRUE(ran) << "the run failed";
        ASSERT_NE(placed, nullptr) << "the run placed no command";
        EXPECT_EQ(session->commandManager()->activeCommand(), placed);
        EXPECT_FALSE(placed->isBegun()) << "the command began on a suspended manager";
        if (activated) {
            activate(document);
            EXPECT_TRUE(placed->isBegun()) << "the command did not begin with the session";
            EXPECT_TRUE(placed->isActive());
            EXPECT_EQ(begun.begins, 1);
        }
        EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(document));
        runTasks();
        EXPECT_EQ(begun.begins, activated ? 1 : 0);
        EXPECT_EQ(ends.reasons, activated ? std::vector<int>{Kv::CommandBase::eSessionEnded} : std::vector<int>{});
        EXPECT_EQ(finished, std::vector<const Kv::CommandBase*>{placed}) << "the manager did not say it finished";
        EXPECT_EQ(begun.postEnds, std::vector<const Kv::CommandBase*>{placed}) << "the command's post-end was not told";
    }
}

// A listener of a design session's begin runs a command on it, and a listener told of the begin after
// it destroys the session, closes its document or throws, so that the session goes as it begins,
// never active. The command it placed ends unbegun with it: the manager says it finished and its
// post-end is told, once, so that a client that waits on the command's end is not left waiting.
TEST_F(SessionTest, ACommandRunAsItsSessionBeginsIsToldFinishedWhenALaterListenerOfTheBeginEndsTheSession)
{
    struct Begins final : Kv::SessionEventSite {
        std::function<void(Kv::AssetSession*)> onBegin;
        explicit Begins(int order)
        {
            eventOrder(order);
            Kv::SessionEventSource::get().subscribe(this, true);
        }
        ~Begins() override { Kv::SessionEventSource::get().unsubscribe(this, true); }
        void sessionBeginForAsset(Kv::AssetSessionEvent* event) override
        {
            if (onBegin)
                std::exchange(onBegin, {})(event->assetSession());
        }
    };
    struct PostEnds final : Kv::CommandEventSite {
        PostEnds() { Kv::CommandEventSource::get().subscribe(this, true); }
        ~PostEnds() override { Kv::CommandEventSource::get().unsubscribe(this); }
        void commandPostEnd(Kv::CommandPostEndEvent* event) override { told.push_back(event->command()); }
        std::vector<const Kv::CommandBase*> told;
    };
    enum class Then { DestroysTheSession, ClosesTheDocument, Throws };
    StayingDefinition definition;
    for (const Then then : {Then::DestroysTheSession, Then::ClosesTheDocument, Then::Throws}) {
        SCOPED_TRACE("then " + std::to_string(static_cast<int>(then)));
        PostEnds postEnds;
        Begins runs(-100), ends(100);
        const Kv::CommandBase* placed = nullptr;
        std::vector<const Kv::CommandBase*> finished;
        runs.onBegin = [&](Kv::AssetSession* session) {
            placed = startStaying(definition, session);
            session->commandManager()->commandFinishedNotification()->subscribe(&finished,
                                                                                [&](Kv::CommandBase* command, bool) {
                                                                                    if (command)
                                                                                        finished.push_back(command);
                                                                                });
        };
        ends.onBegin = [&](Kv::AssetSession* session) {
            if (then == Then::DestroysTheSession)
                session->destroy();
            else if (then == Then::ClosesTheDocument)
                EXPECT_TRUE(Kr::DocumentMgr::get().closeDocument(session->asset()->document()));
            else
                throw std::runtime_error("the listener of the begin failed");
        };
        bool thrown = false;
        try {
            // The design alone: a listener may close its document as the design is made.
            Kr::DocumentMgr::get().createDocument(L"Begun")->createAsset(L"Design", "TalvexAssetType");
        } catch (const std::runtime_error&) {
            thrown = true;
        }
        runTasks();
        EXPECT_EQ(thrown, then == Then::Throws);
        ASSERT_NE(placed, nullptr) << "the run placed no command";
        EXPECT_EQ(finished, std::vector<const Kv::CommandBase*>{placed}) << "the manager did not say it finished";
        EXPECT_EQ(postEnds.told, std::vector<const Kv::CommandBase*>{placed}) << "the command's post-end was not told";
        Kr::DocumentMgr::get().closeAll();
    }
}

TEST_F(SessionTest, TheActiveAssetsAnswersFallBackToTheirDefaultsWithoutADesign)
{
    EXPECT_EQ(Kv::ActiveAssetUtils::assetSession(), nullptr);
    EXPECT_EQ(Kv::ActiveAssetUtils::selectionSet(), nullptr);
    EXPECT_EQ(Kv::ActiveAssetUtils::activeAnnotationSize(), 0.5);
    EXPECT_EQ(Kv::ActiveAssetUtils::activeDefaultTolerance(), 0.01);
    EXPECT_EQ(Kv::ActiveAssetUtils::findSimpleLengthUnit(), &Kr::Units::SimpleUnit::centimeter());
    EXPECT_EQ(Kv::ActiveAssetUtils::findSimpleAngleUnit(), &Kr::Units::SimpleUnit::degree());
    EXPECT_EQ(Kv::ActiveAssetUtils::getActiveCloudFile(), nullptr);

    // No set and no session: the answer is false, the flags untouched, and no cached answer of an
    // earlier set is handed out.
    bool fromReference = true;
    bool allHaveTargets = false;
    EXPECT_FALSE(Kv::ActiveAssetUtils::isSelectionSetReadonly(nullptr, &fromReference, &allHaveTargets));
    EXPECT_TRUE(fromReference);
    EXPECT_FALSE(allHaveTargets);
}

TEST_F(SessionTest, TheActiveSessionsSetsAndAReadOnlyAnswerCachedUntilTheSetChanges)
{
    auto* document = open(L"Read only");
    auto* session = activate(document);
    auto* set = Kv::ActiveAssetUtils::selectionSet();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set, session->selectionManager()->selectionSet());
    EXPECT_EQ(Kv::ActiveAssetUtils::highlightSet(), session->selectionManager()->highlightSet());

    auto* face = document->assets().front()->createEntity(Kr::EntityMetaType::find("Face")).get();
    set->add(Kr::StrongRef<Kr::Selection>(Kr::LogicalSelection::make(Kr::ObjectPath::make(face))));
    EXPECT_FALSE(Kv::ActiveAssetUtils::isSelectionSetReadonly(set));
    document->readOnly(true);
    EXPECT_FALSE(Kv::ActiveAssetUtils::isSelectionSetReadonly(set));
    Kv::ActiveAssetUtils::selectionSetChanged();
    EXPECT_TRUE(Kv::ActiveAssetUtils::isSelectionSetReadonly(set));
    // Another set is answered afresh and leaves the cache alone.
    Kr::SelectionSet other;
    EXPECT_FALSE(Kv::ActiveAssetUtils::isSelectionSetReadonly(&other));
    document->readOnly(false);
    EXPECT_TRUE(Kv::ActiveAssetUtils::isSelectionSetReadonly(set));
}

TEST_F(SessionTest, TheFileSizeGoesToTheProblemReportInWholeKilobytes)
{
    auto& ferl = Kr::FerlWrapper::get();
    auto* document = open(L"Sized");
    Kv::ActiveAssetUtils::updateFileSizeToFerl(document);
    EXPECT_EQ(ferl.activeFileSize(), L"New Document/Not saved");

    const auto file = std::filesystem::temp_directory_path() / "sized.kvd";
    for (const auto& [bytes, recorded] : {std::pair{1023, L"0KB"}, std::pair{5000, L"4KB"}}) {
        std::ofstream(file, std::ios::binary) << std::string(bytes, 'x');
        document->filePath(file.wstring());
        Kv::ActiveAssetUtils::updateFileSizeToFerl(document);
        EXPECT_EQ(ferl.activeFileSize(), recorded);
    }

    // A saved file that is gone, or a folder, records nothing.
    std::filesystem::remove(file);
    Kv::ActiveAssetUtils::updateFileSizeToFerl(document);
    EXPECT_EQ(ferl.activeFileSize(), L"4KB");
    document->filePath(std::filesystem::temp_directory_path().wstring());
    Kv::ActiveAssetUtils::updateFileSizeToFerl(document);
    EXPECT_EQ(ferl.activeFileSize(), L"4KB");

    // A name beyond ASCII is measured whatever the process locale; a name that no encoding holds
    // (a lone surrogate) names no file, and records nothing.
    const std::string named = (std::filesystem::temp_directory_path()
                               / "Gr\xc3\xb6\xc3\x9f"
                                 "e.kvd")
                                  .string();
    std::ofstream(named, std::ios::binary) << std::string(9000, 'x');
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");
    const std::locale previousGlobal = std::locale::global(std::locale::classic());
    document->filePath(Kr::fromUtf8(named));
    Kv::ActiveAssetUtils::updateFileSizeToFerl(document);
    EXPECT_EQ(ferl.activeFileSize(), L"8KB");
    document->filePath(std::filesystem::temp_directory_path().wstring() + L"/\xd800.kvd");
    Kv::ActiveAssetUtils::updateFileSizeToFerl(document);
    EXPECT_EQ(ferl.activeFileSize(), L"8KB");
    std::locale::global(previousGlobal);
    std::setlocale(LC_ALL, previous.c_str());
    std::filesystem::remove(named);
}

namespace {

/// A document of its own whose one design is a component asset.
Kr::Comp::Component* openComponentDesign(const std::wstring& name)
{
    auto* document = Kr::DocumentMgr::get().createDocument(name);
    auto* asset = document->createAsset(name, "TalvexAssetType");
    asset->adapter(std::make_unique<Kr::Comp::ComponentAssetAdapter>(asset));
    return static_cast<Kr::Comp::ComponentAssetAdapter*>(asset->adapter())->rootComponent().get();
}

Kr::Comp::ComponentInstance* addInstance(Kr::Comp::Component* parent, Kr::Comp::Component* target)
{
    auto* instance = static_cast<Kr::Comp::ComponentInstance*>(
        parent->asset()->createEntity(Kr::Comp::ComponentInstance::s_metaType(), parent).get());
    if (target)
        instance->targetComponent(target);
    return instance;
}

} // namespace

TEST_F(SessionTest, TheReadOnlyAnswerFlagsInstancesOfReadOnlyReferencesAndInstancesWithoutAComponent)
{
    auto* root = openComponentDesign(L"Assembly");
    auto* referenced = openComponentDesign(L"Bolt");
    referenced->asset()->document()->readOnly(true);
    auto* writable = openComponentDesign(L"Nut");
    auto* session = activate(root->asset()->document());
    auto* set = session->selectionManager()->selectionSet();
    const auto select = [set](Kr::Entity* entity) {
        set->add(Kr::StrongRef<Kr::Selection>(Kr::LogicalSelection::make(Kr::ObjectPath::make(entity))));
    };

    struct Case {
        Kr::Comp::Component* target;
        bool fromReadonlyReference;
        bool allHaveTargets;
    };
    for (const Case& c : {Case{writable, false, true}, Case{referenced, true, true}, Case{nullptr, false, false}}) {
        set->clear();
        select(addInstance(root, c.target));
        Kv::ActiveAssetUtils::selectionSetChanged();
        bool fromReadonlyReference = false;
        bool allHaveTargets = true;
        EXPECT_FALSE(Kv::ActiveAssetUtils::isSelectionSetReadonly(set, &fromReadonlyReference, &allHaveTargets));
        EXPECT_EQ(fromReadonlyReference, c.fromReadonlyReference);
        EXPECT_EQ(allHaveTargets, c.allHaveTargets);
    }
}

TEST_F(SessionTest, TheProblemReportCountsEveryOccurrenceBeneathTheRootButNotOfAReferenceDocument)
{
    auto& ferl = Kr::FerlWrapper::get();
    auto* root = openComponentDesign(L"Assembly");
    auto* bolt = openComponentDesign(L"Bolt");
    addInstance(bolt, nullptr);
    addInstance(root, bolt);
    addInstance(root, nullptr);

    Kv::ActiveAssetUtils::updateTotalComponentCountToFerl(root->asset()->document());
    EXPECT_EQ(ferl.totalComponentCount(), 3);

    // A document opened for reference, or one of plain designs, leaves the count as it was.
    bolt->asset()->document()->openedForReference(true);
    Kv::ActiveAssetUtils::updateTotalComponentCountToFerl(bolt->asset()->document());
    Kv::ActiveAssetUtils::updateTotalComponentCountToFerl(open(L"Sketchbook"));
    EXPECT_EQ(ferl.totalComponentCount(), 3);
}

TEST_F(SessionTest, TheProblemReportCountsASubAssemblyPlacedTwiceWithItsPartsTwice)
{
    auto& ferl = Kr::FerlWrapper::get();
    auto* root = openComponentDesign(L"Assembly");
    auto* bracket = openComponentDesign(L"Bracket");
    auto* bolt = openComponentDesign(L"Bolt");
    addInstance(bracket, bolt);
    addInstance(bracket, bolt);
    addInstance(root, bracket);
    addInstance(root, bracket);

    Kv::ActiveAssetUtils::updateTotalComponentCountToFerl(root->asset()->document());
    EXPECT_EQ(ferl.totalComponentCount(), 6) << "two brackets, each with two bolts";

    // A component that places itself counts that placement and ends the walk.
    auto* loop = openComponentDesign(L"Loop");
    addInstance(loop, loop);
    Kv::ActiveAssetUtils::updateTotalComponentCountToFerl(loop->asset()->document());
    EXPECT_EQ(ferl.totalComponentCount(), 1);
}
