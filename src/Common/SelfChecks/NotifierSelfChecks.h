#pragma once

#include "Common/Export.h"
#include "Foundation/Test/UnitTest.h"

#include <memory>

namespace Test {

/// The self-check of the state-change notifier with plain companions: creation, the companion
/// steps of each class level, typed notifications, notified values and destruction, checked
/// through the lines its objects log. Registered as "kvRaveriVozuNotifierTest".
class KV_API TestkvRaveriVozuNotifierTest : public Kr::UnitTest {
public:
    TestkvRaveriVozuNotifierTest();
    ~TestkvRaveriVozuNotifierTest() override;
    void run() override;
};

/// The same script with Qt companions, which the companion tracker lists. Registered as
/// "kvRaveriVozuNotifierQtExtTest".
class KV_API TestkvRaveriVozuNotifierQtExtTest : public Kr::UnitTest {
public:
    TestkvRaveriVozuNotifierQtExtTest();
    ~TestkvRaveriVozuNotifierQtExtTest() override;
    void run() override;
};

} // namespace Test

namespace Kv {

/// Adds the self-check companions' creators to their factories, once per process; they stay there
/// until unload.
KV_API void registerNotifierSelfCheckCreators();

/// The notifier self-checks' load-time registrations, for the library's start-up list: the
/// companions' creators, the interface registrations of the self-check classes and the two cases.
/// Constructing it makes both cases runnable by name; destroying it withdraws them again.
class KV_API NotifierSelfCheckRegistrations {
public:
    NotifierSelfCheckRegistrations();
    ~NotifierSelfCheckRegistrations();
    NotifierSelfCheckRegistrations(const NotifierSelfCheckRegistrations&) = delete;
    NotifierSelfCheckRegistrations& operator=(const NotifierSelfCheckRegistrations&) = delete;

private:
    struct Entries;
    std::unique_ptr<Entries> m_entries;
};

} // namespace Kv
