/*
 * Adds the body and component counts of a document to the usage reports of whitelisted commands.
 * processEvent looks the command up in the whitelist and checks the report against the entry's
 * conditions; fillReport then asks DocumentStateListener for fresh counts and writes those that
 * are not zero. The whitelist starts from a fixed list and grows through events; one mutex guards
 * it and another serialises the filling. Two text commands print the same counts for the current
 * document, which comes from an installed function.
 */
#include "Analytics/DocumentState.h"

#include "Analytics/DocumentStateListener.h"

#include "Foundation/Test/UnitTest.h"
#include "Foundation/Text/TextCommand.h"
#include "Foundation/Text/TextCommandParameters.h"
#include "Foundation/Text/TextCommandResult.h"
#include "Model/Documents/Document.h"
#include "Services/Analytics.h"

#include <array>

namespace Kr {

namespace {

// The modelling commands whose reports carry the counts of their document from the start.
constexpr std::array<const wchar_t*, 27> initialWhitelist = {
    L"AlignCmd",
    L"TalvexCreateNewComponentCommand",
    L"TalvexCreateNewCompCmdFromBody",
    L"TalvexGroundComponentsCommand",
    L"TalvexUnGroundComponentsCommand",
    L"Extrude",
    L"Revolve",
    L"Sweep",
    L"SolidLoft",
    L"Box",
    L"PrimitivePipe",
    L"Cylinder",
    L"Sphere",
    L"Torus",
    L"Coil",
    L"TalvexSurfaceThickenCommand",
    L"SurfaceSculpt",
    L"PatternRectangular",
    L"PatternCircular",
    L"PatternOnPath",
    L"MirrorCommand",
    L"Paste",
    L"PasteCommand",
    L"PasteNew",
    L"TalvexDeleteCommand",
    L"TalvexMoveCommand",
    L"TalvexCombineCommand",
};

// Takes text that is neither empty nor one of these three words as completion, by an exact,
// case-sensitive match: "Completed" and "Failed" both count, "Begin" does not.
bool completedByText(const std::wstring& text)
{
    return !text.empty() && text != L"Undefined" && text != L"Begin" && text != L"Cancelled";
}

const std::wstring& documentHashOf(const Analytics::Report& report)
{
    return report.docId;
}

const std::wstring& documentHashOf(const Analytics::ReportV2& report)
{
    return report.docIdHash();
}

} // namespace

// Created at the first call, which is also when the constructor subscribes to the event sources;
// the language makes concurrent first calls wait for that one construction.
DocumentState& DocumentState::get()
{
    static DocumentState instance;
    return instance;
}

DocumentState::DocumentState()
{
    for (const wchar_t* command : initialWhitelist)
        m_whitelist.emplace(command, WhitelistEntry());
    // Connects the listener as well as this object, so the destructor has to undo both, with the
    // same base pointers.
    DocumentEventSource::get().subscribe(static_cast<DocumentEventSite*>(&Kv::DocumentStateListener::get()));
    DocumentStateEventSource::get().subscribe(static_cast<DocumentStateEventSite*>(this));
}

DocumentState::~DocumentState()
{
    DocumentEventSource::get().unsubscribe(static_cast<DocumentEventSite*>(&Kv::DocumentStateListener::get()));
    DocumentStateEventSource::get().unsubscribe(static_cast<DocumentStateEventSite*>(this));
}

std::wstring DocumentState::documentId(const boost::uuids::uuid& identifier) const
{
    return Kv::DocumentStateListener::documentHash(identifier);
}

const DocumentStateData& DocumentState::getData(std::wstring documentHash, bool force, DocumentStateType types)
{
    return Kv::DocumentStateListener::get().getData(documentHash, force, types);
}

// Reads both counts whatever types holds, then writes only those that types asks for and that are
// not zero. With 3 components and 0 bodies, a mask of both adds the components count alone and
// returns true; a mask of bodies alone adds nothing and returns false.
template <class Report>
bool DocumentState::fill(Report& report, const std::wstring& documentHash, DocumentStateType types)
{
    std::lock_guard lock(m_fillMutex);
    // The counts change under the listener's lock, not under this one: they are copied under that.
    const DocumentStateData data =
        Kv::DocumentStateListener::get().snapshot(documentHash, true, eBodiesAndComponentsCount);
    bool added = false;
    if ((types & eComponentsCount) && data.componentsCount != 0) {
        addDocStateNumberAttribute(report, eComponentsCount, data.componentsCount);
        added = true;
    }
    if ((types & eBodiesCount) && data.bodiesCount != 0) {
        addDocStateNumberAttribute(report, eBodiesCount, data.bodiesCount);
        added = true;
    }
    return added;
}

bool DocumentState::fillReport(Analytics::ReportV2& report, DocumentStateType types, bool)
{
    return fill(report, documentHashOf(report), types);
}

bool DocumentState::fillReport(Analytics::Report& report, DocumentStateType types, bool)
{
    return fill(report, documentHashOf(report), types);
}

// Copies the entry out under the lock, so that process() can go on without it while an event
// changes the map. entry is left untouched when the command is not listed.
bool DocumentState::whitelistEntry(const std::wstring& commandName, WhitelistEntry& entry) const
{
    std::lock_guard lock(m_whitelistMutex);
    const auto found = m_whitelist.find(commandName);
    if (found == m_whitelist.end())
        return false;
    entry = found->second;
    return true;
}

// The tests run from the whitelist lookup to the required attributes, and the counts are asked for
// only when they have all passed, so a report that fails one costs no count. False therefore means
// either a failed test or that no count was added.
template <class Report>
bool DocumentState::process(Report& report, const std::wstring& commandName)
{
    WhitelistEntry entry;
    if (!whitelistEntry(commandName, entry))
        return false;
    if (entry.completionRequired && !isCommandCompleted(report))
        return false;
    for (const std::wstring& attribute : entry.requiredAttributes)
        if (!report.hasAttribute(attribute))
            return false;
    return fillReport(report, DocumentStateType(entry.types), entry.reportFlag);
}

bool DocumentState::processEvent(Analytics::ReportV2& report)
{
    return process(report, report.componentName());
}

bool DocumentState::processEvent(Analytics::Report& report)
{
    return process(report, report.commandName);
}

// A termination reason of "Completed" settles the matter; with another reason, or none, the type
// text decides.
bool DocumentState::isCommandCompleted(const Analytics::Report& report)
{
    if (report.hasTerminationReason() && report.terminationReason() == L"Completed")
        return true;
    return completedByText(report.type);
}

bool DocumentState::isCommandCompleted(const Analytics::ReportV2& report)
{
    if (report.hasTerminationReason() && *report.terminationReason() == L"Completed")
        return true;
    return completedByText(report.exitInfo().value_or(std::wstring()));
}

void DocumentState::commandsAddedToWhitelist(DocumentStateWhitelistUpdatedEvent* event)
{
    if (!event)
        return;
    std::lock_guard lock(m_whitelistMutex);
    for (const auto& [command, types] : event->entries()) {
        // try_emplace leaves a listed command's entry alone, so its other conditions survive the
        // event. A new command takes the event's types in place of the entry's default; a listed
        // one gains them: bodies already there plus components from the event gives both. Types
        // are never taken away here.
        auto [entry, added] = m_whitelist.try_emplace(command);
        entry->second.types = added ? types : entry->second.types | types;
    }
}

// Suspends the listener for the lifetime of this object; the destructor resumes it however the
// scope is left, by return or exception.
DocumentStateSuspender::DocumentStateSuspender()
{
    Kv::DocumentStateListener::get().suspended(true);
}

DocumentStateSuspender::~DocumentStateSuspender()
{
    Kv::DocumentStateListener::get().suspended(false);
}

} // namespace Kr

