#pragma once

#include "Common/CompanionClassFactory.h"
#include "Common/Export.h"
#include "Common/Notification.h"
#include "Common/StateChangeNotifyUtil.h"

#include "Services/Progress.h"

#include <memory>
#include <string>

namespace Kv {

/// The library's progress bar model. It draws nothing: every operation becomes a notification for
/// its user-interface companion, and every question is one with an answer the companion fills in.
/// Without a companion nothing shows and each question gets its default (0 or false).
class KV_API ProgressHandler : public Kr::Utility::IProgress, public ScNotifier {
public:
    /// What `show` passes on: its three arguments.
    struct ProgressParameter {
        int lower = 0;
        int upper = 0;
        bool flag = false;
        friend bool operator==(const ProgressParameter&, const ProgressParameter&) = default;
    };

    /// Built on first use, from any thread; lives until the library unloads.
    static ProgressHandler& get();

    void setProgress(int value) override;
    int progress() override;
    void show(int lower, int upper, bool flag) override;
    void hide() override;
    void update() override;
    bool showing() const override;
    bool enabled() const override;
    bool isDisabled() const override;
    /// The format of the progress text; each subscriber receives its own copy.
    void setFormat(std::wstring format);

    const std::shared_ptr<Notification<int>>& progressSetNotification() const { return m_progressSet; }
    const std::shared_ptr<Notification<int&>>& progressQuery() const { return m_progressQuery; }
    const std::shared_ptr<Notification<ProgressParameter>>& showNotification() const { return m_show; }
    const std::shared_ptr<Notification<bool>>& hideNotification() const { return m_hide; }
    const std::shared_ptr<Notification<bool>>& updateNotification() const { return m_update; }
    const std::shared_ptr<Notification<bool&>>& showingQuery() const { return m_showingQuery; }
    const std::shared_ptr<Notification<bool&>>& enabledQuery() const { return m_enabledQuery; }
    const std::shared_ptr<Notification<bool&>>& disabledQuery() const { return m_disabledQuery; }
    const std::shared_ptr<Notification<std::wstring>>& formatNotification() const { return m_format; }

private:
    ProgressHandler();
    ~ProgressHandler() override;

    NotificationField<int> m_progressSet;
    NotificationField<int&> m_progressQuery;
    NotificationField<ProgressParameter> m_show;
    NotificationField<bool> m_hide;
    NotificationField<bool> m_update;
    NotificationField<bool&> m_showingQuery;
    NotificationField<bool&> m_enabledQuery;
    NotificationField<bool&> m_disabledQuery;
    NotificationField<std::wstring> m_format;
};

using CompanionClassFactoryForProgressHandler = CompanionClassFactoryFor<ProgressHandler>;

/// A progress step counter that reports to the `ProgressHandler`. The outermost one sets the text
/// format and the delay for the whole nest: with a delay above 0 the progress appears once the
/// delay has passed, otherwise at once. A nested one only becomes the current counter.
class KV_API NestedProgressIncrementor : public Kr::Utility::ProgressIncrementor {
public:
    NestedProgressIncrementor(int steps, std::wstring format, double delaySeconds);
    ~NestedProgressIncrementor() override;
    NestedProgressIncrementor& operator=(const NestedProgressIncrementor& other);
};

} // namespace Kv
