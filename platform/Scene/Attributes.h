/*
 * Holds the values that say how a scene node looks, how it is shown and how it can be picked.
 * Small value types for materials, lines and text are wrapped in attribute records, and each
 * record ties its payload to one `EAttributeType` through a compile-time constant. The records are
 * plain aggregates, so code fills them by position and the order of their members is part of their
 * contract. Member initialisers give each record a usable state before anything is set.
 */
#pragma once

#include "Foundation/RefCounted.h"
#include "Scene/SceneTypes.h"

#include <cstdint>
#include <string>

namespace Kr {

/// A material of the appearance library, named by its asset instance.
class KR_PLATFORM_API VisualMaterial {
public:
    VisualMaterial() = default;
    // Explicit, so that a bare string never turns into a material unnoticed; the text is taken by
    // value and moved in.
    explicit VisualMaterial(std::wstring assetInstance)
        : m_assetInstance(std::move(assetInstance))
    {
    }

    const std::wstring& assetInstance() const { return m_assetInstance; }
    // Equality is an exact comparison of the names, so two spellings that differ only in case are
    // different materials.
    friend bool operator==(const VisualMaterial&, const VisualMaterial&) = default;

private:
    std::wstring m_assetInstance;
};

} // namespace Kr

namespace Kr::Scene {

/// Decides, per pick, whether a hit on a node counts.
class KR_PLATFORM_API ISelectionQualifier : public RefCounted {
    KR_INTERFACE(Kr::Scene::ISelectionQualifier, RefCounted)
};

/// Counts a hit only where the node's image is opaque.
class KR_PLATFORM_API IAlphaImageSelectionQualifier : public ISelectionQualifier {
    KR_INTERFACE(Kr::Scene::IAlphaImageSelectionQualifier, ISelectionQualifier)

public:
    // The constructor is private, so outside code gets an instance through this call and holds it
    // by counted reference from the start.
    static StrongRef<IAlphaImageSelectionQualifier> make(std::wstring imagePath);
    const std::wstring& imagePath() const { return m_imagePath; }

private:
    explicit IAlphaImageSelectionQualifier(std::wstring imagePath);

    std::wstring m_imagePath;
};

/// How lines are drawn. Built up step by step; a later setter keeps what earlier ones set.
class KR_PLATFORM_API LineStyle {
public:
    enum Pattern : int {
        kLineStyle_CONTINUOUS = 0,
        kLineStyle_DASHED = 1,
        kLineStyle_DASHEDX2 = 2,
        kLineStyle_CENTER = 3
    };

    Pattern pattern() const { return m_pattern; }
    void SetPattern(Pattern value) { m_pattern = value; }
    float weight() const { return m_weight; }
    // Stored as given, without clamping; the same holds for the scale and the space.
    void SetWeight(float value) { m_weight = value; }
    float xScale() const { return m_xScale; }
    void SetXScale(float value) { m_xScale = value; }
    float space() const { return m_space; }
    void SetSpace(float value) { m_space = value; }
    /// Legacy weights are device pixels; on by default.
    bool useLegacyWeight() const { return m_useLegacyWeight; }
    void SetUseLegacyWeight(bool value) { m_useLegacyWeight = value; }

    // Floats are compared exactly and the legacy flag counts too: equal weights with different
    // flags make different styles.
    friend bool operator==(const LineStyle&, const LineStyle&) = default;

private:
    // Together these defaults describe a continuous line one device pixel wide, because the weight
    // of 1 is read as a legacy weight.
    Pattern m_pattern = kLineStyle_CONTINUOUS;
    float m_weight = 1.0f;
    float m_xScale = 1.0f;
    float m_space = 0.0f;
    bool m_useLegacyWeight = true;
};

/// How a text node's text is set.
struct TextStyle {
    std::wstring fontName;
    double height = 1.0;
    bool bold = false;
    int characterSet = 0;
    bool underline = false;
    bool italic = false;
    double widthFactor = 1.0;
    ColorRGBA color;

    friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

/// A plain material of colours.
struct BasicColorMaterial {
    // Has to be spelled out, since the constructor below suppresses the implicit one and
    // `MaterialEffectAttribute` default-constructs this type.
    BasicColorMaterial() = default;
    // The four colours share one type, so swapping two of them still compiles; keep to the order
    // diffuse, ambient, specular, emissive.
    BasicColorMaterial(Float3 diffuse, Float3 ambient, Float3 specular, Float3 emissive, float opacity, float shininess)
        : Diffuse(diffuse)
        , Ambient(ambient)
        , Specular(specular)
        , Emissive(emissive)
        , Opacity(opacity)
        , Shininess(shininess)
    {
    }

