/*
 * Keeps the busy flag in a separately allocated private object, created and deleted with its
 * ApplicationState, which emits the change signal itself.
 */
#include "Common/Application/ApplicationState.h"

namespace Kv {

class ApplicationStatePrivate : public QObject {
public:
    explicit ApplicationStatePrivate(ApplicationState* owner)
        : owner(owner)
    {
    }

    ApplicationState* owner;
    bool busy = false;
};

ApplicationState::ApplicationState(QObject* parent)
    : Pw::ReplicableObject(parent)
    , d_ptr(new ApplicationStatePrivate(this))
{
}

ApplicationState::~ApplicationState()
{
    // The private object was given no QObject parent, so this delete is what frees it.
    delete d_ptr;
}

bool ApplicationState::applicationBusy() const
{
    return d_ptr->busy;
}

void ApplicationState::setApplicationBusy(bool busy)
{
    if (d_ptr->busy == busy)
        return;
    // Stored before the signal, so a directly connected slot that calls applicationBusy() reads
    // the new value.
    d_ptr->busy = busy;
    emit applicationBusyChanged(busy);
}

ApplicationStatePrivate* ApplicationState::d_func()
{
    return d_ptr;
}

const ApplicationStatePrivate* ApplicationState::d_func() const
{
    return d_ptr;
}

AuthenticationVM::AuthenticationVM()
    : Pw::ReplicableObject(nullptr)
{
}

AuthenticationVM::~AuthenticationVM()
{
    // The texts are secrets: overwrite them before their memory goes back.
    m_password.fill(QChar(0));
    m_userName.fill(QChar(0));
}

} // namespace Kv
