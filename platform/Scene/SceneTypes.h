#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace Kr::Scene {

/// Single-precision coordinates, as meshes store them.
using Float2 = std::array<float, 2>;
using Float3 = std::array<float, 3>;
using Float2Vec = std::vector<Float2>;
using Float3Vec = std::vector<Float3>;

/// A point or vector in double precision.
using Double3 = std::array<double, 3>;

/// A 4x4 transform acting on column vectors, stored column by column; identity by default.
struct Matrix4d {
    std::array<double, 16> values{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    double operator()(int row, int column) const { return values[column * 4 + row]; }
    friend bool operator==(const Matrix4d&, const Matrix4d&) = default;
};

/// Red, green, blue and alpha, each from 0 to 1.
struct ColorRGBA {
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float alpha = 1.0f;

    friend bool operator==(const ColorRGBA&, const ColorRGBA&) = default;
};

/// What a window must do to show the scene again after a change.
enum EInvalidateType : std::int32_t {
    kInvalidateNone = 0,
    /// Redraw what is there.
    kInvalidateRedraw = 1,
    /// Rebuild the display of the whole scene, then redraw.
    kInvalidateRegenerate = 19,
};

/// The kinds of attribute a node may carry; a node holds at most one of each.
enum class EAttributeType : std::int32_t {
    Selectability = 1,
    Visibility = 2,
    Opacity = 3,
    ColorEffect = 4,
    OccludedEffect = 5,
    DepthPriority = 6,
    PixelScale = 7,
    BillBoard = 8,
    LineStyle = 9,
    MaterialEffect = 10,
    WireframeMaterialEffect = 11,
    TextStyle = 12,
    DoubleSided = 13,
    ClientType = 14,
    Qualifier = 15,
};

/// The three trailing arguments of an attribute call that decide how it competes with the same
/// attribute set further up the tree.
struct AttributeOverride {
    bool enabled = false;
    int priority = 0;
    bool inherited = false;

    friend bool operator==(const AttributeOverride&, const AttributeOverride&) = default;
};

} // namespace Kr::Scene
