/*
 * Builds the warnings a user meets on a first edit and checks their text, title, responses,
 * default and usage report. The tests call the builders directly, then work the returned package
 * through handler() or doDefault(), where true means that the command stays blocked and false that
 * it goes on. Each answer leaves a report in the log, and Continue also records the document
 * session, which IRHelper can then be asked about. The sample design is the assembly, and its two
 * children supply most of the causes.
 */
#include "CollaborationFixture.h"
#include "Support/HostFixture.h"
#include "Support/TestEnvironment.h"

#include "Collaboration/CollaborationMsgUtil.h"
#include "Collaboration/CollaborationTexts.h"
#include "Collaboration/IRHelper.h"
#include "Sessions/SessionMgr.h"

#include "Foundation/Test/TestMgr.h"
#include "Model/Documents/Document.h"

namespace Util = Kv::CollaborationMsgUtil;
using Kr::ROType;
using Kr::UnsavableReason;
using Kv::CollaborationTexts::Id;

namespace {

// Expected texts come from the English defaults, so a failure points to the chosen id or the
// values put in.
std::wstring filled(Id id, std::initializer_list<std::wstring> values)
{
    return Kv::CollaborationTexts::fill(Kr::fromUtf8(Kv::CollaborationTexts::englishDefault(id)), values);
}

/// The sample design referring to two child designs.
class CollaborationWarningsTest : public KvTest::HostTest {
protected:
    // One child's name holds angle brackets and the other's does not, so the tests can tell
    // escaped names from names passed through as they are.
    CollaborationWarningsTest()
        : first(host().openSampleDesign(L"Child <1>"))
        , second(host().openSampleDesign(L"Child 2"))
    {
        // Opening a design makes it the current one, so the sample has to be put back in front
        // after the children are opened.
        host().setCurrent(design());
        design()->activeAsset()->addReferencedAsset(first->activeAsset());
        design()->activeAsset()->addReferencedAsset(second->activeAsset());
    }

    /// The details that the warning's Cancel reports.
    std::wstring detailsOnCancel(const Kv::MessagePackage& package)
    {
        // Emptied first, so that the last entry read below can only come from this Cancel. If
        // nothing is reported, the question mark matches none of the expected details.
        reports.concurrency.clear();
        EXPECT_TRUE(package.handler()(1)) << "Cancel keeps the command blocked";
        return reports.concurrency.empty() ? L"?" : reports.concurrency.back();
    }

