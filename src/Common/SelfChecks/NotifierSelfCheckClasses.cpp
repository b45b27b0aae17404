/*
 * Implements notifiers and companions that write their construction, destruction and notifications
 * as lines into a log, one log for the plain case and one for the Qt case. `make` constructs a
 * notifier, whose constructors queue the creation of companions, and then calls `postCreation`.
 * Companions subscribe to the notifier's notifications in their own constructors, and each handler
 * adds a line. The first companions of the Qt case also pass the value on as a Qt signal. The text
 * and order of the lines are the observable result, so changing either changes what a check sees.
 */
#include "Common/SelfChecks/NotifierSelfCheckClasses.h"

#include "Common/CompanionClassFactoryImpl.h"
#include "Common/SelfChecks/NotifierQtExtCompanions.h"

// Each notifier class has a factory of its own, the derived ones included, because each
// constructor queues creation for its own class.
KV_COMPANION_CLASS_FACTORY_INSTANCE(Test::NtfrUpper);
KV_COMPANION_CLASS_FACTORY_INSTANCE(Test::NtfrLower);
KV_COMPANION_CLASS_FACTORY_INSTANCE(Test::NtfrUpperQtExt);
KV_COMPANION_CLASS_FACTORY_INSTANCE(Test::NtfrLowerQtExt);

