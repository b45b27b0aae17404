/*
 * Offers two parallel sets of classes, plain and Qt, on which a check can run the same steps. It
 * obtains a notifier from `make`, calls the setters and announcing methods, and reads what
 * happened, in order, from `getLog`. Notifiers hold their notifications in shared pointers, which
 * companions reach through the accessors in order to subscribe. A lower-level object also does all
 * that its upper level does, so its log holds the lines of both.
 */
#pragma once

// The notifiers and plain companions that the notifier self-check cases drive: a two-level
// notifier hierarchy with two companion classes per level. Every object writes what happens to
// it into its case's log.

#include "Common/StateChangeNotifyUtil.h"
#include "Foundation/Object.h"

#include <string>
#include <vector>

namespace Test {

/// The base-level notifier. Announces `valid` (a notified value, only on change) and
/// `initialize`.
class KV_API NtfrUpper : public Kr::Object, public Kv::ScNotifier {
    KR_INTERFACE(Test::NtfrUpper, Kr::Object)

public:
    ~NtfrUpper() override;
    // The way to get an object, since the constructor is protected; it also runs `postCreation`,
    // which callers need not repeat.
    static NtfrUpper* make();
    /// The one log of the plain case.
    static std::vector<std::wstring>& getLog();

    void postCreation();
    void initializeWithCheck();
    void initialize();
    void setValid(bool value);

    // Returns a reference to the member, valid only as long as the notifier; copy the pointer to
    // keep the notification longer.
    const std::shared_ptr<Kv::Notification<bool>>& validNotification() const { return m_validNotification; }
    const std::shared_ptr<Kv::Notification<int>>& initializeNotification() const { return m_initializeNotification; }

protected:
    NtfrUpper();

private:
    // Has to stay declared before `m_valid`, whose initializer receives it: members are
    // initialized in the order of declaration, not in that of the constructor's list.
    std::shared_ptr<Kv::Notification<bool>> m_validNotification;
    std::shared_ptr<Kv::Notification<int>> m_initializeNotification;
    Kv::NotifiedValue<bool> m_valid;
};
using CompanionClassFactoryForNtfrUpper = Kv::CompanionClassFactoryFor<NtfrUpper>;

/// The derived-level notifier. Adds `cheese` (a notified value, only on change) and `crackers`.
class KV_API NtfrLower : public NtfrUpper {
    KR_INTERFACE(Test::NtfrLower, Test::NtfrUpper)

public:
    ~NtfrLower() override;
    // Hides the upper level's `make`; calling that one through `NtfrUpper` gives an upper-level
    // notifier only.
    static NtfrLower* make();

    void setCheese(bool value);
    void announceCrackers();

    const std::shared_ptr<Kv::Notification<bool>>& cheeseNotification() const { return m_cheeseNotification; }
    const std::shared_ptr<Kv::Notification<int>>& crackersNotification() const { return m_crackersNotification; }

protected:
    NtfrLower();

private:
    // Declared ahead of `m_cheese` for the same reason as the notification of `valid`.
    std::shared_ptr<Kv::Notification<bool>> m_cheeseNotification;
    std::shared_ptr<Kv::Notification<int>> m_crackersNotification;
    Kv::NotifiedValue<bool> m_cheese;
};
using CompanionClassFactoryForNtfrLower = Kv::CompanionClassFactoryFor<NtfrLower>;

// Logs that `valid` or `initialize` was announced but not the value, so the log cannot tell true
// from false or 1 from -1.
class KV_API CmpnUpperFirst : public Kv::ScCompanion<NtfrUpper> {
    KR_INTERFACE(Test::CmpnUpperFirst, Kr::RefCounted)

public:
    explicit CmpnUpperFirst(NtfrUpper* notifier);
    ~CmpnUpperFirst() override;
    static Kr::StrongRefCreator<Kv::ScCompanionBase> create(NtfrUpper* notifier);
};

// Does the same as `CmpnUpperFirst` under its own name, which lets the log tell two companions of
// one notifier apart.
class KV_API CmpnUpperSecond : public Kv::ScCompanion<NtfrUpper> {
    KR_INTERFACE(Test::CmpnUpperSecond, Kr::RefCounted)

public:
    explicit CmpnUpperSecond(NtfrUpper* notifier);
    ~CmpnUpperSecond() override;
    static Kr::StrongRefCreator<Kv::ScCompanionBase> create(NtfrUpper* notifier);
};

// Adds the derived level's notifications to those its base observes.
class KV_API CmpnLowerFirst : public CmpnUpperFirst {
    KR_INTERFACE(Test::CmpnLowerFirst, Test::CmpnUpperFirst)

public:
    // Asks for the derived notifier because `cheese` and `crackers` do not exist on the upper one.
    explicit CmpnLowerFirst(NtfrLower* notifier);
    ~CmpnLowerFirst() override;
    static Kr::StrongRefCreator<Kv::ScCompanionBase> create(NtfrLower* notifier);
};

// The second companion of the derived level, built on `CmpnUpperSecond` and so independent of
// `CmpnLowerFirst`.
class KV_API CmpnLowerSecond : public CmpnUpperSecond {
    KR_INTERFACE(Test::CmpnLowerSecond, Test::CmpnUpperSecond)

public:
    explicit CmpnLowerSecond(NtfrLower* notifier);
    ~CmpnLowerSecond() override;
    static Kr::StrongRefCreator<Kv::ScCompanionBase> create(NtfrLower* notifier);
};

/// The base-level notifier of the Qt case: as `NtfrUpper`, and it keeps the value it last
/// announced through `initialize`.
class KV_API NtfrUpperQtExt : public Kr::Object, public Kv::ScNotifier {
    KR_INTERFACE(Test::NtfrUpperQtExt, Kr::Object)

public:
    ~NtfrUpperQtExt() override;
    static NtfrUpperQtExt* make();
    /// The one log of the Qt case.
    static std::vector<std::wstring>& getLog();

