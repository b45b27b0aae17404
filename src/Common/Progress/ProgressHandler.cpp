#include "Common/Progress/ProgressHandler.h"

#include "Common/CompanionClassFactoryImpl.h"

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::ProgressHandler);

namespace Kv {

namespace {

/// Notifies through a reference of our own, so the notification outlives every subscriber call.
template <class... Args, class... Values>
void fire(const std::shared_ptr<Notification<Args...>>& notification, Values&&... values)
{
    if (const auto held = notification)
        held->notify(std::forward<Values>(values)...);
}

} // namespace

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
    fire(m_progressSet, value);
}

int ProgressHandler::progress()
{
    int answer = 0;
    fire(m_progressQuery, answer);
    return answer;
}

void ProgressHandler::show(int lower, int upper, bool flag)
{
    fire(m_show, ProgressParameter{lower, upper, flag});
}

void ProgressHandler::hide()
{
    fire(m_hide, true);
}

void ProgressHandler::update()
{
    fire(m_update, true);
}

bool ProgressHandler::showing() const
{
    bool answer = false;
    fire(m_showingQuery, answer);
    return answer;
}

bool ProgressHandler::enabled() const
{
    bool answer = false;
    fire(m_enabledQuery, answer);
    return answer;
}

bool ProgressHandler::isDisabled() const
{
    bool answer = false;
    fire(m_disabledQuery, answer);
    return answer;
}

void ProgressHandler::setFormat(std::wstring format)
{
    fire(m_format, format);
}

NestedProgressIncrementor::NestedProgressIncrementor(int steps, std::wstring format, double delaySeconds)
    : Kr::Utility::ProgressIncrementor(steps)
{
    s_progress = &ProgressHandler::get();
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
