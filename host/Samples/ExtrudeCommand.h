#pragma once
// The sample interactive command: a dialog with a pick and a length input with its distance handle,
// a preview that follows both, and one undoable step that adds the extrusion to the design.

#include <boost/uuid/uuid.hpp>

#include <memory>

namespace KvHost {

/// While it lives, the definition "ExtrudeCommand": it extrudes the one object picked into the input
/// "Profile" by the input "Distance", a length above 0 typed as a number, with units or as an
/// expression, or dragged with its handle. Every change of an input previews the extrusion;
/// committing keeps it as the step "Extrude", cancelling leaves the design as it was.
///
/// The command keeps presets of its distance, typed expressions included: while the sample
/// lives, its preset set (`presetsId`) is registered, read from and written to the options folder.
class ExtrudeSample {
public:
    ExtrudeSample();
    ~ExtrudeSample();
    ExtrudeSample(const ExtrudeSample&) = delete;
    ExtrudeSample& operator=(const ExtrudeSample&) = delete;

    /// The entity type of an extrusion.
    static const char* extrusionType() { return "Extrusion"; }
    /// The uuid of the command's preset set.
    static const boost::uuids::uuid& presetsId();

private:
    struct Items;
    std::unique_ptr<Items> m_items;
};

} // namespace KvHost
