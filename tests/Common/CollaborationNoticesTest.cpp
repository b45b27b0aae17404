/*
 * Checks the wording and sorting helpers behind the collaboration notices: which text is chosen
 * for a given cause, which names fill it, and which documents land in which list. Expected texts
 * are built from the catalogue's English defaults, so a comparison tests the choice of text and
 * the values put in, not the prose itself. The fixture opens three designs and adds a store of
 * reservations and a log of usage reports; the tests set flags on those designs, call a helper
 * directly and compare. No command runs here. Feature flags and translations are process-wide, so
 * a test that sets one also clears it.
 */
#include "CollaborationFixture.h"
#include "Support/HostFixture.h"
#include "Support/TestEnvironment.h"

#include "Collaboration/CollaborationMsgUtil.h"
#include "Collaboration/CollaborationTexts.h"

#include "Foundation/Text/StringTable.h"
#include "Model/Documents/Document.h"
#include "Services/CloudBrowser.h"
#include "Services/CollaborationSavability.h"

namespace Util = Kv::CollaborationMsgUtil;
namespace Texts = Kv::CollaborationTexts;
using Kr::ROType;
using Kr::UnsavableReason;
using Texts::Id;

namespace {

// Starts from the English default and not from the looked-up text, so that a loaded translation
// cannot change what is expected.
std::wstring filled(Id id, std::initializer_list<std::wstring> values)
{
    return Texts::fill(Kr::fromUtf8(Texts::englishDefault(id)), values);
}

TEST(CollaborationTextsTest, TheCatalogueKeepsItsTextsAndLoadTimeTextsKeepTheirLanguage)
{
    // Placeholders count from 1 and may repeat or come in any order: %2% takes the second value
    // both times.
    EXPECT_EQ(Texts::fill(L"%1% and %2%, %2% and %1%", {L"a", L"b"}), L"a and b, b and a");
    // These three hold details that an editor might tidy away: a curly apostrophe, two blanks
    // before a line break and a doubled closing tag.
    EXPECT_NE(Texts::lookUp(Id::DocumentIsOutOfDateElectron).find(L"won\u2019t"), std::wstring::npos);
    EXPECT_NE(Texts::lookUp(Id::EIPCtxActivationError9).find(L"right now  \n"), std::wstring::npos);
    EXPECT_NE(Texts::lookUp(Id::DocumentUnsavableCrossTeamRefs).find(L"</b></b>"), std::wstring::npos);

    // The load-time texts were looked up while the library loaded, before this translation came.
    Kr::StringTable::loadTranslation("KvRaveriVozu", "ContinueOp", L"Weiter");
    Kr::StringTable::loadTranslation("KvRaveriVozu", "Cancel", L"Abbrechen");
    const std::wstring& continueText = Texts::atLoad(Id::ContinueOp);
    // A translation for this id has been loaded by now, yet the text stays English because it was
    // fixed earlier.
    EXPECT_EQ(continueText, L"Continue");
    // The same address on a second call shows that one lasting string is handed out, so callers
    // may keep the reference.
    EXPECT_EQ(&Texts::atLoad(Id::ContinueOp), &continueText);
    // By contrast, an ordinary lookup reads the table at the time of the call and finds the new
    // translation.
    EXPECT_EQ(Texts::lookUp(Id::Cancel), L"Abbrechen");
    // Without this, later tests in the same process would meet German button texts.
    Kr::StringTable::clearTranslations();
}

class CollaborationNoticesTest : public KvTest::HostTest {
protected:
    // The designs open in the order A, B, C and before the store is installed, since members are
    // initialised in the order of their declaration.
    CollaborationNoticesTest()
        : a(host().openSampleDesign(L"A"))
        , b(host().openSampleDesign(L"B"))
        , c(host().openSampleDesign(L"C"))
    {
    }

