#include "Inputs/Text/StringCommandInput.h"

#include "Common/CompanionClassFactoryImpl.h"
#include "Foundation/Data/JSON.h"
#include "Foundation/Text/Transcript.h"
#include "Foundation/TextConversion.h"
#include "Inputs/CommandInputEvents.h"
#include "Inputs/TranscriptCommandInputTrigger.h"

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::StringCommandInput);

namespace Kv {

Kr::UniqueString* StringCommandInput::factoryId() const
{
    static Kr::UniqueString* const kind = Kr::UniqueString::find("crva::core::StringValueCommandInput");
    return kind;
}

StringCommandInput* StringCommandInput::make(CommandInputSet* set, std::uint8_t id, Info* info)
{
    auto* input = new StringCommandInput(set, id, info);
    return input->postCreation() ? input : nullptr;
}

StringCommandInput::StringCommandInput(CommandInputSet* set, std::uint8_t id, Info* info)
    : StringCommandInputBase(set, id, info)
    , m_valid(true, validityNotification, this)
    , m_placeHolder({}, placeHolderNotification, this)
    , m_mruValue({}, mruValueNotification, this)
    , m_mruCategory({}, mruCategoryNotification, this)
    , m_valueErrorFlag(false, valueErrorNotification, this)
    , m_temporaryValueFlag(false, temporaryValueNotification, this)
    , m_isPassword(false, passwordNotification, this)
{
    queueCompanionCreation<StringCommandInput>();
}

StringCommandInput::~StringCommandInput()
{
    // Its companions go first, while the text input is whole: one may read it as it goes, or destroy it,
    // which then does nothing.
    releaseCompanions();
}

bool StringCommandInput::validateWithFunctor(const std::wstring& text) const
{
    return !m_validator || m_validator(text);
}

bool StringCommandInput::validateTextChange(const std::wstring& text)
{
    if (!validateWithFunctor(text)) {
        valid(false, false);
        valueErrorFlag(true);
        m_invalidatedValue = text;
        return false;
    }
    m_invalidatedValue.clear();
    if (m_valueErrorFlag) {
        m_valueErrorFlag.set(false);
        valid(true, false);
        m_valid.change(true);
    }
    valid(true, false);
    return true;
}

void StringCommandInput::setValid(bool value)
{
    valid(value, false);
    m_valid.change(value);
}

void StringCommandInput::valueErrorFlag(bool value)
{
    if (!m_valueErrorFlag.change(value))
        return;
    valid(!value, false);
    m_valid.change(!value);
}

void StringCommandInput::updateMRU(const std::wstring& text, bool keep)
{
    if (m_isPassword)
        return;
    if (m_checkUpdateMRUIfEmpty) {
        m_checkUpdateMRUIfEmpty = keep;
        m_mruValue.set(text);
    } else {
        m_mruValue.change(text);
    }
}

void StringCommandInput::addValueToMRU()
{
    if (!m_isPassword)
        addToMRUNotification->notify(true);
}

void StringCommandInput::activeFocusChanged(bool hasFocus)
{
    Kv::activeFocusChanged(this, hasFocus);
}

void StringCommandInput::preCommandEndNotification(bool committed)
{
    StringCommandInputBase::preCommandEndNotification(committed);
    if (committed)
        addValueToMRU();
}

void StringCommandInput::onAppendToMRUMenu()
{
    if (!additionalMRUItems().empty())
        mruMenuNotification->notify(additionalMRUItems());
}

void StringCommandInput::onStoreValue(Kr::JSONNode& node) const
{
    node[Kr::ToHString(key())] = value();
}

} // namespace Kv
