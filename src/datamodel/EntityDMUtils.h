#pragma once

#include "Common/Export.h"

#include "Replication/ListObject.h"

#include <QString>

namespace Kr {
class Object;
class ObjectPath;
class Segment;
namespace DataModel {
class IRenameTarget;
}
namespace CommonData {
class ISelectabilityToggle;
class IVisibilityToggle;
} // namespace CommonData
} // namespace Kr

namespace Kv {

/// What the wrappers and the browser's other libraries share: the child-list diff and the text
/// forms of object paths and name keys.
namespace EntityDMUtils {

/// Makes the list's children from `first` on (-1 means 0) the wanted ones, in that order, with as
/// few list calls as it can: a common prefix costs none, runs of insertions and removals one call
/// each, and a moved block carries its neighbours that are already in order. Children before
/// `first` are never touched. True when any call was made.
KV_API bool updateChildren(Pw::StandardListObject* list, const Pw::ModelObjectList& wanted, int first);

/// The entities' ids in hexadecimal and other objects' name keys, joined by ";", then for a
/// qualified path "->", the leaf's client type, ";" and its qualifier: "1f;2a->3;10". Empty when
/// an object of the path can be written neither way.
KV_API QString getObjectPathString(const Kr::ObjectPath& path);
/// Reads the entities of such a text in the segment; empty for a null segment or a text that
/// names anything else than live entities there.
KV_API Kr::ObjectPath getObjectPathFromString(const QString& text, Kr::Segment* segment);
/// "name" or "name=rep" of a scriptable object; empty for others and for invalid keys.
KV_API QString getObjectOnkString(const Kr::Object* object);

} // namespace EntityDMUtils

/// Readers of the rename state; the target must not be null.
namespace IRenameTargetDM {
KV_API QString getUserName(const Kr::DataModel::IRenameTarget* target);
KV_API QString getRenameText(const Kr::DataModel::IRenameTarget* target);
KV_API bool getCanRename(const Kr::DataModel::IRenameTarget* target);
} // namespace IRenameTargetDM

namespace ISelectabilityToggleDM {
/// The toggle's own selectability, asked without a context.
KV_API bool getIsSelectable(const Kr::CommonData::ISelectabilityToggle* toggle);
} // namespace ISelectabilityToggleDM

namespace IVisibilityToggleDM {
/// The toggle's own visibility, asked without a context.
KV_API bool getIsVisible(const Kr::CommonData::IVisibilityToggle* toggle);
} // namespace IVisibilityToggleDM

} // namespace Kv
