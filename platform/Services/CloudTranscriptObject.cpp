#include "Services/CloudTranscriptObject.h"

#include "Foundation/TextConversion.h"

#include <charconv>
#include <string_view>

namespace Kr::CloudBrowser::Transcript {

namespace {

constexpr std::string_view pathMark = "$(CLOUD)/";
constexpr std::string_view uriScheme = "cloud:";

/// Splits "TYPE/LINEAGE" behind a known prefix; false unless both parts are there.
bool splitTypeAndLineage(std::string_view text, std::string_view prefix, int& type, std::string& lineage)
{
    if (!text.starts_with(prefix))
        return false;
    text.remove_prefix(prefix.size());
    const auto slash = text.find('/');
    if (slash == std::string_view::npos || slash == 0 || slash + 1 == text.size())
        return false;
    int parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + slash, parsed);
    if (error != std::errc() || end != text.data() + slash || parsed <= 0)
        return false;
    type = parsed;
    lineage = std::string(text.substr(slash + 1));
    return true;
}

std::string joined(std::string_view prefix, int type, const std::string& lineage)
{
    return std::string(prefix) + std::to_string(type) + "/" + lineage;
}

class ObjectFactory : public SerializableObjectFactory {
public:
    ObjectFactory()
        : SerializableObjectFactory(UniqueString::find("CloudTranscriptObject"))
    {
    }

protected:
    std::wstring onSerialize(const SerializableObject* object) override
    {
        const auto* item = ::Kr::queryInterface<Transcript::Object>(object);
        return item ? fromUtf8(joined(pathMark, item->type(), item->lineageId())) : std::wstring();
    }

    /// A transcript form names an item that lives in the cloud, not in this process: there is no
    /// object to hand back, so the reader goes through `Object::toObject`.
    SerializableObject* onDeserialize(const std::wstring&) override { return nullptr; }
};

ObjectFactory& factory()
{
    static ObjectFactory instance;
    return instance;
}

} // namespace

Object::Object(std::string lineageId, int type)
    : m_lineageId(std::move(lineageId))
    , m_type(type)
{
}

bool Object::isPath(const std::wstring& text)
{
    // The mark alone decides: a damaged item behind it is still meant for the cloud, and reading
    // it must fail rather than pass it on as a file of the current folder.
    return toUtf8(text).starts_with(pathMark);
}

bool Object::isUri(const std::wstring& text)
{
    return fromUri(text).has_value();
}

std::optional<Object> Object::fromUri(const std::wstring& uri)
{
    int type = 0;
    std::string lineage;
    if (!splitTypeAndLineage(toUtf8(uri), uriScheme, type, lineage))
        return std::nullopt;
    return Object(std::move(lineage), type);
}

Status Object::toObject(const std::string& path, std::string& out, int& type, bool asUri)
{
    Status status;
    int readType = 0;
    std::string lineage;
    if (!splitTypeAndLineage(path, pathMark, readType, lineage)) {
        status.addError(L"Not a cloud item of a transcript: " + fromUtf8(path));
        return status;
    }
    type = readType;
    out = asUri ? joined(uriScheme, readType, lineage) : lineage;
    return status;
}

SerializableObjectFactory* Object::onGetSerializableFactory() const
{
    return &factory();
}

} // namespace Kr::CloudBrowser::Transcript
