#pragma once

#include "Common/Export.h"
#include "Common/Info/Info.h"

namespace Kv {

/// One entry of a list or menu that an input offers: a descriptor with display flags. The flags
/// are stored for the companions that show the item; setting one notifies no one.
class KV_API MenuItem : public Info {
    KR_INTERFACE(Kv::MenuItem, Info)

public:
    /// Takes the key, name, icon, tooltip and hotkey of `info` and nothing else; the item's
    /// needs-deletion mark is `needsDeletion`.
    MenuItem(const Info& info, bool needsDeletion);
    MenuItem(const MenuItem& other) = default;
    MenuItem& operator=(const MenuItem& other) = default;
    ~MenuItem() override;

    bool enabled() const { return m_enabled; }
    void enabled(bool value) { m_enabled = value; }
    bool visible() const { return m_visible; }
    void visible(bool value) { m_visible = value; }
    bool selected() const { return m_selected; }
    void selected(bool value) { m_selected = value; }
    bool separator() const { return m_separator; }
    void separator(bool value) { m_separator = value; }
    bool verbose() const { return m_verbose; }
    void verbose(bool value) { m_verbose = value; }

protected:
    /// An item with an empty key and name and no icon.
    MenuItem();

private:
    bool m_enabled = true;
    bool m_visible = true;
    bool m_selected = false;
    bool m_separator = false;
    bool m_verbose = false;
};

} // namespace Kv