    Kr::Document* first;
    Kr::Document* second;
    KvTest::SharedProject project;
    KvTest::ReportLog reports;
};

TEST_F(CollaborationWarningsTest, EachUnsavableReasonGetsItsOwnWarning)
{
    const std::wstring top = design()->displayName();
    // The form in which the first child's name must stand in the rich text, angle brackets
    // replaced.
    const std::wstring firstName = L"Child &lt;1&gt;";
    const std::wstring ac = Util::acLearnMorePage();
    const std::wstring ro = Util::drsRoLearnMorePage();
    const std::wstring unsavableTitle = L"Changes will be unsavable";
    const std::wstring readOnlyTitle = L"Read-Only For Me";
    // setUp is a std::function and not a plain function pointer because the lambdas capture the
    // fixture. details is the tail of the report that Cancel sends.
    struct Case {
        const char* name;
        std::function<void()> setUp;
        bool beforeGetAllLatest;
        std::wstring text;
        std::wstring title;
        std::wstring details;
        bool alert;
    };
    // The expected texts are filled while the table is built, before any row's setUp has run, so
    // they cannot depend on the state a row creates.
    const Case cases[] = {
        {"child reserved", [this] { project.reserve(first, L"Ana"); }, false, filled(Id::DocumentUnsavable, {top, ac}),
         unsavableTitle, L"eChildReservedByOthers", false},
        {"read-only of neither kind", [this] { design()->unsavableReason(UnsavableReason::eReadOnly); }, false,
         filled(Id::DocumentUnsavableReadOnly, {top, ac}), unsavableTitle, L"Unexpected case - eReadOnly", true},
        {"top read-only for me", [this] { design()->readOnly(ROType::eReadOnlyForMe, true); }, false,
         filled(Id::DocumentUnsavableReadOnlyTop, {top, ro}), unsavableTitle, L"Edit on Temporary Read-Only", false},
        {"one child read-only for me", [this] { first->readOnly(ROType::eReadOnlyForMe, true); }, false,
         filled(Id::DocumentUnsavableReadOnlyDirtyChildFotTop, {firstName, top, ro}), readOnlyTitle,
         L"Edit on Top with Read Only child with pending changes", false},
        {"one child read-only by folder", [this] { first->readOnly(ROType::eFolderPermissions, true); }, false,
         filled(Id::DocumentUnsavableFFPReadOnlyDirtyChildForIntermediate, {top, ro}), readOnlyTitle,
         L"Edit on intermediate level with Read Only due to folder permissions", false},
        {"read-only child not found", [this] { design()->unsavableReason(UnsavableReason::eChildReadOnly); }, false,
         filled(Id::DocumentUnsavableReadOnlyChild, {top, ac}), unsavableTitle, L"Unexpected case - eChildReadOnly",
         true},
        {"child out of date", [this] { second->hasNewerVersion(true); }, false,
         filled(Id::DocumentUnsavableOODChild, {top, ac}), L"Changes may not be unsavable", L"eChildOlderVersion",
         false},
        {"drawing in another team",
         [this] {
             // The document type selects the drawing's own text, although title and details match
             // those of an ordinary cross-team design.
             design()->documentType("TalvexDrawingDocType");
             design()->unsavableReason(UnsavableReason::eCrossTeamDocument);
         },
         false, filled(Id::DocumentUnsavableCrossTeamDwgDoc, {top}), unsavableTitle, L"Cross-Team Design", false},
        {"almost a drawing in another team",
         [this] {
             // One letter short of the type above. The general text is expected, which shows that
             // the type is compared whole and not by its beginning.
             design()->documentType("TalvexDrawingDocTyp");
             design()->unsavableReason(UnsavableReason::eCrossTeamDocument);
         },
         false, filled(Id::DocumentUnsavableCrossTeamDoc, {top}), unsavableTitle, L"Cross-Team Design", false},
        {"unknown reason", [this] { design()->unsavableReason(static_cast<UnsavableReason>(9)); }, false,
         filled(Id::DocumentUnsavableUnknown, {top, ac}), unsavableTitle, L"Unexpected case - Unknown", true},
        {"out of date, before Get All Latest", [this] { design()->hasNewerVersion(true); }, true,
         filled(Id::DocumentUnsavableUnknownGAL, {top, ac}), unsavableTitle, L"Unexpected case - Unknown", true},
        {"two children read-only for me, before Get All Latest",
         [this] {
             // With two such children the text names neither, only the assembly; the row with a
             // single child names it.
             first->readOnly(ROType::eReadOnlyForMe, true);
             second->readOnly(ROType::eReadOnlyForMe, true);
         },
         true, filled(Id::DocumentUnsavableGALMultipleChildDRS, {top, ro}), readOnlyTitle,
         L"eChildReadOnlyDRSMultipleChild", false},
        {"references in another team, before Get All Latest",
         [this] { first->unsavableReason(UnsavableReason::eCrossTeamDocument); }, true,
         filled(Id::DocumentUnsavableGALCrossTeamRefs, {top}), unsavableTitle, L"eHasCrossTeamReference", false},
    };
    // Several rows end in a cause reported as unexpected, so alerts have to be allowed before the
    // first row runs.
    KvTest::expectBugAlerts();
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // All rows share the three designs, so the marks of the row before are taken off first.
        // The document type is not among them: rows after the two drawing rows still run with the
        // type set last, which matters when rows are moved or added.
        for (Kr::Document* document : {design(), first, second}) {
            document->unsavableReason(UnsavableReason::eNone);
            document->readOnly(ROType::eReadOnlyForMe, false);
            document->readOnly(ROType::eFolderPermissions, false);
            document->hasNewerVersion(false);
            project.store().release(Kr::ToHString(document->lineageUrl()));
        }
        each.setUp();

        const auto package = Util::buildWarnWhenDirtyDocumentNotSavableInNearFuture(design(), {design()},
                                                                                    each.beforeGetAllLatest, design());

        // Stops here on null, because the lines below read the message through the package.
        ASSERT_NE(package, nullptr);
        EXPECT_EQ(package->message()->text(), each.text);
        EXPECT_EQ(package->message()->title(), each.title);
        EXPECT_EQ(package->message()->allowedResponses(), (std::vector<std::wstring>{L"Continue", L"Cancel"}));
        EXPECT_EQ(package->message()->defaultResponseIndex(), 1) << "outside tests the default is Cancel";
        // The report has three parts: the flow, the response and the cause. The first row, for
        // example, gives FirstEditToUnsavableDesign, Cancel and eChildReservedByOthers.
        EXPECT_EQ(detailsOnCancel(*package), L"FirstEditToUnsavableDesign|Cancel|" + each.details);
    }
}

