#include "Scene/HitInfo.h"

namespace Kr::Scene {

IViewNode::~IViewNode() = default;

} // namespace Kr::Scene
