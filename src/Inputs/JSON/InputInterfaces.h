#pragma once

// Small interfaces of the input framework: inputs that write their value as JSON, commands that
// vet the expressions typed into their value inputs, objects that name an add-in toolbar, and the
// key-event record exchanged with the user interface.

#include "Common/Export.h"
#include "Foundation/Object.h"

#include <cstdint>
#include <string>

namespace Kr {
class Asset;
class JSONNode;
} // namespace Kr

namespace Kv {

/// An input that can write its value into a JSON object, under its Info's key.
class KV_API IInputToJSON {
    KR_INTERFACE_ROOT(Kv::IInputToJSON)

public:
    void storeValue(Kr::JSONNode& node) const { onStoreValue(node); }

protected:
    IInputToJSON() = default;
    IInputToJSON(const IInputToJSON&) = default;
    IInputToJSON& operator=(const IInputToJSON&) = default;
    virtual ~IInputToJSON() = default;

    virtual void onStoreValue(Kr::JSONNode& node) const = 0;
};

/// Offered by a command that vets the expressions typed into its value inputs. The second
/// argument is the name of the parameter the input edits, empty when it edits none.
class KV_API IExpressionValidator {
public:
    virtual ~IExpressionValidator() = default;
    virtual bool checkExpression(const std::wstring& expression, const std::wstring& editedParameterName) = 0;

    KR_INTERFACE_ROOT(Kv::IExpressionValidator)
};

/// Names the toolbar of an add-in for an asset.
class KV_API IAddInToolbarName {
    KR_INTERFACE_ROOT(Kv::IAddInToolbarName)

public:
    std::wstring toolbarName(Kr::Asset* asset) { return onToolbarName(asset); }

protected:
    IAddInToolbarName() = default;
    virtual ~IAddInToolbarName() = default;
    virtual std::wstring onToolbarName(Kr::Asset* asset) = 0;
};

namespace KeyboardDI {
/// The host's key codes; this library only carries them.
enum EKeyCode : std::int32_t {};
} // namespace KeyboardDI

/// A key event exchanged with the user interface; `accept` starts false.
class KV_API KeyEventDI {
public:
    KeyEventDI(KeyboardDI::EKeyCode keyCode, bool isRepeat, int modifierMask)
        : m_keyCode(keyCode)
        , m_isRepeat(isRepeat)
        , m_modifierMask(modifierMask)
    {
    }
    KeyEventDI(const KeyEventDI&) = default;
    KeyEventDI& operator=(const KeyEventDI&) = default;
    virtual ~KeyEventDI() = default;

    KeyboardDI::EKeyCode keyCode() const { return m_keyCode; }
    bool isRepeat() const { return m_isRepeat; }
    int modifierMask() const { return m_modifierMask; }
    bool accept() const { return m_accept; }
    void accept(bool value) { m_accept = value; }

private:
    KeyboardDI::EKeyCode m_keyCode;
    bool m_isRepeat;
    std::int32_t m_modifierMask;
    bool m_accept = false;
};

} // namespace Kv
