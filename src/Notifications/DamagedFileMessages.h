#pragma once

#include "Common/Export.h"

#include "Foundation/Files/FileEvents.h"

namespace Kv {

/// Tells the user, with one warning message each, about every file that could not be read and
/// was kept aside before a new one took its place. Listens for as long as it lives.
class KV_API DamagedFileMessages final : public Kr::FileEventSite {
public:
    /// The key of the messages it posts.
    static constexpr const wchar_t* messageKey = L"DamagedFileKept";

    DamagedFileMessages();
    ~DamagedFileMessages() override;
    DamagedFileMessages(const DamagedFileMessages&) = delete;
    DamagedFileMessages& operator=(const DamagedFileMessages&) = delete;

    void onDamagedFileKept(Kr::DamagedFileEvent* event) override;
};

} // namespace Kv
