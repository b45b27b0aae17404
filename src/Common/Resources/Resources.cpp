/*
 * Locates the base user interface's files, registers its Qt resource bundles and answers requests
 * for images, styles and folders by name. The constructor publishes the single instance, settles
 * the language and registers the bundles; the destructor undoes the publication and the
 * registration. Most named accessors are generated from a catalog by the macros below, and the
 * rest build their names by hand. The accessors that ask for a resource go through the instance
 * and need it to exist, while the root and bundle paths can be read without it.
 */
#include "Common/Resources/Resources.h"

#include "Common/Resources/LanguageSelection.h"

#include "Foundation/Files/FileUtil.h"
#include "Foundation/Files/PathInfo.h"
#include "Foundation/Resources/Resource.h"
#include "Foundation/TextConversion.h"

#include <QResource>

#include <algorithm>
#include <array>

namespace Kv {

namespace fs = boost::filesystem;

namespace {

fs::path userInterfaceFolder()
{
    return Kr::PathInfo::coreAddInDirectory(true) / "Quorvel" / "UI" / "Base";
}

// Qt finds a bundle to unregister by the file name it was registered under, so both calls must
// pass the same text. The accessors below keep each result in a static for that reason as much as
// for speed.
QString bundlePath(const fs::path& relative)
{
    return QString::fromStdWString(
        Kr::toWidePath((userInterfaceFolder() / "Adaptations" / "QT" / relative).generic_path()));
}

// Lets the folder accessors return an empty string instead of reading through a null resource.
std::wstring addressOf(const Kr::Resource* resource)
{
    return resource ? resource->uri() : std::wstring();
}

// Holds functions rather than paths, so the table needs no code to run at load and each path is
// built on its first call. The constructor and destructor walk the same table, so a bundle added
// here is both registered and unregistered.
const QString& (*const bundles[])() = {&Resources::themeStyleSheetBundle, &Resources::markingMenusBundle,
                                       &Resources::toolbarFrameworkBundle, &Resources::notificationCenterBundle};

} // namespace

// A constant initial value is in place before any constructor runs at load, so it cannot overwrite
// the pointer the constructor stores.
Resources* Resources::s_resources = nullptr;

Resources* Resources::get()
{
    return s_resources;
}

const fs::path& Resources::resourceRoot()
{
    // A static inside the function is built on first use, so the root is ready even when it is
    // asked for while the library is still loading.
    static const fs::path root = userInterfaceFolder() / "Resources";
    return root;
}

const fs::path& Resources::developmentRoot()
{
    // `KV_SOURCE_ROOT` is fixed when the library is built, so this names a folder of the building
    // machine. Nothing here checks that it exists.
    static const fs::path root = fs::path(KV_SOURCE_ROOT) / "UI" / "Base" / "Resources";
    return root;
}

const QString& Resources::themeStyleSheetBundle()
{
    static const QString path = bundlePath("StyleSheet/Internal/resource/qrc_PelluxQssResources.rcc");
    return path;
}

const QString& Resources::markingMenusBundle()
{
    static const QString path = bundlePath("MarkingMenus/res/qrc_MarkingMenus.rcc");
    return path;
}

const QString& Resources::toolbarFrameworkBundle()
{
    static const QString path = bundlePath("ToolbarFramework/res/qrc_ToolbarFramework.rcc");
    return path;
}

const QString& Resources::notificationCenterBundle()
{
    static const QString path = bundlePath("NotificationCenter/res/qrc_NotificationCenterDialog.rcc");
    return path;
}

// The development root is built before the installed root, and both before the base class that
// resolves every name against them.
Resources::Resources()
    : Kr::ResourceMgr((developmentRoot(), resourceRoot()), developmentRoot())
{
    // Published first, so `get` already answers while the language is selected and the bundles are
    // registered.
    s_resources = this;
    selectStartupLanguage();
    // A bundle that is missing leaves Qt without its content; nothing else depends on it.
    for (auto* bundle : bundles)
        QResource::registerResource(bundle(), QString());
}

Resources::~Resources()
{
    for (auto* bundle : bundles)
        QResource::unregisterResource(bundle(), QString());
    // Cleared last, so `get` still answers while the bundles are being unregistered; afterwards it
    // gives null.
    s_resources = nullptr;
}

// The header expands the same catalog with macros of these names that only declare; here they
// supply the bodies. One catalog row therefore yields both, and a changed parameter list must be
// changed in both places.
#define KV_IMAGE_SET(name, path)                                                                                       \
    Kr::ImageSetResource* Resources::name()                                                                            \
    {                                                                                                                  \
        return get()->imageSet(path);                                                                                  \
    }
#define KV_IMAGE(name, path)                                                                                           \
    Kr::ImageResource* Resources::name()                                                                               \
    {                                                                                                                  \
        return get()->image(path);                                                                                     \
    }
#define KV_RESOURCE(name, path)                                                                                        \
    Kr::Resource* Resources::name()                                                                                    \
    {                                                                                                                  \
        return get()->resource(path, true);                                                                            \
    }
// Unlike the other three, this returns the resource's address as text, and the catalog row chooses
// the flag that `KV_RESOURCE` fixes to true.
#define KV_FOLDER(name, path, flag)                                                                                    \
    std::wstring Resources::name()                                                                                     \
    {                                                                                                                  \
        return addressOf(get()->resource(path, flag));                                                                 \
    }
#include "Common/Resources/ResourceCatalog.inc"
#undef KV_IMAGE_SET
#undef KV_IMAGE
#undef KV_RESOURCE
#undef KV_FOLDER

std::wstring Resources::ApplicationFonts()
{
    // Built from the root path alone, so it works without an instance.
    return Kr::toWidePath(resourceRoot() / "ApplicationFonts");
}

Kr::ImageSetResource* Resources::PaletteTitleBarIcon(const std::wstring& name)
{
    return get()->imageSet(L"Palette/" + name);
}

Kr::ImageResource* Resources::notificatioViewImage(const std::wstring& name)
{
    return get()->image(L"NotificationView/" + name);
}

Kr::ImageResource* Resources::UnKnownIcon(int width, int height)
{
    // Both sides must match exactly, and sizes are not rounded to the nearest icon: 24 by 24 and
    // 16 by 32 both get the 46x45 image.
    if (width == 16 && height == 16)
        return get()->image(L"Icons/Unknown/16x16");
    if (width == 32 && height == 32)
        return get()->image(L"Icons/Unknown/32x32");
    return get()->image(L"Icons/Unknown/46x45");
}

Kr::ImageResource* Resources::splashScreenProgressBar(std::uint64_t step)
{
    constexpr std::uint64_t lastStep = 5;
    // The step is capped before 1 is added, so even the largest value cannot wrap round to 0. Step
    // 0 gives "progress-bar-1.png", and steps 5 and 9 both give "progress-bar-6.png".
    return get()->image(L"SplashScreen/progress-bar-" + std::to_wstring(std::min(step, lastStep) + 1) + L".png");
}

Kr::ImageResource* Resources::CIPHeader(std::string product)
{
    // Case counts in these comparisons: a known name written with different capitals is treated as
    // unknown.
    if (product == "Talvex")
        return get()->image(L"OptinDlg/Talvexbanner");
    if (product == "Simulation")
        return get()->image(L"OptinDlg/Ketrionbanner");
    return get()->image(std::wstring());
}

} // namespace Kv
