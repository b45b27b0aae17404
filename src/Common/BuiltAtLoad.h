#pragma once

// A member of the start-up list that builds, at its place in the load order, objects that their
// owners otherwise make on first use: texts looked up once, tables and helpers that live until
// the library unloads. What it builds is destroyed after the list, in reverse order of building.

namespace Kv {

struct BuiltAtLoad {
    template <class Build>
    explicit BuiltAtLoad(Build build)
    {
        build();
    }
};

} // namespace Kv
