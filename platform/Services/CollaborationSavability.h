#pragma once

// Whether designs shared in a project could be saved, and the project switches and addresses that
// the collaboration notices consult.

#include "Foundation/Export.h"
#include "Services/CollaborationTypes.h"

#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace Kr {

class Document;

/// Walks a design and the designs it refers to, and names those that could not be saved.
class KR_PLATFORM_API IDocumentSaveVisitor {
public:
    virtual ~IDocumentSaveVisitor() = default;
    /// The design first, then its relatives in the order they were opened; each that could not be
    /// saved appears with its own reason.
    virtual UnsavableDocs unsavableDocsWithReason() const = 0;
};

/// The save visitor of one design. A document's own reason is its `unsavableReason` when set,
/// else another member's reservation, a newer version, or a read-only state for the user.
class KR_PLATFORM_API DocumentSaveVisitor final : public IDocumentSaveVisitor {
public:
    /// `dirtyDocuments` count as changed besides those that are; `includeHidden` is accepted for
    /// callers and changes nothing here.
    DocumentSaveVisitor(const Document* document, std::vector<const Document*> dirtyDocuments, bool includeHidden);

    UnsavableDocs unsavableDocsWithReason() const override;

private:
    const Document* m_document;
    std::vector<const Document*> m_dirtyDocuments;
};

namespace Utility {

/// The reason the document itself could not be saved, as `DocumentSaveVisitor` finds it; `eNone`
/// for null.
KR_PLATFORM_API UnsavableReason ownUnsavableReason(const Document* document);

/// Whether ROOT could be saved if DIRTYDOCUMENTS held changes. The answer's reason is ROOT's own,
/// else that of the first of its relatives or of the dirty documents that could not be saved, in
/// its child form (a child's reservation, older version, read-only state or team). The map holds,
/// for ROOT and each dirty document, its unsavable relatives with their own reasons.
KR_PLATFORM_API std::tuple<bool, UnsavableReason, UnsavableDocsMap>
isAssemblySavableForGivenSimulatedDirtyDocs(const Document* root, const std::vector<const Document*>& dirtyDocuments);

/// Whether the document refers to other documents; with `recursive` through them too, which gives
/// the same answer.
KR_PLATFORM_API bool hasXRefs(const Document* document, bool recursive);
/// Whether the project holds a newer version of the document; false for null.
KR_PLATFORM_API bool hasNewerVersion(const Document* document);
/// The reason's enumerator name ("eOlderVersion"); a value without a name is written as its number.
KR_PLATFORM_API std::wstring toStringUnsavableReason(UnsavableReason reason);

/// Project switches, off unless the flag service turns them on ("ImplicitReservation",
/// "DesignCopyFromSampleProject", "VersionRebranding").
KR_PLATFORM_API bool isImplicitReservationEnabled();
KR_PLATFORM_API bool isDesignCopyFromSampleProjectEnabled();
KR_PLATFORM_API bool isVersionRebrandingEnabled();

/// The address of a help topic on the help site, with the page appended when one is given.
KR_PLATFORM_API std::wstring getLocalizedHelpWebSite(const std::wstring& topic, const std::wstring& page);
/// The help site's root address, a setting; a neutral placeholder address until one is set.
KR_PLATFORM_API std::wstring helpWebSite();
/// An empty address restores the default.
KR_PLATFORM_API void helpWebSite(const std::wstring& address);

} // namespace Utility

} // namespace Kr
