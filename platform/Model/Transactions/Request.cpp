/*
 * Turns a request's answer and the errors it adds to the status into one result, behind a
 * process-wide cancel flag that is read once, before the request starts.
 */
#include "Model/Transactions/Request.h"

#include "Foundation/Test/FaultInjection.h"

#include <atomic>

namespace Kr {

namespace {
std::atomic<bool> canceled{false};
} // namespace

StrongRefCreator<FunctionRequest> FunctionRequest::make(Function function)
{
    return StrongRefCreator<FunctionRequest>(new FunctionRequest(std::move(function)));
}

bool FunctionRequest::onExecute(bool preview, Status& status)
{
    // An empty function answers false instead of throwing std::bad_function_call.
    return m_function && m_function(preview, status);
}

bool OperationInterrupter::isCanceled()
{
    return canceled.load();
}

void OperationInterrupter::cancel()
{
    canceled.store(true);
}

void OperationInterrupter::reset()
{
    canceled.store(false);
}

bool RequestProcessor::processChangeRequest(Request* request, bool preview, Status& status)
{
    if (!request) {
        status.addError(L"No request to run.");
        return false;
    }
    // Leaves the status untouched, so callers see false without an error.
    if (OperationInterrupter::isCanceled())
        return false;
    if (FaultInjection::fails(FaultInjection::Operation::Request)) {
        status.addError(L"The request failed.");
        return false;
    }
    StrongRef<Request> keep(request);
    const bool wasError = status.isError();
    const bool done = request->execute(preview, status);
    // With an error already there on entry, a new one can't be told apart, so the generic error is
    // added too.
    if (!done && !(status.isError() && !wasError))
        status.addError(L"The request failed.");
    return done && (wasError || !status.isError());
}

} // namespace Kr
