#pragma once

#include "Foundation/Export.h"

#include <boost/filesystem/path.hpp>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>

namespace Kr {

class CursorResource;
class ImageResource;
class ImageSetResource;
class Resource;

/// Serves the files of one resource tree by relative name ("Browser/Component", with "/" between
/// elements). A name is looked for under the installed root first and then under the development
/// root, which mirrors the installed layout in a source checkout.
///
/// Every lookup answers an object, also for a name that has no file: its path is then the one the
/// file would have under the installed root, and an image reports 0 by 0 pixels. The manager owns
/// what it answers and keeps it until it is destroyed; the same kind and name give the same object,
/// and the disk is asked about a name only on its first lookup. Lookups may come from any thread.
///
/// How a name becomes a file:
/// - an image or cursor: the name as given when it carries an extension and exists, else the name
///   with ".png", ".svg", ".gif", ".jpg" or ".cur" appended, in that order;
/// - an image set: a folder of that name (the set's sizes and states lie inside it), else a file as
///   for an image;
/// - a resource: the file or folder of exactly that name.
class KR_PLATFORM_API ResourceMgr {
public:
    virtual ~ResourceMgr();
    ResourceMgr(const ResourceMgr&) = delete;
    ResourceMgr& operator=(const ResourceMgr&) = delete;

    ImageSetResource* imageSet(const std::wstring& name);
    ImageResource* image(const std::wstring& name);
    CursorResource* cursor(const std::wstring& name);
    /// `alsoDevelopment` false looks under the installed root alone, for folders that only an
    /// installation fills.
    Resource* resource(const std::wstring& name, bool alsoDevelopment);

    const boost::filesystem::path& installedRoot() const { return m_installedRoot; }
    const boost::filesystem::path& developmentRoot() const { return m_developmentRoot; }

protected:
    ResourceMgr(const boost::filesystem::path& installedRoot, const boost::filesystem::path& developmentRoot);

private:
    enum class Kind { ImageSet, Image, Cursor, File, InstalledFile };

    Resource* find(Kind kind, const std::wstring& name);
    std::unique_ptr<Resource> load(Kind kind, const std::wstring& name) const;

    boost::filesystem::path m_installedRoot;
    boost::filesystem::path m_developmentRoot;
    std::mutex m_mutex;
    std::map<std::tuple<Kind, std::wstring>, std::unique_ptr<Resource>> m_resources;
};

} // namespace Kr
