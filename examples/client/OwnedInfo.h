#pragma once

#include "Common/Info/Info.h"

#include <string>

namespace MyCommands {

/// The descriptor of a definition or an input, which deletes it when it lets it go.
inline Kv::Info* ownedInfo(const std::wstring& key, const std::wstring& name)
{
    auto* info = new Kv::Info(key, name, static_cast<Kr::ImageSetResource*>(nullptr));
    info->markAsNeedingDeletion(true);
    return info;
}

} // namespace MyCommands