namespace Kv {

template class InstalledHooks<DocumentStateDocuments>;

// The answer of the base class; null makes the count commands reply "No document opened".
Kr::Document* DocumentStateDocuments::currentDocument()
{
    return nullptr;
}

namespace DocumentStateLinks {

void installCurrentDocument(std::function<Kr::Document*()> currentDocument)
{
    class FunctionAnswer final : public DocumentStateDocuments {
    public:
        Kr::Document* currentDocument() override { return answer(); }
        std::function<Kr::Document*()> answer;
    };
    // Static because install() is given its address, which has to stay valid after this function
    // returns.
    static FunctionAnswer installed;
    // Asked before the move, since a moved-from std::function may or may not be empty.
    const bool any = static_cast<bool>(currentDocument);
    installed.answer = std::move(currentDocument);
    DocumentStateDocuments::install(any ? &installed : nullptr);
}

Kr::Document* currentDocument()
{
    return DocumentStateDocuments::get().currentDocument();
}

} // namespace DocumentStateLinks

namespace {

class TextCommandSubjectAreaDocumentState final : public Kr::TextCommandSubjectArea {
public:
    TextCommandSubjectAreaDocumentState()
        : Kr::TextCommandSubjectArea(L"DocumentState", L"Commands used for DocumentState", true)
    {
    }
};

/// Prints one count of the current document; any parameter asks for a fresh count.
class DocumentStateCountCommand final : public Kr::TextCommand {
public:
    DocumentStateCountCommand(const wchar_t* name, const wchar_t* help, Kr::DocumentStateType type)
        : Kr::TextCommand(L"DocumentState", name, help, {}, true, true)
        , m_type(type)
    {
    }

