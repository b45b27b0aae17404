#pragma once

#include <array>

namespace KvArt {

/// The words the pictures show that no navigation string carries, per language in the order of
/// the language index.
struct PictureWords {
    std::array<const char16_t*, 4> compass; // north, south, west, east
    std::array<const char16_t*, 6> faces;   // top, bottom, left, right, front, back
    const char16_t* familiarWith3d;
    const char16_t* newTo3d;
};

extern const std::array<PictureWords, 15> pictureWords;

} // namespace KvArt
