/*
 * Runs the registered scripts when a document trigger fires, and separately remembers by address
 * which documents need their missing references worked out again.
 */
#include "Model/Documents/AutorunScripts.h"

#include "Foundation/Status.h"
#include "Model/Documents/Document.h"

#include <algorithm>
#include <set>

namespace Kr {

PythonAutorunScripts& PythonAutorunScripts::get()
{
    static PythonAutorunScripts instance;
    return instance;
}

int PythonAutorunScripts::add(Script script)
{
    // Ids count up from 1 and aren't reused, so an old id can't remove a later script.
    m_scripts.emplace_back(m_nextId, std::move(script));
    return m_nextId++;
}

void PythonAutorunScripts::remove(int id)
{
    std::erase_if(m_scripts, [id](const auto& entry) { return entry.first == id; });
}

void PythonAutorunScripts::run(Trigger trigger, Status& status)
{
    // A script may add or remove scripts; the ones registered when the trigger came all run.
    const auto scripts = m_scripts;
    // An empty function is skipped, as calling it would throw.
    for (const auto& [id, script] : scripts)
        if (script)
            script(trigger, status);
}

namespace {

std::set<const Document*>& computeNeeded()
{
    static std::set<const Document*> documents;
    return documents;
}

} // namespace

bool MissingXRefUtil::buComputeNeeded(const Document* document)
{
    // The pointer is only compared, so a closed document answers false; closing also clears its
    // entry, since a new document may get the same address.
    return document && DocumentMgr::get().isValid(document) && computeNeeded().count(document) > 0;
}

void MissingXRefUtil::setComputeNeeded(const Document* document, bool needed)
{
    if (needed)
        computeNeeded().insert(document);
    else
        computeNeeded().erase(document);
}

} // namespace Kr