    Kr::Document* a;
    Kr::Document* b;
    Kr::Document* c;
    KvTest::SharedProject project;
    KvTest::ReportLog reports;
};

TEST_F(CollaborationNoticesTest, UnsavableDocumentsAreSortedByCauseAskingTheStoreOnlyWhenNeeded)
{
    EXPECT_EQ(Util::gatherUnsavableDocsInfo({}), decltype(Util::gatherUnsavableDocsInfo({})){});
    EXPECT_EQ(project.store().queries(), 0u);

    project.reserve(b, L"Ana");
    // Both get a lineage but no reservation, so the store can be asked about them and finds
    // nobody. reserve has given b its lineage already.
    a->lineageUrl(L"urn:lineage:A");
    c->lineageUrl(L"urn:lineage:C");
    // The first pair puts a among the reserved by its reason alone. The second says b has an older
    // child, but the store knows Ana holds it, so it joins the reserved too. The third leaves c in
    // no list, the fourth makes it a cross-team case, and the last lists a again as read-only.
    // Pairs two to five each cost a query, which makes 4.
    const auto [reserved, older, crossTeam, readOnly] = Util::gatherUnsavableDocsInfo({
        {a, UnsavableReason::eReservedByOthers},
        {b, UnsavableReason::eChildOlderVersion},
        {c, UnsavableReason::eChildOlderVersion},
        {c, UnsavableReason::eHasCrossTeamReference},
        {a, UnsavableReason::eChildReadOnly},
    });
    EXPECT_EQ(reserved, (std::vector<const Kr::Document*>{a, b}));
    EXPECT_TRUE(older.empty());
    EXPECT_EQ(crossTeam, std::vector<const Kr::Document*>{c});
    EXPECT_EQ(readOnly, std::vector<const Kr::Document*>{a});
    EXPECT_EQ(project.store().queries(), 4u) << "one query per pair whose reason is not a reservation";

    EXPECT_EQ(Util::reservedByUserName(b), L"Ana");
    // A design nobody holds and a null document both give an empty name, so callers need no check
    // of their own.
    EXPECT_EQ(Util::reservedByUserName(a), L"");
    EXPECT_EQ(Util::reservedByUserName(nullptr), L"");
}

TEST_F(CollaborationNoticesTest, GetAllLatestSavesFirstOnlyWhenBothListsShareADirtyDocument)
{
    // c is in the list from the start to show that documents are added behind what is there and do
    // not replace it.
    std::vector<Kr::Document*> toSave{c};
    std::vector<const Kr::Document*> first{a, b}, second{b, c};
    a->markSaved();
    b->markSaved();
    c->markDirty(true);
    // c is dirty but stands in the second list alone, and b stands in both but is clean. Neither
    // forces a save, and toSave is left as it was.
    EXPECT_FALSE(Util::isForceSaveRequiredForGAL(first, second, toSave));
    EXPECT_EQ(toSave, std::vector<Kr::Document*>{c});

    b->markDirty(true);
    EXPECT_TRUE(Util::isForceSaveRequiredForGAL(first, second, toSave));
    EXPECT_EQ(toSave, (std::vector<Kr::Document*>{c, a, b})) << "the whole first list, clean documents too";
}

TEST_F(CollaborationNoticesTest, ADesignCopiedFromAnotherTeamCouldBecomeUnsavable)
{
    // The reference makes b a relative of a, whose state then counts for a.
    a->activeAsset()->addReferencedAsset(b->activeAsset());
    a->readOnly(ROType::eCrossTeam, true);
    b->readOnly(ROType::eFolderPermissions, true);
    EXPECT_FALSE(Util::checkIfDocumentCouldBeUnsavableDueToCTX(a)) << "the design-copy switch is off";

    Kr::FlagsManager::get().set("DesignCopyFromSampleProject", true);
    EXPECT_TRUE(Util::checkIfDocumentCouldBeUnsavableDueToCTX(a)) << "a read-only relative of a design with references";
    // a is still read-only as a cross-team design, yet the answer turns to false: it is the
    // relative's state that decides.
    b->readOnly(ROType::eFolderPermissions, false);
    EXPECT_FALSE(Util::checkIfDocumentCouldBeUnsavableDueToCTX(a));
    // An unsavable reason on the relative is enough by itself, without a read-only mark.
    b->unsavableReason(UnsavableReason::eHasCrossTeamReference);
    EXPECT_TRUE(Util::checkIfDocumentCouldBeUnsavableDueToCTX(a));
    Kr::FlagsManager::get().clear("DesignCopyFromSampleProject");
}

TEST_F(CollaborationNoticesTest, TheShortTextsPickTheirWordingByTheirArguments)
{
    // An empty name selects a text with no placeholder, so no sentence appears with a gap in it.
    EXPECT_EQ(Util::cipParentReserved(L""), filled(Id::CIPParentReservedDefault, {}));
    EXPECT_EQ(Util::cipParentReserved(L"Frame"), filled(Id::CIPParentReserved, {L"Frame"}));
    EXPECT_EQ(Util::newerVersionIsAvailable(L"Frame"), filled(Id::NewerVersionAvailable, {L"Frame"}));
    Kr::FlagsManager::get().set("VersionRebranding", true);
    EXPECT_EQ(Util::newerVersionIsAvailable(L"Frame"), filled(Id::NewerChangeAvailable, {L"Frame"}));
    Kr::FlagsManager::get().clear("VersionRebranding");
    EXPECT_EQ(&Util::unsavableDueToChildPermission(), &Util::unsavableDueToChildPermission());

    // The team is known but the location is empty, so the short text is used. The detailed one
    // below needs both, and the team's name is escaped in it.
    Kr::CloudBrowser::Utilities::get().setTeamNameAndFileLocation(L"ref", "Team <X>", L"");
    EXPECT_EQ(Util::beginEIPBlockedDueToCrossTeamRef(L"ref"), filled(Id::BeginEIPBlockedDueToCTX, {}));
    Kr::CloudBrowser::Utilities::get().setTeamNameAndFileLocation(L"ref", "Team <X>", L"/Parts");
    EXPECT_EQ(Util::beginEIPBlockedDueToCrossTeamRef(L"ref"),
              filled(Id::BeginEIPBlockedDueToCTXMoreDetails, {L"Team &lt;X&gt;", L"/Parts"}));

    // This cause needs no child by name, so an empty list of children will do.
    EXPECT_EQ(Util::getCloudRenderingUnavailableReason(a, UnsavableReason::eChildReservedByOthers, {}),
              filled(Id::lclzCloudRenderingReservationMessage, {}));
    // Both children are listed as read-only, but b alone has the read-only-for-me mark. The count
    // is therefore 1, and the text can name the child.
    b->readOnly(ROType::eReadOnlyForMe, true);
    EXPECT_EQ(
        Util::getCloudRenderingUnavailableReason(a, UnsavableReason::eChildReadOnly,
                                                 {{b, UnsavableReason::eReadOnly}, {c, UnsavableReason::eReadOnly}}),
        filled(Id::lclzCloudRenderingDRSSingleChildROMessage, {L"A", L"B"}));
    // Every read-only child counts, not only the first found: two make the text of several.
    c->readOnly(ROType::eReadOnlyForMe, true);
    EXPECT_EQ(
        Util::getCloudRenderingUnavailableReason(a, UnsavableReason::eChildReadOnly,
                                                 {{b, UnsavableReason::eReadOnly}, {c, UnsavableReason::eReadOnly}}),
        filled(Id::lclzCloudRenderingDRSMultiChildROMessage, {L"A"}));
}

TEST_F(CollaborationNoticesTest, AssemblyContextsTellWhyTheyCannotBeEdited)
{
    b->readOnly(ROType::eReadOnlyForMe, true);
    c->readOnly(ROType::eReadOnlyForMe, true);
    c->readOnly(ROType::eFolderPermissions, true);
    // The outer key is the assembly; its value lists the children that stand in the way, each with
    // a reason.
    const Kr::UnsavableDocsMap reasons{{a, {{b, UnsavableReason::eReadOnly}, {c, UnsavableReason::eReadOnly}}}};
    EXPECT_EQ(Util::ctxActivationDisabledWarning(a, c, UnsavableReason::eNone, reasons), L"");
    // c is the design to be edited and is also one of the listed children, so the text names it
    // alone.
    EXPECT_EQ(Util::ctxActivationDisabledWarning(a, c, UnsavableReason::eChildReadOnly, reasons),
              filled(Id::EIPCtxActivationError8, {L"C"}));

    // Must come before the call: a reason of 9, made by a cast, raises a bug alert and falls back
    // to a general text.
    KvTest::expectBugAlerts();
    EXPECT_EQ(Util::ctxActivationDisabledWarning(a, c, static_cast<UnsavableReason>(9), reasons),
              filled(Id::EIPCtxActivationError3, {L"C"}));

    project.reserve(a, L"Ana");
    // The reservation of the assembly is enough for a warning even though the reason passed is
    // eNone, which gave an empty text above.
    EXPECT_EQ(Util::ctxActivationDisabledWarning(a, c, UnsavableReason::eNone, reasons),
              filled(Id::EIPCtxActivationError2, {L"C", L"Ana", L"A"}));
}

TEST_F(CollaborationNoticesTest, SaveRequiredPromptsListTheDocumentsLastFirstAndNameTheirReadOnlyChildren)
{
    const std::wstring ac = Util::acLearnMorePage();
    const std::wstring ro = Util::drsRoLearnMorePage();
    // The first of the pair is the title. It stays empty unless read-only children are found.
    EXPECT_EQ(Util::eipForceSaveWarning(c, {a}, {}),
              std::make_pair(std::wstring(), filled(Id::EIPForceSaveWarning1, {L"A", L"C", ac})));
    // Documents are written from the back of the list, each followed by a break, so {a, b} becomes
    // B, then A. An empty list takes the same text with nothing in that place.
    EXPECT_EQ(Util::galForceSaveWarning({a, b}, {}),
              std::make_pair(std::wstring(), filled(Id::GALForceSaveWarning2, {L"B<br>A<br>", ac})));
    EXPECT_EQ(Util::galForceSaveWarning({}, {}),
              std::make_pair(std::wstring(), filled(Id::GALForceSaveWarning2, {L"", ac})));

    c->readOnly(ROType::eReadOnlyForMe, true);
    b->readOnly(ROType::eReadOnlyForMe, true);
    // Both documents have the same child c. It is counted once, so the text can still name it.
    const Kr::UnsavableDocsMap shared{{a, {{c, UnsavableReason::eReadOnly}}}, {b, {{c, UnsavableReason::eReadOnly}}}};
    EXPECT_EQ(
        Util::eipForceSaveWarning(c, {a, b}, shared),
        std::make_pair(std::wstring(L"Save required"), filled(Id::EIPForceSaveWarning6, {L"C", L"B<br>A<br>", ro})));
    // Here the two children differ, so the text gives the documents and names no child.
    const Kr::UnsavableDocsMap different{{a, {{c, UnsavableReason::eReadOnly}}},
                                         {design(), {{b, UnsavableReason::eReadOnly}}}};
    EXPECT_EQ(Util::galForceSaveWarning({a, design()}, different).second,
              filled(Id::GALForceSaveWarning5, {L"Sample<br>A<br>", ro}));
    // b is entered twice to show that repeats do no harm; with c there are two different children,
    // and the text names the document alone.
    const Kr::UnsavableDocsMap three{
        {a, {{b, UnsavableReason::eReadOnly}, {c, UnsavableReason::eReadOnly}, {b, UnsavableReason::eReadOnly}}}};
    EXPECT_EQ(Util::galForceSaveWarning({a}, three),
              std::make_pair(std::wstring(L"Save required"), filled(Id::GALForceSaveWarning4, {L"A", ro})));
}

TEST_F(CollaborationNoticesTest, WithoutAStoreNoDesignIsHeldByAnotherMember)
{
    // The reservation is made first, so that the empty answers below come from the missing store
    // and not from a design nobody took.
    project.reserve(a, L"Ana");
    Kr::ICollaborationDataStore::install(nullptr);

    EXPECT_EQ(Util::reservedByUserName(a), L"");
    const auto [reserved, olderVersion, crossTeam, readOnly] =
        Util::gatherUnsavableDocsInfo({{a, UnsavableReason::eReadOnly}});
    EXPECT_TRUE(reserved.empty());
    // The read-only cause comes from the reason passed in, so it is still sorted without a store.
    EXPECT_EQ(readOnly, std::vector<const Kr::Document*>{a});
    EXPECT_EQ(Util::ctxActivationDisabledWarning(a, b, UnsavableReason::eNone, {}), L"");
    EXPECT_EQ(Util::nonAssociativeEIPWarning(a, b), L"");
    EXPECT_TRUE(reports.concurrency.empty());
}

TEST_F(CollaborationNoticesTest, TheAssociativityWarningExplainsOnceAndReportsOnce)
{
    EXPECT_EQ(Util::nonAssociativeEIPWarning(a, b), L"");
    EXPECT_TRUE(reports.concurrency.empty());

    a->unsavableReason(UnsavableReason::eChildReadOnly);
    EXPECT_EQ(Util::nonAssociativeEIPWarning(a, b), filled(Id::NonAssociativeEIPDueToReadOnly, {L"B"}));
    // The log joins options 0, 1 and 2 with bars and writes a dash for an absent one, so option 1
    // was not sent. Comparing the whole list also shows that one report was made.
    EXPECT_EQ(reports.concurrency, std::vector<std::wstring>{L"NonAssociativeDueToReservation|-|eChildReadOnly"});

    // The reason set by hand is taken away, so the warning that follows has to come from the child
    // c.
    a->unsavableReason(UnsavableReason::eNone);
    a->activeAsset()->addReferencedAsset(c->activeAsset());
    c->readOnly(ROType::eReadOnlyForMe, true);
    EXPECT_EQ(Util::nonAssociativeEIPWarning(a, b),
              filled(Id::NonAssociativeEIPDueToChildDRSReadOnlyOwnTab, {L"B", L"C"}));
    EXPECT_EQ(reports.concurrency.back(),
              L"NonAssociativeDueToReservationDisabled|-|eChildReadOnly - Due to Reservation Disabled");
}

} // namespace
