// Another build or version of the framework library, as far as a host can tell them apart: it
// exports the framework's identifier and an add-in entry of its own, and nothing else.

#include "Foundation/AddIns/AddIn.h"

#include <string>

namespace Kr {

__attribute__((visibility("default"))) std::string KvClientAddInIdentifier()
{
    return "RaveriVozu";
}

} // namespace Kr

namespace {

class OtherFrameworkAddIn final : public Kr::IUIAddIn {
public:
    void initialize() override {}
    void terminate() override {}
};

OtherFrameworkAddIn s_addIn;

} // namespace

extern "C" __attribute__((visibility("default"))) Kr::IAddIn* GetIAddIn()
{
    return &s_addIn;
}
