/*
 * Builds and copies the UI data of a text input and holds the two setters that compare before they
 * store. The factory constructs the object and then creates its companion; the constructor has
 * merely queued that creation. Each stored value is tied to a notification member of the same
 * object, so those members must be initialised before the values.
 */
#include "Inputs/Text/StringCommandInputUIData.h"

#include "Common/CompanionClassFactoryImpl.h"

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::StringCommandInputUIData);

namespace Kv {

std::unique_ptr<StringCommandInputUIData> StringCommandInputUIData::make(CommandInputBase* input)
{
    auto data = std::make_unique<StringCommandInputUIData>(input);
    data->createCompanion();
    return data;
}

// The values receive references to the notification members, which works because the header
// declares the notifications first; members are initialised in declaration order, whatever this
// list says.
StringCommandInputUIData::StringCommandInputUIData(CommandInputBase* input)
    : CommandInputUIData(input)
    , m_textFormat(eDefaultTextFormat, textFormatNotification, this)
    , m_textColor(noColor, textColorNotification, this)
    , m_fontSize(-1, fontSizeNotification, this)
    , m_maxLength(-1, maxLengthNotification, this)
    , m_selectOnFocus(false, selectOnFocusNotification, this)
    , m_forceToChange(false, forceToChangeNotification, this)
{
    queueCompanionCreation<StringCommandInputUIData>();
}

// The values are rebuilt from the source's current contents and not copied whole, so that each is
// bound to this object and not to the source. Unlike the constructor above, this body queues no
// companion creation.
StringCommandInputUIData::StringCommandInputUIData(const StringCommandInputUIData& other)
    : CommandInputUIData(other)
    , comboBoxLikeMenuNotification(other.comboBoxLikeMenuNotification)
    , textFormatNotification(other.textFormatNotification)
    , textColorNotification(other.textColorNotification)
    , textColorQueryNotification(other.textColorQueryNotification)
    , defaultTextColorQueryNotification(other.defaultTextColorQueryNotification)
    , fontSizeNotification(other.fontSizeNotification)
    , maxLengthNotification(other.maxLengthNotification)
    , maxLengthQueryNotification(other.maxLengthQueryNotification)
    , selectOnFocusNotification(other.selectOnFocusNotification)
    , selectOnFocusQueryNotification(other.selectOnFocusQueryNotification)
    , forceToChangeNotification(other.forceToChangeNotification)
    , m_textFormat(other.m_textFormat.get(), textFormatNotification, this)
    , m_textColor(other.m_textColor.get(), textColorNotification, this)
    , m_fontSize(other.m_fontSize.get(), fontSizeNotification, this)
    , m_maxLength(other.m_maxLength.get(), maxLengthNotification, this)
    , m_selectOnFocus(other.m_selectOnFocus.get(), selectOnFocusNotification, this)
    , m_forceToChange(other.m_forceToChange.get(), forceToChangeNotification, this)
{
}

StringCommandInputUIData::~StringCommandInputUIData()
{
    // Its companions go first, while the data is whole: one may read it as it goes.
    releaseCompanions();
}

void StringCommandInputUIData::maxLength(int length)
{
    // The comparison is with the dialog's answer, not with m_maxLength. When nobody answers, the
    // getter gives -1, so calling this with 10 twice stores 10 both times.
    if (length != maxLength())
        m_maxLength.set(length);
}

void StringCommandInputUIData::isTextSelectedOnFocus(bool value)
{
    if (value != isTextSelectedOnFocus())
        m_selectOnFocus.set(value);
}

} // namespace Kv
