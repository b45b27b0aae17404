#pragma once
// How a transcript names a cloud item: by its lineage, not by the local copy's path, so that a
// recorded line finds the item again on another machine, wherever its copy lies there.

#include "Foundation/Data/SerializableObject.h"
#include "Foundation/Export.h"
#include "Foundation/Status.h"

#include <optional>
#include <string>

namespace Kr::CloudBrowser::Transcript {

/// A cloud item as a transcript writes it. Its text form is the mark "$(CLOUD)/", the item's
/// type and its lineage id: "$(CLOUD)/2/urn:lineage:bracket". The address form that the cloud
/// hands out is "cloud:2/urn:lineage:bracket", which path normalisation leaves as it is.
class KR_PLATFORM_API Object : public SerializableObject {
    KR_INTERFACE(Kr::CloudBrowser::Transcript::Object, SerializableObject)

public:
    /// Item types; a design's lineage is a document.
    enum Type : int { eFolder = 1, eDocument = 2 };

    Object(std::string lineageId, int type);

    const std::string& lineageId() const { return m_lineageId; }
    int type() const { return m_type; }

    /// Whether the text is written in the transcript form of a cloud item, that is behind its
    /// mark; `toObject` tells whether the type and lineage that follow can be read.
    static bool isPath(const std::wstring& text);
    /// Whether the text is the address form of a cloud item.
    static bool isUri(const std::wstring& text);
    /// The item at the address; nothing for a text that is no address or names no lineage.
    static std::optional<Object> fromUri(const std::wstring& uri);
    /// Reads the transcript form into `out` and `type`: the lineage id, or with `asUri` the
    /// item's address. An error, leaving both alone, for a text that is no such form.
    static Status toObject(const std::string& path, std::string& out, int& type, bool asUri);

protected:
    SerializableObjectFactory* onGetSerializableFactory() const override;

private:
    std::string m_lineageId;
    int m_type;
};

} // namespace Kr::CloudBrowser::Transcript
