#include "Services/CollabAssemblyUtil.h"

#include "Model/Documents/Document.h"
#include "Services/Components.h"

namespace Kr::CollabAssemblyUtil {

std::wstring getDocumentStructureTypeAsString(const Document* document)
{
    if (!document)
        return {};
    const Asset* asset = document->activeAsset();
    const auto* adapter = asset ? dynamic_cast<const Comp::ComponentAssetAdapter*>(asset->adapter()) : nullptr;
    const StrongRef<Entity> root = adapter ? adapter->rootComponent() : StrongRef<Entity>();
    if (!root)
        return {};
    Comp::ComponentVisitor visitor(Comp::ComponentVisitor::eComponentInstances, false, true);
    visitor.visit(root.get());
    return visitor.componentInstances().empty() ? L"Part" : L"Assembly";
}

} // namespace Kr::CollabAssemblyUtil
