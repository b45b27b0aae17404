// The small companions of the selection manager: the user interface's handle on a selection
// input, the equivalence-replacement scope and the pick line of the transcript.

#include "Common/CompanionClassFactoryImpl.h"
#include "Geometry/OvGePoint3d.h"
#include "Geometry/TypesText.h"
#include "Model/Selections/Selection.h"
#include "Selections/SelectionMgrUIData.h"
#include "Selections/TranscriptSelectionTrigger.h"

namespace Kv {

KV_COMPANION_CLASS_FACTORY_INSTANCE(SelectionMgrUIData);

namespace {

int s_equivalenceReplacements = 0;

/// Where the user picked the selection: the start of the pick's ray, carried from the space of the
/// node it hit into the world, and the viewport of the view it was picked in (the empty rectangle
/// for a pick made outside any view). A selection made without a pick has no hit and gives no line.
bool pickedHit(const Kr::LogicalSelection& selection, OvGePoint3d& point, Kr::BRect& viewport)
{
    const Kr::Scene::HitInfo* hit = selection.hitInfo();
    if (!hit)
        return false;
    point = hit->localToWorldTransform() * hit->localRay().start;
    viewport = Kr::BRect{};
    if (const Kr::Scene::IViewNode* view = hit->viewNode())
        view->GetViewport()->get(viewport);
    return true;
}

} // namespace

std::unique_ptr<SelectionMgrUIData> SelectionMgrUIData::make(SelectionCommandInput* input)
{
    std::unique_ptr<SelectionMgrUIData> data(new SelectionMgrUIData(input));
    data->postCreation();
    return data;
}

SelectionMgrUIData::SelectionMgrUIData(SelectionCommandInput* input)
    : m_input(input)
    , m_selectionAdornment(false, this)
{
    queueCompanionCreation<SelectionMgrUIData>();
}

SelectionMgrUIData::~SelectionMgrUIData()
{
    // Its companions go while the data is whole: one may read it as it goes.
    releaseCompanions();
}

SelectionsEquivalenceReplacement::SelectionsEquivalenceReplacement()
{
    ++s_equivalenceReplacements;
}

SelectionsEquivalenceReplacement::~SelectionsEquivalenceReplacement()
{
    --s_equivalenceReplacements;
}

bool SelectionsEquivalenceReplacement::equivalentSelectionsReplacement()
{
    return s_equivalenceReplacements > 0;
}

TranscriptSelectionTrigger::TranscriptSelectionTrigger(const Kr::StrongRef<Kr::LogicalSelection>& selection,
                                                       bool selected)
    : Kr::TranscriptTrigger(true)
    , m_selection(selection)
    , m_selected(selected)
{
    writeTranscriptEntry();
}

void TranscriptSelectionTrigger::onCreateTextCommandTranscriptEntry(std::wstring& entry)
{
    // A transcript that names selections by their paths records them elsewhere.
    if (Kr::TranscriptMgr::get().selectThroughOnk())
        return;
    OvGePoint3d point;
    Kr::BRect viewport;
    if (!m_selection || !pickedHit(*m_selection, point, viewport))
        return;
    entry = L"Commands.Pick " + Kr::Types::Point3dToString(point) + L" " + Kr::Types::BRectToString(viewport);
}

} // namespace Kv
