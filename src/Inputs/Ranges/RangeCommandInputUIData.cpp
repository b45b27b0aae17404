/*
 * Gives integer and float range inputs the UI data objects that pass presentation requests on to
 * companions. In `make` the constructor first queues companion creation for its concrete type, and
 * `createCompanion` then runs on the finished object. The destructors release the companions
 * before the members go.
 */
#include "Inputs/Ranges/RangeCommandInputUIData.h"

#include "Common/CompanionClassFactoryImpl.h"

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::RangeCommandIntInputUIData);
KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::RangeCommandFloatInputUIData);

namespace Kv {

// Marks the record valid whatever the arguments, so even one built from zeros and false differs
// from a default record, which is not valid.
SliderControlAppearance::SliderControlAppearance(bool first, int second, int third, int fourth, int fifth, bool sixth,
                                                 bool seventh, bool eighth)
    : m_first(first)
    , m_second(second)
    , m_third(third)
    , m_fourth(fourth)
    , m_fifth(fifth)
    , m_sixth(sixth)
    , m_seventh(seventh)
    , m_eighth(eighth)
    , m_valid(true)
{
}

std::unique_ptr<RangeCommandIntInputUIData> RangeCommandIntInputUIData::make(CommandInputBase* input)
{
    auto data = std::make_unique<RangeCommandIntInputUIData>(input);
    // Called after the constructor has returned, so what it creates meets a fully built object.
    data->createCompanion();
    return data;
}

RangeCommandIntInputUIData::RangeCommandIntInputUIData(CommandInputBase* input)
    : RangeInputUIData<int>(input)
{
    queueCompanionCreation<RangeCommandIntInputUIData>();
}

RangeCommandIntInputUIData::RangeCommandIntInputUIData(const RangeCommandIntInputUIData& other) = default;
RangeCommandIntInputUIData::~RangeCommandIntInputUIData()
{
    // Its companions go first, while the data is whole: one may read it as it goes.
    releaseCompanions();
}

std::unique_ptr<RangeCommandFloatInputUIData> RangeCommandFloatInputUIData::make(CommandInputBase* input)
{
    auto data = std::make_unique<RangeCommandFloatInputUIData>(input);
    data->createCompanion();
    return data;
}

RangeCommandFloatInputUIData::RangeCommandFloatInputUIData(CommandInputBase* input)
    : RangeInputUIData<float>(input)
{
    queueCompanionCreation<RangeCommandFloatInputUIData>();
}

RangeCommandFloatInputUIData::RangeCommandFloatInputUIData(const RangeCommandFloatInputUIData& other) = default;
RangeCommandFloatInputUIData::~RangeCommandFloatInputUIData()
{
    // Its companions go first, while the data is whole: one may read it as it goes.
    releaseCompanions();
}

} // namespace Kv
