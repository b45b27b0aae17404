#include "Analytics/DocumentFields.h"

#include "Model/Documents/Document.h"

#include <boost/uuid/uuid_io.hpp>

namespace Kr::Analytics {

StandardDocumentFields ExtractFromDocument(const Document* document)
{
    StandardDocumentFields fields;
    if (!document)
        return fields;
    fields.docId = boost::uuids::to_wstring(document->identifier());
    fields.lineageUrl = document->lineageUrl();
    fields.url = document->url();
    fields.parentFolderUrn = document->parentFolderUrn();
    fields.projectId = document->projectId();
    return fields;
}

} // namespace Kr::Analytics
