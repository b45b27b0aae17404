#pragma once

#include "Analytics/DocumentState.h"

#include "Foundation/Text/TextCommand.h"

#include <memory>
#include <vector>

namespace Kv {

/// The "Analytics" text commands, which show and steer the usage analytics of the application,
/// for the library's start-up list. They exist while the library is loaded.
struct AnalyticsRegistrations {
    AnalyticsRegistrations();
    ~AnalyticsRegistrations();
    AnalyticsRegistrations(const AnalyticsRegistrations&) = delete;
    AnalyticsRegistrations& operator=(const AnalyticsRegistrations&) = delete;

    std::unique_ptr<Kr::TextCommandSubjectArea> subjectArea;
    std::vector<std::unique_ptr<Kr::TextCommand>> commands;
    Kr::InterfaceRegister analyticsTask;
    DocumentStateRegistrations documentState;
};

} // namespace Kv