TEST_F(CollaborationWarningsTest, ASavableAssemblyGetsNoWarningAndContinueRemembersTheSession)
{
    // Nothing is reserved, read-only or out of date yet, so there is no package at all, and
    // building none reports nothing.
    EXPECT_EQ(Util::buildWarnWhenDirtyDocumentNotSavableInNearFuture(design(), {design()}, false, nullptr), nullptr);
    EXPECT_TRUE(reports.concurrency.empty());

    // Set before the package is built and taken back at the end. It changes the default response
    // from Cancel to Continue and holds for the whole process.
    Kr::Test::TestMgr::setTesting(true);
    // The child is reserved, not the assembly, so the cause reported below is
    // eChildReservedByOthers.
    project.reserve(first, L"Ana");
    const auto package = Util::buildWarnWhenDirtyDocumentNotSavableInNearFuture(design(), {design()}, false, nullptr);
    ASSERT_NE(package, nullptr);
    EXPECT_FALSE(package->doDefault()) << "under a running test the default goes on";
    EXPECT_EQ(reports.concurrency.back(), L"FirstEditToUnsavableDesign|Continue|eChildReservedByOthers");
    // Going on by default counts like a chosen Continue: the session is recorded.
    EXPECT_TRUE(Kv::IRHelper::get().isDocumentSessionTracked(Kv::SessionMgr::documentSession(design())));
    Kr::Test::TestMgr::setTesting(false);
}

