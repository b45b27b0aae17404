#pragma once

// The Qt companions of the Qt notifier self-check case. They are known by their Qt class names
// and have no interface identity of their own.

#include "Common/QtCompanion.h"
#include "Common/SelfChecks/NotifierSelfCheckClasses.h"

namespace Test {

class KV_API CmpnUpperFirstQtExt : public Kv::QtCompanion<NtfrUpperQtExt, QObject> {
    Q_OBJECT
    Q_PROPERTY(bool valid READ valid NOTIFY validChanged)
    Q_PROPERTY(int initialize READ initialize NOTIFY initializeChanged)

public:
    explicit CmpnUpperFirstQtExt(NtfrUpperQtExt* notifier);
    ~CmpnUpperFirstQtExt() override;
    static Kr::StrongRefCreator<Kv::ScCompanionBase> create(NtfrUpperQtExt* notifier);

    /// False without a notifier.
    bool valid() const;
    /// -1 without a notifier.
    int initialize() const;

signals:
    void validChanged(bool value);
    void initializeChanged(int value);
};

class KV_API CmpnMiddleFirstQtExt : public CmpnUpperFirstQtExt {
    Q_OBJECT

public:
    explicit CmpnMiddleFirstQtExt(NtfrUpperQtExt* notifier);
};

class KV_API CmpnLowerFirstQtExt : public CmpnMiddleFirstQtExt {
    Q_OBJECT
    Q_PROPERTY(bool cheese READ cheese NOTIFY cheeseChanged)
    Q_PROPERTY(int crackers READ crackers NOTIFY crackersChanged)

public:
    explicit CmpnLowerFirstQtExt(NtfrLowerQtExt* notifier);
    ~CmpnLowerFirstQtExt() override;
    static Kr::StrongRefCreator<Kv::ScCompanionBase> create(NtfrLowerQtExt* notifier);

    /// False without a notifier.
    bool cheese() const;
    /// 0 without a notifier.
    int crackers() const;

signals:
    void cheeseChanged(bool value);
    void crackersChanged(int value);

private:
    NtfrLowerQtExt* lowerNotifier() const;
};

} // namespace Test
