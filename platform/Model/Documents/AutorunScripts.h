#pragma once

#include "Foundation/Export.h"

#include <functional>
#include <string>
#include <vector>

namespace Kr {

class Status;

/// The scripts the user asked to run when documents are created, opened or saved. Each script is
/// a function here; a failing one adds its error to the status and the others still run.
class KR_PLATFORM_API PythonAutorunScripts {
public:
    enum class Trigger { DocumentCreated, DocumentOpened, DocumentSaved };
    using Script = std::function<void(Trigger, Status&)>;

    static PythonAutorunScripts& get();

    /// Returns an id for `remove`.
    int add(Script script);
    void remove(int id);

    void fireDocumentCreated(Status& status) { run(Trigger::DocumentCreated, status); }
    void fireDocumentOpened(Status& status) { run(Trigger::DocumentOpened, status); }
    void fireDocumentSaved(Status& status) { run(Trigger::DocumentSaved, status); }

private:
    PythonAutorunScripts() = default;
    void run(Trigger trigger, Status& status);

    std::vector<std::pair<int, Script>> m_scripts;
    int m_nextId = 1;
};

/// Whether a document's references to missing external files must be worked out again before its
/// design is shown.
class KR_PLATFORM_API MissingXRefUtil {
public:
    static bool buComputeNeeded(const class Document* document);
    /// Marks or clears the need; a closed document forgets it.
    static void setComputeNeeded(const class Document* document, bool needed);
};

} // namespace Kr
