/*
 * Turns a kind and a relative name into an object for a file under one of two roots, and keeps
 * that object for later calls. The public lookups differ in the kind they pass to find, which
 * holds the mutex while it searches the map and, on a miss, runs load. load asks the disk and
 * builds the resource type that belongs to the kind. The set, image and cursor lookups cast the
 * result down without a check, so the kinds they pass and the types load makes must stay in step.
 */
#include "Foundation/Resources/ResourceMgr.h"

#include "Foundation/Files/FileUtil.h"
#include "Foundation/Resources/Resource.h"

#include <boost/filesystem/operations.hpp>

#include <array>
#include <fstream>

namespace Kr {

namespace fs = boost::filesystem;

namespace {

// The order is the priority: with both a.png and a.svg on disk, the name "a" gives a.png.
constexpr std::array imageExtensions{L".png", L".svg", L".gif", L".jpg", L".cur"};

bool isFile(const fs::path& path)
{
    // The overload with an error code does not throw, so a path that cannot be examined simply
    // counts as no file.
    boost::system::error_code error;
    return fs::is_regular_file(path, error);
}

bool isPresent(const fs::path& path)
{
    boost::system::error_code error;
    return fs::exists(path, error);
}

bool isFolder(const fs::path& path)
{
    boost::system::error_code error;
    return fs::is_directory(path, error);
}

/// The pixel size a PNG file declares in its header; 0 by 0 for anything else.
void pngSize(const fs::path& path, int& width, int& height)
{
    width = height = 0;
    if (path.extension() != ".png")
        return;
    std::ifstream file(path.string(), std::ios::binary);
    std::array<unsigned char, 24> header{};
    // A file that cannot be opened or has fewer than 24 bytes fails here and keeps 0 by 0.
    if (!file.read(reinterpret_cast<char*>(header.data()), header.size()))
        return;
    static constexpr std::array<unsigned char, 16> expected{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n',
                                                            0,    0,   0,   13,  'I',  'H',  'D',  'R'};
    if (!std::equal(expected.begin(), expected.end(), header.begin()))
        return;
    // Joins four bytes, highest first: 0, 0, 1, 44 gives 1 * 256 + 44 = 300.
    auto bigEndian = [&](std::size_t at) {
        return int(header[at]) << 24 | int(header[at + 1]) << 16 | int(header[at + 2]) << 8 | int(header[at + 3]);
    };
    width = bigEndian(16);
    height = bigEndian(20);
}

std::wstring address(const fs::path& path)
{
    return toWidePath(path.generic_path());
}

} // namespace

ResourceMgr::ResourceMgr(const fs::path& installedRoot, const fs::path& developmentRoot)
    : m_installedRoot(installedRoot)
    , m_developmentRoot(developmentRoot)
{
}

// Defined here because destroying the map's unique pointers needs the complete Resource type,
// which the header only declares.
ResourceMgr::~ResourceMgr() = default;

ImageSetResource* ResourceMgr::imageSet(const std::wstring& name)
{
    return static_cast<ImageSetResource*>(find(Kind::ImageSet, name));
}

ImageResource* ResourceMgr::image(const std::wstring& name)
{
    return static_cast<ImageResource*>(find(Kind::Image, name));
}

CursorResource* ResourceMgr::cursor(const std::wstring& name)
{
    return static_cast<CursorResource*>(find(Kind::Cursor, name));
}

Resource* ResourceMgr::resource(const std::wstring& name, bool alsoDevelopment)
{
    return find(alsoDevelopment ? Kind::File : Kind::InstalledFile, name);
}

Resource* ResourceMgr::find(Kind kind, const std::wstring& name)
{
    // Held through load as well, so two threads that ask for the same new name cannot both build
    // it.
    std::lock_guard lock(m_mutex);
    // A first request adds a null slot. If load throws, the slot stays null and the next call
    // tries again.
    auto& slot = m_resources[{kind, name}];
    if (!slot)
        slot = load(kind, name);
    return slot.get();
}

std::unique_ptr<Resource> ResourceMgr::load(Kind kind, const std::wstring& name) const
{
    const fs::path relative(name);
    const bool hasExtension = relative.has_extension();
    // Answers the match under one root, or an empty path. An empty root is passed over, as joining
    // it would leave a path relative to the working directory.
    auto locate = [&](const fs::path& root) -> fs::path {
        if (root.empty())
            return {};
        const auto path = root / relative;
        switch (kind) {
        case Kind::File:
        case Kind::InstalledFile: return isPresent(path) ? path : fs::path();
        case Kind::ImageSet:
            if (isFolder(path))
                return path;
            [[fallthrough]];
        case Kind::Image:
        case Kind::Cursor:
            if (hasExtension && isFile(path))
                return path;
            // The extension is added to the whole name and replaces nothing: "icon.v2" is tried as
            // it stands, then as "icon.v2.png".
            for (const auto* extension : imageExtensions) {
                auto candidate = path;
                candidate += extension;
                if (isFile(candidate))
                    return candidate;
            }
            return {};
        }
        return {};
    };

    auto path = locate(m_installedRoot);
    if (path.empty() && kind != Kind::InstalledFile)
        path = locate(m_developmentRoot);
    // Nothing was found, but the code below still needs a path to build the object from; pngSize
    // then cannot open the file and leaves 0 by 0.
    if (path.empty())
        path = m_installedRoot / relative;

    int width = 0;
    int height = 0;
    switch (kind) {
    case Kind::ImageSet: return std::make_unique<ImageSetResource>(address(path), toWidePath(path));
    case Kind::Image:
        pngSize(path, width, height);
        return std::make_unique<ImageResource>(address(path), toWidePath(path), width, height);
    case Kind::Cursor:
        pngSize(path, width, height);
        return std::make_unique<CursorResource>(address(path), toWidePath(path), width, height, 0, 0);
    case Kind::File:
    case Kind::InstalledFile: break;
    }
    return std::make_unique<Resource>(address(path), toWidePath(path));
}

} // namespace Kr
