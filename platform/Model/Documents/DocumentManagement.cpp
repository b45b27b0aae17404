/*
 * Answers questions that commands ask before they act: whether read-only documents may be edited,
 * and whether an asset fits the running edit-in-place session. The first goes to an installed
 * reaction or else to a default rule. The second keeps no state here and reads `EIPMgr` on each
 * call.
 */
#include "Model/Documents/DocumentManagement.h"

#include "Model/Documents/Document.h"
#include "Model/Documents/DocumentServices.h"

namespace Kr {

namespace {

IDocMgmtHandler::Reaction& reaction()
{
    static IDocMgmtHandler::Reaction installed;
    return installed;
}

} // namespace

int IDocMgmtHandler::notifyEditingReadOnlyDocuments(const std::set<Document*>& documents,
                                                    const std::wstring& commandName)
{
    if (reaction())
        return reaction()(documents, commandName);
    // One read-only document refuses the whole set. Null entries are passed over, and an empty set
    // is allowed.
    for (const Document* document : documents)
        if (document && document->isReadOnly())
            return eRefuse;
    return eAllow;
}

void IDocMgmtHandler::setReaction(Reaction value)
{
    reaction() = std::move(value);
}

CommonDataEIPUtil& CommonDataEIPUtil::get()
{
    static CommonDataEIPUtil util;
    return util;
}

bool CommonDataEIPUtil::isAssemblyContextSupported(const Asset* asset) const
{
    const EIPMgr& eip = EIPMgr::get();
    if (!eip.isEditInPlaceSessionActive())
        return true;
    const Asset* editing = eip.editingAsset();
    // During a session a null asset is refused, though without one it is accepted above.
    return asset && (asset == editing || asset == eip.contextAsset(editing));
}

std::wstring CommonDataEIPUtil::contextText(const Asset* asset) const
{
    const Asset* context = asset ? EIPMgr::get().contextAsset(asset) : nullptr;
    return context ? context->name() : std::wstring();
}

CommandConnectionStatus& CommandConnectionStatus::get()
{
    static CommandConnectionStatus status;
    return status;
}

} // namespace Kr