    Float3 Diffuse{0.5f, 0.5f, 0.5f};
    Float3 Ambient{};
    Float3 Specular{};
    Float3 Emissive{};
    float Opacity = 1.0f;
    float Shininess = 0.0f;

    friend bool operator==(const BasicColorMaterial&, const BasicColorMaterial&) = default;
};

// The attribute records a node keeps, one per kind, as the node-change calls set them.

struct SelectabilityAttribute {
    // Being static, this takes no part in brace initialisation: `{false, 2}` sets `selectable` to
    // false and `value` to 2.
    static constexpr EAttributeType type = EAttributeType::Selectability;
    bool selectable = true;
    int value = 0;
    // Null unless one is given; copies of the record refer to the same qualifier.
    StrongRef<ISelectionQualifier> qualifier;
    // `override` is a keyword only after a member function's declarator, so it is a valid member
    // name here.
    AttributeOverride override;
};

// Carries no override, unlike the opacity record below; its two flags are adjacent bools, so their
// order matters.
struct VisibilityAttribute {
    static constexpr EAttributeType type = EAttributeType::Visibility;
    bool visible = true;
    bool includeChildren = true;
    int levelMask = 0;
};

struct OpacityAttribute {
    static constexpr EAttributeType type = EAttributeType::Opacity;
    float opacity = 1.0f;
    bool blend = false;
    AttributeOverride override;
};

struct ColorEffectAttribute {
    static constexpr EAttributeType type = EAttributeType::ColorEffect;
    ColorRGBA color;
    AttributeOverride override;
};

struct OccludedEffectAttribute {
    static constexpr EAttributeType type = EAttributeType::OccludedEffect;
    std::wstring imagePath;
    ColorRGBA color;
    // Visible comes before occluded; both are floats, so an exchange would go unnoticed by the
    // compiler.
    float visibleOpacity = 1.0f;
    float occludedOpacity = 1.0f;
    AttributeOverride override;
};

struct DepthPriorityAttribute {
    static constexpr EAttributeType type = EAttributeType::DepthPriority;
    int priority = 0;
    AttributeOverride override;
};

struct PixelScaleAttribute {
    static constexpr EAttributeType type = EAttributeType::PixelScale;
    double scale = 1.0;
    double secondFactor = 1.0;
    Double3 anchor{};
    // Stands before the override here, although `NodeChange::pixelScale` takes it between the
    // override's priority and its inherited flag.
    bool minimumScale = false;
    AttributeOverride override;
};

struct BillBoardAttribute {
    static constexpr EAttributeType type = EAttributeType::BillBoard;
    Double3 anchor{};
    int style = 0;
    Double3 up{0, 1, 0};
    AttributeOverride override;
};

struct LineStyleAttribute {
    static constexpr EAttributeType type = EAttributeType::LineStyle;
    LineStyle style;
    AttributeOverride override;
};

struct MaterialEffectAttribute {
    static constexpr EAttributeType type = EAttributeType::MaterialEffect;
    /// Set for a colour material, empty for a visual one.
    bool isColorMaterial = true;
    // Both materials are stored side by side, and the one that `isColorMaterial` does not select
    // stays at its default.
    BasicColorMaterial colorMaterial;
    VisualMaterial visualMaterial;
    /// Where the colour comes from: 0 the material.
    int colorSource = 0;
    AttributeOverride override;
};

struct WireframeMaterialEffectAttribute {
    static constexpr EAttributeType type = EAttributeType::WireframeMaterialEffect;
    BasicColorMaterial material;
    AttributeOverride override;
};

struct TextStyleAttribute {
    static constexpr EAttributeType type = EAttributeType::TextStyle;
    TextStyle style;
};

struct DoubleSidedAttribute {
    static constexpr EAttributeType type = EAttributeType::DoubleSided;
    int mode = 0;
};

struct ClientTypeAttribute {
    static constexpr EAttributeType type = EAttributeType::ClientType;
    std::uint32_t clientType = 0;
};

struct QualifierAttribute {
    static constexpr EAttributeType type = EAttributeType::Qualifier;
    std::uint64_t qualifier = 0;
};

} // namespace Kr::Scene
