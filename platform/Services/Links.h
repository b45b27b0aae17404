#pragma once
// The links of a document to the files it references, and the references that a newer version
// has overtaken.

#include "Foundation/Export.h"
#include "Foundation/Status.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Kr {

class Asset;
class Document;

/// One link of a document: its kind, its state and the path it resolved to.
class KR_PLATFORM_API LinkInfo {
public:
    /// Kinds of link; a design refers to other designs through external references.
    enum LinkType : int { eUnknown = 0, eAttachment = 1, eExternalReference = 2, eDerivedFrom = 3 };
    /// States of link; an unresolved link names no file.
    enum LinkStatus : int { eResolved = 0, eOutOfDate = 1, eMoved = 2, eUnresolved = 3 };

    LinkInfo(int linkType, int status, std::wstring resolvedToPath)
        : m_linkType(linkType)
        , m_status(status)
        , m_resolvedToPath(std::move(resolvedToPath))
    {
    }

    int linkType() const { return m_linkType; }
    int status() const { return m_status; }
    const std::wstring& resolvedToPath() const { return m_resolvedToPath; }

private:
    int m_linkType;
    int m_status;
    std::wstring m_resolvedToPath;
};

/// The links of one open document. Made for a document by `make` and forgotten when the document
/// closes. Used on the user-interface thread.
class KR_PLATFORM_API LinkMgr {
public:
    /// The document's link manager; null for a document that has none.
    static LinkMgr* get(const Document* document);
    /// The document's link manager, made when it has none.
    static LinkMgr& make(const Document* document);

    const std::vector<LinkInfo>& allLinkInfos() const { return m_links; }
    void addLink(LinkInfo link) { m_links.push_back(std::move(link)); }

private:
    std::vector<LinkInfo> m_links;
};

namespace XRefStatusUtil {
/// The assets that ASSET references directly whose documents have a newer version in their
/// project. The status is an error for a null asset.
KR_PLATFORM_API std::pair<Status, std::set<const Asset*>> getOutOfDateXAssetRefs(const Asset* asset, bool recursive);
} // namespace XRefStatusUtil

} // namespace Kr
