/*
 * Turns objects into text of the form name::payload and back, by way of a process-wide list of
 * live factories. A factory's constructors put it on the list and its destructor takes it off,
 * each under the registry's mutex. The factory writes and reads the payload, while the code here
 * adds, finds and strips the name in front.
 */
#include "Foundation/Data/SerializableObject.h"

#include "Foundation/TextConversion.h"

#include <algorithm>
#include <mutex>

namespace Kr {

namespace {

constexpr std::wstring_view kTypeSeparator = L"::";

struct FactoryRegistry {
    std::mutex mutex;
    std::vector<SerializableObjectFactory*> factories;
};

// Built on first use, so a factory that is a global in another source can register during
// start-up, whatever the initialisation order.
FactoryRegistry& registry()
{
    static FactoryRegistry instance;
    return instance;
}

} // namespace

std::wstring SerializableObject::serialize(bool withTypeName) const
{
    auto* factory = onGetSerializableFactory();
    if (!factory)
        return {};
    std::wstring text = factory->serialize(this);
    if (!withTypeName)
        return text;
    return fromUtf8(factory->name()->name()) + std::wstring(kTypeSeparator) + text;
}

SerializableObjectFactory::SerializableObjectFactory(UniqueString* name)
    : m_name(name)
{
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.factories.push_back(this);
}

SerializableObjectFactory::SerializableObjectFactory(const SerializableObjectFactory& other)
    : Object(other)
    , m_name(other.m_name)
{
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.factories.push_back(this);
}

SerializableObjectFactory::~SerializableObjectFactory()
{
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    std::erase(r.factories, this);
}

SerializableObjectFactory* SerializableObjectFactory::findFactory(std::wstring_view text)
{
    // Without a separator, `find` answers npos and `substr` takes the whole text as the name.
    const auto separator = text.find(kTypeSeparator);
    const std::string name = toUtf8(text.substr(0, separator));
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    for (auto* factory : r.factories)
        if (factory->name() && factory->name()->name() == name)
            return factory;
    return nullptr;
}

SerializableObject* SerializableObjectFactory::deserializeObject(std::wstring_view text)
{
    const auto separator = text.find(kTypeSeparator);
    if (separator == std::wstring_view::npos)
        return nullptr;
    auto* factory = findFactory(text);
    // The first separator splits the text: "Pin::a::b" gives the name "Pin" and the payload
    // "a::b".
    return factory ? factory->deserialize(std::wstring(text.substr(separator + kTypeSeparator.size()))) : nullptr;
}

} // namespace Kr