    Kr::TextCommandResult execute(const Kr::TextCommandParameters& parameters) override
    {
        Kr::Document* document = DocumentStateLinks::currentDocument();
        if (!document)
            return Kr::TextCommandResult(1, L"No document opened");
        const Kr::DocumentStateData data = DocumentStateListener::get().snapshot(
            Kr::DocumentState::get().documentId(document->identifier()), parameters.parameters() > 0, m_type);
        return Kr::TextCommandResult(
            0, std::to_wstring(m_type == Kr::eBodiesCount ? data.bodiesCount : data.componentsCount));
    }

private:
    Kr::DocumentStateType m_type;
};

// Evaluates the expression once, reports it under its own source text, and on failure leaves the
// calling function, so run() skips its remaining cases. It works only in functions returning void.
// The do/while makes it one statement, which needs a semicolon after it.
#define KV_DOCUMENT_STATE_ASSERT(EXPRESSION)                                                                           \
    do {                                                                                                               \
        const bool passed = (EXPRESSION);                                                                              \
        Assert(passed, L## #EXPRESSION, __FILE__, __LINE__);                                                           \
        if (!passed)                                                                                                   \
            return;                                                                                                    \
    } while (false)

/// The report rules: an incomplete report gains nothing, and a completed one without an open
/// document gains nothing either.
class TestDocumentStateTests final : public Kr::UnitTest {
public:
    TestDocumentStateTests()
        : Kr::UnitTest(L"DocumentState", L"DocumentStateTests", __FILE__, 0, {}, {})
    {
    }

    void run() override
    {
        using Kr::DocumentState;
        {
            // Box is on the initial whitelist, so the lookup does not end this case; the report
            // has neither a termination reason nor a type, so it is not completed.
            Kr::Analytics::Report report;
            report.commandName = L"Box";
            KV_DOCUMENT_STATE_ASSERT(!DocumentState::get().processEvent(report));
            KV_DOCUMENT_STATE_ASSERT(!DocumentState::isCommandCompleted(report));
            KV_DOCUMENT_STATE_ASSERT(!report.hasAttribute(L"docStateComponentsCount"));
            KV_DOCUMENT_STATE_ASSERT(!report.hasAttribute(L"docStateBodiesCount"));
        }
        {
            Kr::Analytics::Report report;
            report.commandName = L"Box";
            report.terminationReason(L"Completed");
            KV_DOCUMENT_STATE_ASSERT(!DocumentState::get().processEvent(report));
            KV_DOCUMENT_STATE_ASSERT(DocumentState::isCommandCompleted(report));
        }
        {
            // Completion comes from the type text here, where the case before took it from the
            // termination reason.
            Kr::Analytics::Report report;
            report.commandName = L"Box";
            report.type = L"Completed";
            KV_DOCUMENT_STATE_ASSERT(!DocumentState::get().processEvent(report));
            KV_DOCUMENT_STATE_ASSERT(DocumentState::isCommandCompleted(report));
        }
    }
};

#undef KV_DOCUMENT_STATE_ASSERT

} // namespace

DocumentStateRegistrations::DocumentStateRegistrations()
    : subjectArea(std::make_unique<TextCommandSubjectAreaDocumentState>())
    , selfCheck(std::make_unique<TestDocumentStateTests>())
{
    commands.push_back(
        std::make_unique<DocumentStateCountCommand>(L"BodiesCount", L"Get bodies count", Kr::eBodiesCount));
    commands.push_back(
        std::make_unique<DocumentStateCountCommand>(L"ComponentsCount", L"Get components count", Kr::eComponentsCount));
}

DocumentStateRegistrations::~DocumentStateRegistrations()
{
    selfCheck.reset();
    // Removes the commands last to first, an order that the vector's own destructor does not
    // promise, and while subjectArea, a member, still exists.
    while (!commands.empty())
        commands.pop_back();
}

} // namespace Kv
