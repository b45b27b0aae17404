#pragma once

#include "Geometry/OvGePoint3d.h"

#include <string>

namespace Kr::Geometry {

/// How a text is set: the font, the character height in model units and the rotation about Z.
struct FontStyle {
    std::wstring fontName;
    double height = 1.0;
    /// Radians about the Z axis.
    double rotationAngle = 0.0;
    bool bold = false;
    int characterSet = 0;
    bool italic = false;

    friend bool operator==(const FontStyle&, const FontStyle&) = default;
};

/// A text placed in the model.
class TextInfo {
public:
    TextInfo() = default;
    TextInfo(std::wstring text, const OvGePoint3d& position, FontStyle style)
        : m_text(std::move(text))
        , m_position(position)
        , m_style(std::move(style))
    {
    }

    const std::wstring& text() const { return m_text; }
    const OvGePoint3d& position() const { return m_position; }
    const FontStyle& fontStyle() const { return m_style; }

private:
    std::wstring m_text;
    OvGePoint3d m_position;
    FontStyle m_style;
};

} // namespace Kr::Geometry
