/*
 * Relays progress calls to subscribers through notification objects and sets up the nested
 * counters that report progress. Queries travel the same way as commands, with the answer coming
 * back through a reference. The counters share static state: the outermost one sets the root,
 * delay and timer, and each new counter makes itself the current one.
 */
#include "Common/Progress/ProgressHandler.h"

#include "Common/CompanionClassFactoryImpl.h"

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::ProgressHandler);

namespace Kv {

ProgressHandler::ProgressHandler()
{
    queueCompanionCreation<ProgressHandler>();
    postCreation();
}

ProgressHandler::~ProgressHandler()
{
    m_format.reset();
    m_disabledQuery.reset();
    m_enabledQuery.reset();
    m_showingQuery.reset();
    m_update.reset();
    m_hide.reset();
    m_show.reset();
    m_progressQuery.reset();
    m_progressSet.reset();
}

ProgressHandler& ProgressHandler::get()
{
    static ProgressHandler instance;
    return instance;
}

void ProgressHandler::setProgress(int value)
{
    m_progressSet->notify(value);
}

int ProgressHandler::progress()
{
    int answer = 0;
    // The subscriber writes into the local through the reference, so its answer has to be there
    // before notify returns.
    m_progressQuery->notify(answer);
    return answer;
}

void ProgressHandler::show(int lower, int upper, bool flag)
{
    m_show->notify(ProgressParameter{lower, upper, flag});
}

void ProgressHandler::hide()
{
    m_hide->notify(true);
}

void ProgressHandler::update()
{
    m_update->notify(true);
}

bool ProgressHandler::showing() const
{
    bool answer = false;
    m_showingQuery->notify(answer);
    return answer;
}

bool ProgressHandler::enabled() const
{
    bool answer = false;
    m_enabledQuery->notify(answer);
    return answer;
}

bool ProgressHandler::isDisabled() const
{
    bool answer = false;
    m_disabledQuery->notify(answer);
    return answer;
}

void ProgressHandler::setFormat(std::wstring format)
{
    m_format->notify(format);
}

NestedProgressIncrementor::NestedProgressIncrementor(int steps, std::wstring format, double delaySeconds)
    : Kr::Utility::ProgressIncrementor(steps)
{
    s_progress = &ProgressHandler::get();
    // Only a counter without a parent enters here, so the format and delay given to a nested one
    // are ignored. A delay of 0.5 just restarts the timer, while 0 or a negative delay shows the
    // bar at once with the range 0 to 1000.
    if (!m_parent) {
        s_root = this;
        m_start = 0.0;
        m_end = 100.0;
        ProgressHandler::get().setFormat(std::move(format));
        s_delay = delaySeconds;
        if (delaySeconds > 0)
            s_timer.restart();
        else
            s_progress->show(0, 1000, true);
    }
    s_current = this;
}

NestedProgressIncrementor::~NestedProgressIncrementor() = default;

NestedProgressIncrementor& NestedProgressIncrementor::operator=(const NestedProgressIncrementor& other)
{
    Kr::Utility::ProgressIncrementor::operator=(other);
    return *this;
}

} // namespace Kv