TEST_F(CollaborationWarningsTest, NamesHoldingMarkupArriveEscapedOnceInEveryRichText)
{
    // The name holds an ampersand as well as angle brackets, since an ampersand is what shows a
    // second escaping.
    Kr::Document* marked = host().openSampleDesign(L"R&D <b>");
    project.reserve(marked, L"Ana <i>");
    const std::wstring escaped = L"R&amp;D &lt;b&gt;";
    const std::wstring member = L"Ana &lt;i&gt;";

    const auto desktop = Util::buildWarnUserWhileFirstEditIfReservedBySomeoneElse(marked);
    const auto webReserved = Util::buildWarnUserWhileFirstEditIfReservedBySomeoneElseForElectron(marked);
    const auto webOutOfDate = Util::buildWarnUserWhileFirstEditIfOoDForElectron(marked);
    EXPECT_EQ(desktop->message()->text(), filled(Id::FileReserved, {member, escaped, Util::acLearnMorePage()}));
    EXPECT_EQ(webReserved->message()->text(),
              filled(Id::FileReserved_Electron, {member, escaped, Util::acLearnMorePage()}));
    // The out-of-date text takes the design's name alone, even though the design is also reserved.
    EXPECT_EQ(webOutOfDate->message()->text(), filled(Id::DocumentIsOutOfDateElectron, {escaped}));

    first->readOnly(ROType::eReadOnlyForMe, true);
    // The child is entered under the marked design, so both names have to arrive escaped in one
    // text.
    Kr::UnsavableDocsMap reasons{{marked, {{first, UnsavableReason::eReadOnly}}}};
    const auto prompt = Util::eipForceSaveWarning(marked, {marked}, reasons);
    EXPECT_EQ(prompt.second,
              filled(Id::EIPForceSaveWarning3, {L"Child &lt;1&gt;", escaped, Util::drsRoLearnMorePage()}));
    // The same design is passed for both parameters, which is why its escaped name stands in the
    // first and the last place, with the member between them.
    EXPECT_EQ(Util::nonAssociativeEIPWarning(marked, marked),
              filled(Id::NonAssociativeDueToRootDocReservation, {escaped, member, escaped}));
    const Kr::UnsavableDocsMap childOf{{design(), {{first, UnsavableReason::eReadOnly}}}};
    // The design to be edited and the read-only child differ here, so the text names both, the
    // design first.
    EXPECT_EQ(Util::ctxActivationDisabledWarning(design(), second, UnsavableReason::eChildReadOnly, childOf),
              filled(Id::EIPCtxActivationError7, {L"Child 2", L"Child &lt;1&gt;"}))
        << "a read-only child's name is escaped like the naming document's";
    // Escaping twice would turn R&D into R&amp;amp;D, so that sequence must not occur in these
    // texts.
    for (const std::wstring& text : {desktop->message()->text(), webReserved->message()->text(), prompt.second})
        EXPECT_EQ(text.find(L"&amp;amp;"), std::wstring::npos) << Kr::toUtf8(text);
}

TEST_F(CollaborationWarningsTest, TheReservationWarningsGoOnOnlyWhenTheyShould)
{
    // A reservation with an empty member name still counts as one: the warning is built, with a
    // gap where the name would be.
    project.reserve(design(), L"");
    const auto desktop = Util::buildWarnUserWhileFirstEditIfReservedBySomeoneElse(design());
    EXPECT_NE(desktop->message()->text().find(L"<br></br><br></br> is editing Sample."), std::wstring::npos)
        << "an unknown member leaves the name empty";
    EXPECT_EQ(desktop->message()->defaultResponseIndex(), 1);
    // True means still blocked. The default here is Cancel, so the session is not recorded, and
    // the web warning below starts from an unrecorded one.
    EXPECT_TRUE(desktop->doDefault());
    EXPECT_FALSE(Kv::IRHelper::get().isDocumentSessionTracked(Kv::SessionMgr::documentSession(design())));

    const auto web = Util::buildWarnUserWhileFirstEditIfReservedBySomeoneElseForElectron(design());
    // The web warning informs and does not ask: it has one response and therefore no way to hold
    // the edit back.
    EXPECT_EQ(web->message()->allowedResponses(), std::vector<std::wstring>{L"Close"});
    EXPECT_TRUE(web->message()->text().starts_with(L" is editing "));
    // 7 is far outside the list of one response. It is still taken as going on, is reported as
    // Continue and records the session.
    EXPECT_FALSE(web->handler()(7)) << "closing goes on whatever index the host passes";
    EXPECT_EQ(reports.concurrency.back(), L"FirstEditToUnsavableDesign|Continue|eReservedByOthers");
    EXPECT_TRUE(Kv::IRHelper::get().isDocumentSessionTracked(Kv::SessionMgr::documentSession(design())));

    // An empty response is left out of the report and not sent as an empty text. The cause still
    // goes under index 2, so the log shows a dash between the two bars.
    Util::sendAnalyticsReportForAC(L"Flow", L"", L"eReservedByOthers", 0);
    EXPECT_EQ(reports.concurrency.back(), L"Flow|-|eReservedByOthers") << "Details keeps its index";
}

} // namespace
