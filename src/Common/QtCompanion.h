#pragma once

#include "Common/StateChangeNotifyUtil.h"

#include <QObject>

namespace Kv {

/// A tracked companion that is also a Qt object, so that it can carry signals and properties for
/// the Qt user interface. A concrete class derives from it and declares itself a Qt object.
///
/// It is owned through its strong references like every companion, never by a Qt parent: it leaves
/// any parent before it is destroyed.
template <class T, class QBase = QObject>
class QtCompanion : public QBase, public FACompanion<T> {
protected:
    explicit QtCompanion(T* notifier)
        : QBase(nullptr)
        , FACompanion<T>(notifier)
    {
    }
    ~QtCompanion() override { QBase::setParent(nullptr); }
};

} // namespace Kv
