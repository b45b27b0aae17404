#pragma once
// The wrappers of bodies and sketches: named items that also show their kind, visibility,
// selectability, flat-pattern role or constraint state.

#include "datamodel/EntityDM.h"

namespace Kr {
namespace BREP {
class Body;
}
namespace Geometry {
class Sketch;
}
} // namespace Kr

namespace Kv {

/// A body. Its `isVisible` is its own and hides the base's, which is kept beside it, so a change
/// of visibility is signalled by both. The flat-pattern flags are read once, at `init`.
class KV_API BodyDM : public EntityDM {
    KV_RENAMABLE_DM

public:
    /// The kinds of body, with the data model's values; a sheet-metal body is a solid too.
    enum class Types : int { Unknown = 1, Solid = 2, Surface = 4, Preview = 8, SheetMetal = 18, Wire = 32 };
    Q_ENUM(Types)

private:
    Q_PROPERTY(Types type READ type NOTIFY typeChanged)
    Q_PROPERTY(bool isFlatPatternCenters READ isFlatPatternCenters CONSTANT)
    Q_PROPERTY(bool isFlatPatternExtentLines READ isFlatPatternExtentLines CONSTANT)
    KV_RENAME_PROPERTIES
    Q_PROPERTY(bool isSelectable READ isSelectable NOTIFY isSelectableChanged)
    Q_PROPERTY(bool isVisible READ isVisible NOTIFY isVisibleChanged)
    KV_ENTITY_DM_BASICS(BodyDM, Kr::BREP::Body, body)

public:
    Types type() const { return m_type; }
    bool isFlatPatternCenters() const { return m_isFlatPatternCenters; }
    bool isFlatPatternExtentLines() const { return m_isFlatPatternExtentLines; }
    bool isSelectable() const { return m_isSelectable; }
    bool isVisible() const { return m_isVisible; }
    void notify() override;

Q_SIGNALS:
    void isSelectableChanged(bool value);
    void isVisibleChanged(bool value);
    void typeChanged(Types type);

protected:
    void init() override;

private:
    bool m_isSelectable = false;
    bool m_isVisible = false;
    bool m_isFlatPatternCenters = false;
    bool m_isFlatPatternExtentLines = false;
    Types m_type = Types::Unknown;
};

/// A sketch; its members' wrappers are its children. Its `isVisible` hides the base's as for
/// bodies.
class KV_API SketchDM : public EntityDM {
    KV_RENAMABLE_DM
    Q_PROPERTY(bool isFullyConstrained READ isFullyConstrained NOTIFY isFullyConstrainedChanged)
    KV_RENAME_PROPERTIES
    Q_PROPERTY(bool isVisible READ isVisible NOTIFY isVisibleChanged)
    KV_ENTITY_DM_BASICS(SketchDM, Kr::Geometry::Sketch, sketch)

public:
    bool isFullyConstrained() const { return m_isFullyConstrained; }
    bool isVisible() const { return m_isVisible; }
    void notify() override;

Q_SIGNALS:
    void isVisibleChanged(bool value);
    void isFullyConstrainedChanged(bool value);

protected:
    void init() override;

private:
    bool m_isVisible = false;
    bool m_isFullyConstrained = false;
};

} // namespace Kv