namespace Test {

namespace {

void logPlain(std::wstring line)
{
    NtfrUpper::getLog().push_back(std::move(line));
}

void logQtExt(std::wstring line)
{
    NtfrUpperQtExt::getLog().push_back(std::move(line));
}

} // namespace

// The plain case.

NtfrUpper::NtfrUpper()
    : m_validNotification(Kv::Notification<bool>::make())
    , m_initializeNotification(Kv::Notification<int>::make())
    , m_valid(false, m_validNotification, this)
{
    logPlain(L"NtfrUpper()");
    // For an `NtfrLower` this runs before the derived constructor's body, so the base level is
    // queued first and the derived level second.
    queueCompanionCreation<NtfrUpper>();
}

NtfrUpper::~NtfrUpper()
{
    logPlain(L"~NtfrUpper()");
}

// `postCreation` is called only once the whole object is constructed, which a constructor could
// not ensure for derived classes. The caller receives the bare pointer; nothing is kept here.
NtfrUpper* NtfrUpper::make()
{
    auto* notifier = new NtfrUpper;
    notifier->postCreation();
    return notifier;
}

// Created on first use and shared by all plain notifiers and companions. Lines pile up across
// objects until a caller clears the log through the returned reference.
std::vector<std::wstring>& NtfrUpper::getLog()
{
    static std::vector<std::wstring> log;
    return log;
}

void NtfrUpper::postCreation()
{
    // Logged before the base call, so any line that call brings about comes after this one.
    logPlain(L"postCreation()");
    ScNotifier::postCreation();
}

// The companion assertion comes before the announcement. The value 1 marks this path, while
// `initialize` sends -1 without the assertion.
void NtfrUpper::initializeWithCheck()
{
    assertCompanion();
    m_initializeNotification->notify(1);
}

void NtfrUpper::initialize()
{
    m_initializeNotification->notify(-1);
}

// The value starts as false and only a change is announced: a first `setValid(false)` adds no
// line, while `setValid(true)` followed by `setValid(true)` is announced once.
void NtfrUpper::setValid(bool value)
{
    m_valid.change(value);
}

NtfrLower::NtfrLower()
    : m_cheeseNotification(Kv::Notification<bool>::make())
    , m_crackersNotification(Kv::Notification<int>::make())
    , m_cheese(false, m_cheeseNotification, this)
{
    logPlain(L"NtfrLower()");
    queueCompanionCreation<NtfrLower>();
}

NtfrLower::~NtfrLower()
{
    // Destructors run from derived to base, so this line precedes `~NtfrUpper()`, the reverse of
    // construction.
    logPlain(L"~NtfrLower()");
}

// The notifier's own lines come in the order `NtfrUpper()`, `NtfrLower()`, `postCreation()`.
NtfrLower* NtfrLower::make()
{
    auto* notifier = new NtfrLower;
    notifier->postCreation();
    return notifier;
}

void NtfrLower::setCheese(bool value)
{
    m_cheese.change(value);
}

// Unlike `setCheese` this compares nothing, so two calls announce 100 twice.
void NtfrLower::announceCrackers()
{
    m_crackersNotification->notify(100);
}

CmpnUpperFirst::CmpnUpperFirst(NtfrUpper* notifier)
    : ScCompanion(notifier)
{
    // Logged before the null test, so a companion made without a notifier still leaves its
    // construction line but subscribes to nothing.
    logPlain(L"CmpnUpperFirst()");
    if (!notifier)
        return;
    observe(notifier->validNotification(), [](bool) { logPlain(L"CmpnUpperFirst -- valid"); });
    observe(notifier->initializeNotification(), [](int) { logPlain(L"CmpnUpperFirst -- initialize"); });
}

CmpnUpperFirst::~CmpnUpperFirst()
{
    logPlain(L"~CmpnUpperFirst()");
}

Kr::StrongRefCreator<Kv::ScCompanionBase> CmpnUpperFirst::create(NtfrUpper* notifier)
{
    return Kv::createCompanionOnce<CmpnUpperFirst>(notifier);
}

CmpnUpperSecond::CmpnUpperSecond(NtfrUpper* notifier)
    : ScCompanion(notifier)
{
    logPlain(L"CmpnUpperSecond()");
    if (!notifier)
        return;
    // The same two notifications that `CmpnUpperFirst` observes; with both companions alive, one
    // change of `valid` gives one line from each.
    observe(notifier->validNotification(), [](bool) { logPlain(L"CmpnUpperSecond -- valid"); });
    observe(notifier->initializeNotification(), [](int) { logPlain(L"CmpnUpperSecond -- initialize"); });
}

CmpnUpperSecond::~CmpnUpperSecond()
{
    logPlain(L"~CmpnUpperSecond()");
}

Kr::StrongRefCreator<Kv::ScCompanionBase> CmpnUpperSecond::create(NtfrUpper* notifier)
{
    return Kv::createCompanionOnce<CmpnUpperSecond>(notifier);
}

// The base constructor has already subscribed to `valid` and `initialize`, so this class adds only
// the derived level's two. The inherited handlers keep their text: `setValid(true)` on an
// `NtfrLower` logs `CmpnUpperFirst -- valid` for this companion.
CmpnLowerFirst::CmpnLowerFirst(NtfrLower* notifier)
    : CmpnUpperFirst(notifier)
{
    logPlain(L"CmpnLowerFirst()");
    if (!notifier)
        return;
    observe(notifier->cheeseNotification(), [](bool) { logPlain(L"CmpnLowerFirst -- cheese"); });
    observe(notifier->crackersNotification(), [](int) { logPlain(L"CmpnLowerFirst -- crackers"); });
}

CmpnLowerFirst::~CmpnLowerFirst()
{
    logPlain(L"~CmpnLowerFirst()");
}

// Hides the inherited `create`, so this class can only be created through it for an `NtfrLower`.
Kr::StrongRefCreator<Kv::ScCompanionBase> CmpnLowerFirst::create(NtfrLower* notifier)
{
    return Kv::createCompanionOnce<CmpnLowerFirst>(notifier);
}

// Extends `CmpnUpperSecond` as `CmpnLowerFirst` extends `CmpnUpperFirst`; a null notifier stays
// null on its way to the base, so neither constructor subscribes.
CmpnLowerSecond::CmpnLowerSecond(NtfrLower* notifier)
    : CmpnUpperSecond(notifier)
{
    logPlain(L"CmpnLowerSecond()");
    if (!notifier)
        return;
    observe(notifier->cheeseNotification(), [](bool) { logPlain(L"CmpnLowerSecond -- cheese"); });
    observe(notifier->crackersNotification(), [](int) { logPlain(L"CmpnLowerSecond -- crackers"); });
}

CmpnLowerSecond::~CmpnLowerSecond()
{
    logPlain(L"~CmpnLowerSecond()");
}

Kr::StrongRefCreator<Kv::ScCompanionBase> CmpnLowerSecond::create(NtfrLower* notifier)
{
    return Kv::createCompanionOnce<CmpnLowerSecond>(notifier);
}

// The Qt case.

NtfrUpperQtExt::NtfrUpperQtExt()
    : m_validNotification(Kv::Notification<bool>::make())
    , m_initializeNotification(Kv::Notification<int>::make())
    , m_valid(false, m_validNotification, this)
{
    logQtExt(L"NtfrUpperQtExt()");
    queueCompanionCreation<NtfrUpperQtExt>();
}

NtfrUpperQtExt::~NtfrUpperQtExt()
{
    logQtExt(L"~NtfrUpperQtExt()");
}

NtfrUpperQtExt* NtfrUpperQtExt::make()
{
    auto* notifier = new NtfrUpperQtExt;
    notifier->postCreation();
    return notifier;
}

// Separate from the plain log, so the lines of the two cases never mix.
std::vector<std::wstring>& NtfrUpperQtExt::getLog()
{
    static std::vector<std::wstring> log;
    return log;
}

void NtfrUpperQtExt::postCreation()
{
    logQtExt(L"postCreation()");
    ScNotifier::postCreation();
}

void NtfrUpperQtExt::initializeWithCheck()
{
    assertCompanion();
    // Stored before the announcement, because a handler of `initializeChanged` may read the
    // `initialize` property at once and must find the new value.
    m_initialize = 1;
    m_initializeNotification->notify(m_initialize);
}

void NtfrUpperQtExt::initialize()
{
    // This is also the starting value, so on a fresh notifier the stored number stays the same,
    // yet the announcement is still sent.
    m_initialize = -1;
    m_initializeNotification->notify(m_initialize);
}

void NtfrUpperQtExt::setValid(bool value)
{
    m_valid.change(value);
}

NtfrLowerQtExt::NtfrLowerQtExt()
    : m_cheeseNotification(Kv::Notification<bool>::make())
    , m_crackersNotification(Kv::Notification<int>::make())
    , m_cheese(false, m_cheeseNotification, this)
{
    logQtExt(L"NtfrLowerQtExt()");
    queueCompanionCreation<NtfrLowerQtExt>();
}

NtfrLowerQtExt::~NtfrLowerQtExt()
{
    logQtExt(L"~NtfrLowerQtExt()");
}

NtfrLowerQtExt* NtfrLowerQtExt::make()
{
    auto* notifier = new NtfrLowerQtExt;
    notifier->postCreation();
    return notifier;
}

void NtfrLowerQtExt::setCheese(bool value)
{
    m_cheese.change(value);
}

void NtfrLowerQtExt::announceCrackers()
{
    // Sends the stored count, so the announced value and the companion's `crackers` property
    // agree.
    m_crackersNotification->notify(m_crackers);
}

// A plain companion beside the Qt one on the same notifier: it logs but has no signals or
// properties.
CmpnUpperSecondQtExt::CmpnUpperSecondQtExt(NtfrUpperQtExt* notifier)
    : ScCompanion(notifier)
{
    logQtExt(L"CmpnUpperSecondQtExt()");
    if (!notifier)
        return;
    observe(notifier->validNotification(), [](bool) { logQtExt(L"CmpnUpperSecondQtExt -- valid"); });
    observe(notifier->initializeNotification(), [](int) { logQtExt(L"CmpnUpperSecondQtExt -- initialize"); });
}

CmpnUpperSecondQtExt::~CmpnUpperSecondQtExt()
{
    logQtExt(L"~CmpnUpperSecondQtExt()");
}

Kr::StrongRefCreator<Kv::ScCompanionBase> CmpnUpperSecondQtExt::create(NtfrUpperQtExt* notifier)
{
    return Kv::createCompanionOnce<CmpnUpperSecondQtExt>(notifier);
}

CmpnLowerSecondQtExt::CmpnLowerSecondQtExt(NtfrLowerQtExt* notifier)
    : CmpnUpperSecondQtExt(notifier)
{
    logQtExt(L"CmpnLowerSecondQtExt()");
    if (!notifier)
        return;
    observe(notifier->cheeseNotification(), [](bool) { logQtExt(L"CmpnLowerSecondQtExt -- cheese"); });
    observe(notifier->crackersNotification(), [](int) { logQtExt(L"CmpnLowerSecondQtExt -- crackers"); });
}

CmpnLowerSecondQtExt::~CmpnLowerSecondQtExt()
{
    logQtExt(L"~CmpnLowerSecondQtExt()");
}

Kr::StrongRefCreator<Kv::ScCompanionBase> CmpnLowerSecondQtExt::create(NtfrLowerQtExt* notifier)
{
    return Kv::createCompanionOnce<CmpnLowerSecondQtExt>(notifier);
}

CmpnUpperFirstQtExt::CmpnUpperFirstQtExt(NtfrUpperQtExt* notifier)
    : QtCompanion(notifier)
{
    logQtExt(L"CmpnUpperFirstQtExt()");
    if (!notifier)
        return;
    // The handler holds a bare `this`, so it must not be called after the companion is gone. The
    // line is logged before the signal is emitted, so anything a directly connected slot logs
    // comes after it.
    observe(notifier->validNotification(), [this](bool value) {
        logQtExt(L"CmpnUpperFirstQtExt -- valid");
        emit validChanged(value);
    });
    observe(notifier->initializeNotification(), [this](int value) {
        logQtExt(L"CmpnUpperFirstQtExt -- initialize");
        emit initializeChanged(value);
    });
}

CmpnUpperFirstQtExt::~CmpnUpperFirstQtExt()
{
    logQtExt(L"~CmpnUpperFirstQtExt()");
}

Kr::StrongRefCreator<Kv::ScCompanionBase> CmpnUpperFirstQtExt::create(NtfrUpperQtExt* notifier)
{
    return Kv::createCompanionOnce<CmpnUpperFirstQtExt>(notifier);
}

// Read from the notifier on each call rather than kept here, so the property cannot lag behind it.
bool CmpnUpperFirstQtExt::valid() const
{
    const auto* notifier = getNotifier();
    return notifier ? notifier->valid() : false;
}

int CmpnUpperFirstQtExt::initialize() const
{
    const auto* notifier = getNotifier();
    // The fallback -1 is also the notifier's starting value, so the number alone does not show
    // whether a notifier is there.
    return notifier ? notifier->initializeValue() : -1;
}

// Adds no line, no subscription and no `create`, so this level leaves no trace in the log between
// the upper and the lower one.
CmpnMiddleFirstQtExt::CmpnMiddleFirstQtExt(NtfrUpperQtExt* notifier)
    : CmpnUpperFirstQtExt(notifier)
{
}

CmpnLowerFirstQtExt::CmpnLowerFirstQtExt(NtfrLowerQtExt* notifier)
    : CmpnMiddleFirstQtExt(notifier)
{
    logQtExt(L"CmpnLowerFirstQtExt()");
    if (!notifier)
        return;
    // With the two subscriptions made by the upper level, this companion relays four notifications
    // as signals.
    observe(notifier->cheeseNotification(), [this](bool value) {
        logQtExt(L"CmpnLowerFirstQtExt -- cheese");
        emit cheeseChanged(value);
    });
    observe(notifier->crackersNotification(), [this](int value) {
        logQtExt(L"CmpnLowerFirstQtExt -- crackers");
        emit crackersChanged(value);
    });
}

CmpnLowerFirstQtExt::~CmpnLowerFirstQtExt()
{
    logQtExt(L"~CmpnLowerFirstQtExt()");
}

Kr::StrongRefCreator<Kv::ScCompanionBase> CmpnLowerFirstQtExt::create(NtfrLowerQtExt* notifier)
{
    return Kv::createCompanionOnce<CmpnLowerFirstQtExt>(notifier);
}

// The cast is sound because the only constructor takes an `NtfrLowerQtExt`, so the base holds
// either such a notifier or null, and null stays null. A constructor taking the upper type would
// break this.
NtfrLowerQtExt* CmpnLowerFirstQtExt::lowerNotifier() const
{
    return static_cast<NtfrLowerQtExt*>(getNotifier());
}

bool CmpnLowerFirstQtExt::cheese() const
{
    const auto* notifier = lowerNotifier();
    return notifier ? notifier->cheese() : false;
}

int CmpnLowerFirstQtExt::crackers() const
{
    const auto* notifier = lowerNotifier();
    // Here 0 does mark a missing notifier, since a notifier's count is 100.
    return notifier ? notifier->crackers() : 0;
}

} // namespace Test
