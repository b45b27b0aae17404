#pragma once

#include "Common/Export.h"
#include "Common/Notification.h"
#include "Inputs/CommandInputUIData.h"

#include <cstdint>
#include <memory>
#include <utility>

namespace Kv {

class RangeCommandFloatInputUIData;
class RangeCommandIntInputUIData;

using CompanionClassFactoryForRangeCommandIntInputUIData = CompanionClassFactoryFor<RangeCommandIntInputUIData>;
using CompanionClassFactoryForRangeCommandFloatInputUIData = CompanionClassFactoryFor<RangeCommandFloatInputUIData>;

/// How the dialog is to draw a slider. The fields' meaning is the dialog's; this library carries
/// them. A default record is not valid.
class KV_API SliderControlAppearance {
public:
    SliderControlAppearance() = default;
    SliderControlAppearance(bool first, int second, int third, int fourth, int fifth, bool sixth, bool seventh,
                            bool eighth);

    bool isValid() const { return m_valid; }
    friend bool operator==(const SliderControlAppearance&, const SliderControlAppearance&) = default;

private:
    bool m_first = false;
    std::int32_t m_second = 0;
    std::int32_t m_third = 0;
    std::int32_t m_fourth = 0;
    std::int32_t m_fifth = 0;
    bool m_sixth = false;
    bool m_seventh = false;
    bool m_eighth = false;
    bool m_valid = false;
};

/// The channel through which the owner of a range input tells the dialog how to present the slider.
/// It stores nothing; each request reaches the companions at once. A copy shares the notifications
/// of its source.
template <class T>
class RangeInputUIData : public CommandInputUIData {
public:
    void changeAppearance(std::pair<int, bool> appearance) { appearanceNotification->notify(appearance); }

    const NotificationField<std::pair<int, bool>> appearanceNotification;
    /// The record is not copied: it must outlive the call.
    const NotificationField<const SliderControlAppearance*> sliderControlNotification;

protected:
    explicit RangeInputUIData(CommandInputBase* input)
        : CommandInputUIData(input)
    {
    }
    RangeInputUIData(const RangeInputUIData& other) = default;

    void makeSliderControl(const SliderControlAppearance* appearance) { sliderControlNotification->notify(appearance); }
};

class KV_API RangeCommandIntInputUIData : public RangeInputUIData<int> {
public:
    static std::unique_ptr<RangeCommandIntInputUIData> make(CommandInputBase* input);
    explicit RangeCommandIntInputUIData(CommandInputBase* input);
    RangeCommandIntInputUIData(const RangeCommandIntInputUIData& other);
    ~RangeCommandIntInputUIData() override;

    void makeSliderIntControl(const SliderControlAppearance* appearance) { makeSliderControl(appearance); }
};

class KV_API RangeCommandFloatInputUIData : public RangeInputUIData<float> {
public:
    static std::unique_ptr<RangeCommandFloatInputUIData> make(CommandInputBase* input);
    explicit RangeCommandFloatInputUIData(CommandInputBase* input);
    RangeCommandFloatInputUIData(const RangeCommandFloatInputUIData& other);
    ~RangeCommandFloatInputUIData() override;

    void makeSliderFloatControl(const SliderControlAppearance* appearance) { makeSliderControl(appearance); }
};

} // namespace Kv
