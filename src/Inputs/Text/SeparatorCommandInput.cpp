#include "Inputs/Text/SeparatorCommandInput.h"

#include "Common/CompanionClassFactoryImpl.h"
#include "Common/Info/Info.h"

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::SeparatorCommandInput);

namespace Kv {

namespace {

Info* defaultInfo()
{
    static Info info(L"Separator", L"", static_cast<Kr::ImageSetResource*>(nullptr));
    return &info;
}

} // namespace

Kr::UniqueString* SeparatorCommandInput::factoryId() const
{
    static Kr::UniqueString* const kind = Kr::UniqueString::find("crva::core::SeparatorCommandInput");
    return kind;
}

SeparatorCommandInput* SeparatorCommandInput::make(CommandInputSet* set, std::uint8_t id, Info* info)
{
    auto* input = new SeparatorCommandInput(set, id, info);
    return input->postCreation() ? input : nullptr;
}

SeparatorCommandInput::SeparatorCommandInput(CommandInputSet* set, std::uint8_t id, Info* info)
    : CommandInputBase(set, id, info ? info : defaultInfo())
{
    queueCompanionCreation<SeparatorCommandInput>();
}

SeparatorCommandInput::~SeparatorCommandInput()
{
    // Its companions go first, while the separator is whole: one may read it as it goes, or destroy it,
    // which then does nothing.
    releaseCompanions();
}

} // namespace Kv