    void postCreation();
    void initializeWithCheck();
    void initialize();
    void setValid(bool value);

    // The plain notifier has no such getter; here the Qt companion's property needs the current
    // value, not just the announcement.
    bool valid() const { return m_valid; }
    int initializeValue() const { return m_initialize; }
    const std::shared_ptr<Kv::Notification<bool>>& validNotification() const { return m_validNotification; }
    const std::shared_ptr<Kv::Notification<int>>& initializeNotification() const { return m_initializeNotification; }

protected:
    NtfrUpperQtExt();

private:
    // Must precede `m_valid`, which is constructed with it.
    std::shared_ptr<Kv::Notification<bool>> m_validNotification;
    std::shared_ptr<Kv::Notification<int>> m_initializeNotification;
    Kv::NotifiedValue<bool> m_valid;
    // Set to 1 by `initializeWithCheck` and to -1 by `initialize`, so -1 can also mean that
    // nothing was announced yet.
    int m_initialize = -1;
};
using CompanionClassFactoryForNtfrUpperQtExt = Kv::CompanionClassFactoryFor<NtfrUpperQtExt>;

/// The derived-level notifier of the Qt case: as `NtfrLower`, and it keeps the crackers count it
/// announces.
class KV_API NtfrLowerQtExt : public NtfrUpperQtExt {
    KR_INTERFACE(Test::NtfrLowerQtExt, Test::NtfrUpperQtExt)

public:
    ~NtfrLowerQtExt() override;
    static NtfrLowerQtExt* make();

    void setCheese(bool value);
    // Announces on every call, whether or not anything changed.
    void announceCrackers();

    bool cheese() const { return m_cheese; }
    int crackers() const { return m_crackers; }
    const std::shared_ptr<Kv::Notification<bool>>& cheeseNotification() const { return m_cheeseNotification; }
    const std::shared_ptr<Kv::Notification<int>>& crackersNotification() const { return m_crackersNotification; }

protected:
    NtfrLowerQtExt();

private:
    std::shared_ptr<Kv::Notification<bool>> m_cheeseNotification;
    std::shared_ptr<Kv::Notification<int>> m_crackersNotification;
    Kv::NotifiedValue<bool> m_cheese;
    // No method changes it, so the announcement carries 100, the number that the plain notifier
    // sends.
    int m_crackers = 100;
};
using CompanionClassFactoryForNtfrLowerQtExt = Kv::CompanionClassFactoryFor<NtfrLowerQtExt>;

// Derives from the plain companion base although its notifier belongs to the Qt case, so both
// kinds of companion can be observed on one notifier.
class KV_API CmpnUpperSecondQtExt : public Kv::ScCompanion<NtfrUpperQtExt> {
    KR_INTERFACE(Test::CmpnUpperSecondQtExt, Kr::RefCounted)

public:
    explicit CmpnUpperSecondQtExt(NtfrUpperQtExt* notifier);
    ~CmpnUpperSecondQtExt() override;
    static Kr::StrongRefCreator<Kv::ScCompanionBase> create(NtfrUpperQtExt* notifier);
};

// Adds `cheese` and `crackers` to what the upper level logs, again without signals.
class KV_API CmpnLowerSecondQtExt : public CmpnUpperSecondQtExt {
    KR_INTERFACE(Test::CmpnLowerSecondQtExt, Test::CmpnUpperSecondQtExt)

public:
    explicit CmpnLowerSecondQtExt(NtfrLowerQtExt* notifier);
    ~CmpnLowerSecondQtExt() override;
    static Kr::StrongRefCreator<Kv::ScCompanionBase> create(NtfrLowerQtExt* notifier);
};

} // namespace Test
