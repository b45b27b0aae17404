#pragma once

#include "Foundation/Object.h"

#include <string>
#include <string_view>
#include <vector>

namespace Kr {

class SerializableObjectFactory;

/// An object that transcripts can name by a text and find again: its factory writes the text and
/// resolves it back.
class KR_PLATFORM_API SerializableObject : public Object {
    KR_INTERFACE(Kr::SerializableObject, Object)

public:
    /// The factory's text for the object, after the factory's name and "::" when `withTypeName`;
    /// empty without a factory.
    std::wstring serialize(bool withTypeName = true) const;

protected:
    virtual SerializableObjectFactory* onGetSerializableFactory() const = 0;
};

/// Writes and reads back the text form of one kind of serialisable object. Registers under its
/// name while it lives.
class KR_PLATFORM_API SerializableObjectFactory : public Object {
    KR_INTERFACE(Kr::SerializableObjectFactory, Object)

public:
    explicit SerializableObjectFactory(UniqueString* name);
    SerializableObjectFactory(const SerializableObjectFactory& other);
    SerializableObjectFactory& operator=(const SerializableObjectFactory&) = delete;
    ~SerializableObjectFactory() override;

    UniqueString* name() const { return m_name; }
    std::wstring serialize(const SerializableObject* object) { return onSerialize(object); }
    SerializableObject* deserialize(const std::wstring& text) { return onDeserialize(text); }

    /// The factory named by the text's type name (the part before "::", or the whole text).
    static SerializableObjectFactory* findFactory(std::wstring_view text);
    /// The object that a text written with its type name names, or null.
    static SerializableObject* deserializeObject(std::wstring_view text);

protected:
    virtual std::wstring onSerialize(const SerializableObject* object) = 0;
    virtual void onPreDelete() {}
    virtual SerializableObject* onDeserialize(const std::wstring& text) = 0;

private:
    UniqueString* m_name;
};

} // namespace Kr
