#pragma once

#include "Common/Navigation/NavigationTables.h"

#include <array>
#include <cstddef>

namespace Kv {

/// One picture or drawing of the navigation widgets and the name it is looked up by.
struct NamedEmbeddedFile {
    const char* name;
    EmbeddedFile file;
};

constexpr std::size_t navigationNeutralFileCount = 218;
constexpr std::size_t navigationLanguageFileCount = 20;

// Written by the build's picture generator, which also compiles the files into the library.
/// The drawings and pictures that do not depend on the language.
extern const std::array<NamedEmbeddedFile, navigationNeutralFileCount> navigationNeutralArtwork;
/// Language i's pictures with words, and the two region maps, in the order of the image tables.
extern const std::array<std::array<NamedEmbeddedFile, navigationLanguageFileCount>, navigationLanguageCount>
    navigationLanguageArtwork;

} // namespace Kv
