#pragma once

#include "Foundation/Status.h"
#include "Model/Transactions/Transaction.h"

#include <functional>

namespace Kr {

/// One change of the design, run by the request processor in the document's current transaction.
class KR_PLATFORM_API Request : public RefCounted {
    KR_INTERFACE(Kr::Request, RefCounted)

public:
    Change::EChangeType changeType() const { return m_changeType; }
    void updateChangeType(Change::EChangeType type) { m_changeType = type; }
    /// Runs the request; a failure adds its error to the status and answers false.
    bool execute(bool preview, Status& status) { return onExecute(preview, status); }

protected:
    Request() = default;
    virtual bool onExecute(bool preview, Status& status) = 0;

private:
    Change::EChangeType m_changeType = Change::eNormal;
};

/// A request that runs a function: the function's answer tells success.
class KR_PLATFORM_API FunctionRequest : public Request {
    KR_INTERFACE(Kr::FunctionRequest, Request)

public:
    using Function = std::function<bool(bool preview, Status& status)>;
    static StrongRefCreator<FunctionRequest> make(Function function);

protected:
    explicit FunctionRequest(Function function)
        : m_function(std::move(function))
    {
    }
    bool onExecute(bool preview, Status& status) override;

private:
    Function m_function;
};

/// The user's wish to stop the running operation. Set by the user interface, cleared when the
/// next operation starts.
class KR_PLATFORM_API OperationInterrupter {
public:
    static bool isCanceled();
    static void cancel();
    static void reset();
};

/// Runs change requests.
class KR_PLATFORM_API RequestProcessor {
public:
    /// Runs the request unless the user has interrupted the operation, and adds its errors to the
    /// status. False for a null, failed or interrupted request; a request that answers false
    /// without saying why gets a generic error, so that a failure never reads as success.
    static bool processChangeRequest(Request* request, bool preview, Status& status);
};

} // namespace Kr
