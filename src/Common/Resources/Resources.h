#pragma once

#include "Common/Export.h"

#include "Foundation/Resources/ResourceMgr.h"

#include <QString>

#include <cstdint>
#include <string>

namespace Kr {
class ImageResource;
class ImageSetResource;
class Resource;
} // namespace Kr

namespace Kv {

/// The resource manager of the base user interface: serves its images, image sets, style sheets,
/// files and folders by fixed names, resolved under the installed resource root (the core add-in
/// directory's "Quorvel/UI/Base/Resources") and then under the source tree's "UI/Base/Resources".
///
/// The one instance is built while the library loads and destroyed when it unloads (see
/// `ResourceRegistrations`). Building it settles the interface language (Qt's default locale and
/// the navigation language) and registers the four resource bundles of the user interface with
/// Qt; destroying it unregisters them.
///
/// Every accessor asks the base class anew and hands its answer on: the object is owned by the
/// manager and never freed by the caller. An accessor never answers null for a name without a
/// file: the base class then gives an object whose path is where the file would be.
class KV_API Resources : public Kr::ResourceMgr {
public:
    /// Valid from the library's load until its unload.
    static Resources* get();

    /// The installed resource root and the development root.
    static const boost::filesystem::path& resourceRoot();
    static const boost::filesystem::path& developmentRoot();

    /// The resource bundles, in the order they are registered and unregistered.
    static const QString& themeStyleSheetBundle();
    static const QString& markingMenusBundle();
    static const QString& toolbarFrameworkBundle();
    static const QString& notificationCenterBundle();

#define KV_IMAGE_SET(name, path) static Kr::ImageSetResource* name();
#define KV_IMAGE(name, path) static Kr::ImageResource* name();
#define KV_RESOURCE(name, path) static Kr::Resource* name();
#define KV_FOLDER(name, path, flag) static std::wstring name();
#include "Common/Resources/ResourceCatalog.inc"
#undef KV_IMAGE_SET
#undef KV_IMAGE
#undef KV_RESOURCE
#undef KV_FOLDER

    /// The native path of the installed root's "ApplicationFonts" folder; asks the base class nothing.
    static std::wstring ApplicationFonts();
    /// The image set "Palette/" followed by the name.
    static Kr::ImageSetResource* PaletteTitleBarIcon(const std::wstring& name);
    /// The image "NotificationView/" followed by the name.
    static Kr::ImageResource* notificatioViewImage(const std::wstring& name);
    /// "Icons/Unknown/16x16" for 16 by 16, "Icons/Unknown/32x32" for 32 by 32, otherwise
    /// "Icons/Unknown/46x45".
    static Kr::ImageResource* UnKnownIcon(int width, int height);
    /// "SplashScreen/progress-bar-N.png" with N = min(step, 5) + 1.
    static Kr::ImageResource* splashScreenProgressBar(std::uint64_t step);
    /// The banner of the usage-data opt-in dialog for the product, compared exactly; the image of
    /// the empty name for an unknown product.
    static Kr::ImageResource* CIPHeader(std::string product);

private:
    friend struct ResourceRegistrations;

    Resources();
    ~Resources() override;

    static Resources* s_resources;
};

} // namespace Kv
