/*
 * Checks how a resource name becomes an object with a URI, first on small trees built on disk and
 * then through the real Kv::Resources accessors. ResourceMgrTest gives each test an installed and
 * a development folder, which a TreeResourceMgr searches in that order, and removes both
 * afterwards. Because a manager remembers what it has looked up, files must be written before the
 * first request for their name. The ResourcesTest cases need no fixture: they compare accessor
 * results with the installed layout, the source tree and Qt's mapped resources.
 */
#include "Common/Resources/Resources.h"

#include "Foundation/Files/PathInfo.h"
#include "Foundation/Resources/Resource.h"
#include "Foundation/Resources/ResourceMgr.h"
#include "Foundation/TextConversion.h"
#include "Support/TestEnvironment.h"

#include <QFile>

#include <boost/filesystem/operations.hpp>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

/// A resource manager over two tiny trees in the test's temporary folder.
class TreeResourceMgr : public Kr::ResourceMgr {
public:
    // The paths pass through strings because the manager takes Boost paths while the tests use the
    // standard library's.
    TreeResourceMgr(const fs::path& installed, const fs::path& development)
        : Kr::ResourceMgr(boost::filesystem::path(installed.string()), boost::filesystem::path(development.string()))
    {
    }
};

// Creates the missing parent folders, and writes in binary so that the bytes of an image header
// are not altered.
void writeFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

/// The first 24 bytes of a PNG file of that size, which is all the manager reads of it.
std::string pngHeader(int width, int height)
{
    // The length is given because the literal contains zero bytes, at which a plain C string would
    // end. These 16 bytes and two four-byte numbers make the 24.
    std::string bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    // PNG stores numbers with the most significant byte first, so a width of 16 becomes 0, 0, 0,
    // 16.
    for (int value : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(char((value >> shift) & 0xff));
    return bytes;
}

// URIs are expected with forward slashes, so paths are brought to that form before they are
// compared.
std::wstring generic(const fs::path& path)
{
    return fs::path(path).generic_wstring();
}

/// The trees go with each test, so that a file one test writes is not found by the next.
class ResourceMgrTest : public testing::Test {
protected:
    // Removing a folder that was never made is not an error, so a test may use one tree or
    // neither.
    void TearDown() override
    {
        fs::remove_all(installed);
        fs::remove_all(development);
    }

    // Only the paths are set here; a folder appears when a test writes into it.
    fs::path installed = KvTest::testRoot() / "installed";
    fs::path development = KvTest::testRoot() / "development";
};

} // namespace

TEST_F(ResourceMgrTest, NamesResolveUnderTheInstalledRootFirstThenTheDevelopmentRoot)
{
    writeFile(installed / "Icons" / "copy.png", pngHeader(16, 16));
    // The two copies differ in size, so the 16 read below shows that the installed file was opened
    // as well as named.
    writeFile(development / "Icons" / "copy.png", pngHeader(32, 32));
    writeFile(development / "CSS" / "DefaultStyles.css", "a {}");
    fs::create_directories(development / "Browser" / "Component");
    writeFile(development / "Browser" / "Component" / "16x16.svg", "<svg/>");
    TreeResourceMgr manager(installed, development);

    // The name has no extension and the manager finds the .png by itself; the .svg further down is
    // asked for by its full name.
    auto* copy = manager.image(L"Icons/copy");
    EXPECT_EQ(copy->uri(), generic(installed / "Icons" / "copy.png"));
    int width = 0, height = 0;
    copy->size(width, height);
    EXPECT_EQ(width, 16);
    EXPECT_EQ(height, 16);

    EXPECT_EQ(manager.resource(L"CSS/DefaultStyles.css", true)->uri(),
              generic(development / "CSS" / "DefaultStyles.css"));
    // An image set can be a folder. localPath is compared in the platform's own form, not the
    // slash form used for URIs.
    EXPECT_EQ(manager.imageSet(L"Browser/Component")->localPath(false),
              (development / "Browser" / "Component").wstring());
    EXPECT_EQ(manager.image(L"Browser/Component/16x16.svg")->uri(),
              generic(development / "Browser" / "Component" / "16x16.svg"));
}

TEST_F(ResourceMgrTest, AResourceLookedForWithoutTheDevelopmentRootIsOnlyFoundWhenInstalled)
{
    fs::create_directories(development / "ImplicitReservation");
    TreeResourceMgr manager(installed, development);

    // Nothing is found here, and the answer is the place under the installed root where the
    // resource would be. Asking without the development root first does not settle the answer for
    // the next call, which may use it.
    EXPECT_EQ(manager.resource(L"ImplicitReservation", false)->uri(), generic(installed / "ImplicitReservation"));
    EXPECT_EQ(manager.resource(L"ImplicitReservation", true)->uri(), generic(development / "ImplicitReservation"));
}

TEST_F(ResourceMgrTest, AMissingNameStillGivesAnObjectAndEachNameIsLookedUpOnce)
{
    TreeResourceMgr manager(installed, development);

    auto* missing = manager.image(L"Retrieve/search");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->uri(), generic(installed / "Retrieve" / "search"));
    // Starting at -1 shows that size writes zeros for a missing image instead of leaving the
    // arguments untouched.
    int width = -1, height = -1;
    missing->size(width, height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);

    // Appearing later changes nothing: the disk was asked once, and the same object comes back.
    writeFile(installed / "Retrieve" / "search.png", pngHeader(8, 8));
    EXPECT_EQ(manager.image(L"Retrieve/search"), missing);
    EXPECT_EQ(missing->uri(), generic(installed / "Retrieve" / "search"));
    // Another kind of the same name is a lookup of its own.
    EXPECT_EQ(manager.imageSet(L"Retrieve/search")->uri(), generic(installed / "Retrieve" / "search.png"));
}

TEST(ResourcesTest, AccessorsAskForTheirCatalogueNames)
{
    const auto root = generic(Kv::Resources::resourceRoot().string());
    // A failed ASSERT_NE leaves only this lambda, so a null resource is not dereferenced and the
    // remaining names are still checked.
    auto asks = [&](const Kr::Resource* resource, const std::wstring& name) {
        ASSERT_NE(resource, nullptr);
        EXPECT_EQ(resource->uri(), root + L"/" + name);
    };
    asks(Kv::Resources::AjaxLoaderStatic0(), L"Retrieve/ajax-loader");
    asks(Kv::Resources::AjaxLoaderStatic1(), L"Retrieve/ajax-loader1");
    asks(Kv::Resources::Percentage07(), L"ActionMenu/icons/spinner/percents/07");
    asks(Kv::Resources::ShareIcon(), L"Cloud/user");
    asks(Kv::Resources::UserIcon(), L"Cloud/user");
    // Both accessors ask for Cloud/user, yet they return separate objects. The casts bring the two
    // pointers to a common base so that they can be compared.
    EXPECT_NE(static_cast<Kr::Resource*>(Kv::Resources::ShareIcon()),
              static_cast<Kr::Resource*>(Kv::Resources::UserIcon()));
    asks(Kv::Resources::APIBracketsDialog(), L"API");
    // Names are compared letter for letter, so the spelling here has to follow the one the
    // accessor asks for.
    asks(Kv::Resources::ParentHiddenVisOverrideIcon(), L"Browser/VisibilityOverriden");
    asks(Kv::Resources::ManipulatorOccurrenceOn(), L"Manipulators/Quantity/occurence/Pattern_occurrence_visible");
    asks(Kv::Resources::notificatioViewStyle(), L"NotificationView/NotificationView.css");
    asks(Kv::Resources::automatedModellingNotificationStyle(), L"AutomatedModelingNotification/notificationStyle.css");
    // These two accessors return a path as text rather than a resource object.
    EXPECT_EQ(Kv::Resources::svgsDir(), root + L"/Cloud/Svgs");
    EXPECT_EQ(Kv::Resources::ImplicitReservation(), root + L"/ImplicitReservation");
    // The pointers are equal because asking again for the same name gives back the same object.
    // The trailing slash belongs to the name.
    EXPECT_EQ(Kv::Resources::get()->resource(L"TipsAndTricks/", true), Kv::Resources::tipsAndTricks());
}

TEST(ResourcesTest, ParameterisedAccessorsBuildTheirNames)
{
    const auto root = generic(Kv::Resources::resourceRoot().string()) + L"/";
    // Progress steps count from 0 and file names from 1, with the last image used for anything
    // beyond: 4 gives 5, 5 gives 6, and the largest 64-bit value also gives 6 instead of wrapping
    // round to 0. Unknown icons exist for 16x16 and 32x32; any other pair here, even 32 by 16,
    // falls back to 46x45.
    const struct {
        Kr::Resource* resource;
        std::wstring name;
    } cases[] = {
        {Kv::Resources::splashScreenProgressBar(0), L"SplashScreen/progress-bar-1.png"},
        {Kv::Resources::splashScreenProgressBar(4), L"SplashScreen/progress-bar-5.png"},
        {Kv::Resources::splashScreenProgressBar(5), L"SplashScreen/progress-bar-6.png"},
        {Kv::Resources::splashScreenProgressBar(~0ull), L"SplashScreen/progress-bar-6.png"},
        {Kv::Resources::UnKnownIcon(16, 16), L"Icons/Unknown/16x16"},
        {Kv::Resources::UnKnownIcon(32, 32), L"Icons/Unknown/32x32"},
        {Kv::Resources::UnKnownIcon(32, 16), L"Icons/Unknown/46x45"},
        {Kv::Resources::UnKnownIcon(0, 0), L"Icons/Unknown/46x45"},
        {Kv::Resources::CIPHeader("Talvex"), L"OptinDlg/Talvexbanner"},
        {Kv::Resources::CIPHeader("Simulation"), L"OptinDlg/Ketrionbanner"},
        {Kv::Resources::PaletteTitleBarIcon(L""), L"Palette/"},
        {Kv::Resources::notificatioViewImage(L"bell"), L"NotificationView/bell"},
    };
    for (const auto& entry : cases) {
        ASSERT_NE(entry.resource, nullptr) << Kr::toUtf8(entry.name);
        EXPECT_EQ(entry.resource->uri(), root + entry.name);
    }
    // An unknown product, in any case, asks for the empty name: the root itself.
    EXPECT_EQ(Kv::Resources::CIPHeader("simulation"), Kv::Resources::get()->image(std::wstring()));
}

TEST(ResourcesTest, RootsAndBundlePathsFollowTheInstalledLayout)
{
    const auto core = Kr::PathInfo::coreAddInDirectory(true);
    EXPECT_EQ(Kv::Resources::resourceRoot(), core / "Quorvel" / "UI" / "Base" / "Resources");
    EXPECT_EQ(Kv::Resources::developmentRoot().filename(), "Resources");
    // Three levels above the development root lies a folder with a CMakeLists.txt, so this check
    // needs the source tree on disk.
    EXPECT_TRUE(boost::filesystem::exists(Kv::Resources::developmentRoot().parent_path().parent_path().parent_path()
                                          / "CMakeLists.txt"));
    EXPECT_EQ(Kv::Resources::ApplicationFonts(), (Kv::Resources::resourceRoot() / "ApplicationFonts").wstring());
    // The accessors return references, so the loop can take addresses and check the four strings
    // without copying them.
    for (const auto* bundle : {&Kv::Resources::themeStyleSheetBundle(), &Kv::Resources::markingMenusBundle(),
                               &Kv::Resources::toolbarFrameworkBundle(), &Kv::Resources::notificationCenterBundle()}) {
        EXPECT_FALSE(bundle->contains('\\'));
        EXPECT_TRUE(bundle->endsWith(".rcc"));
    }
    // Only the end is compared, since the beginning depends on where the library is installed.
    EXPECT_TRUE(Kv::Resources::themeStyleSheetBundle().endsWith(
        "/Quorvel/UI/Base/Adaptations/QT/StyleSheet/Internal/resource/qrc_PelluxQssResources.rcc"));
}

TEST(ResourcesTest, TheThemeBundleIsMappedAtTheRootOfQtsResourcesWhileTheLibraryIsLoaded)
{
    // The :/ prefix makes Qt look in its mapped resources instead of on disk. The test registers
    // no bundle itself, so the file opens only if loading the library has already done so, and
    // with no extra prefix before kvtest.
    QFile greeting(QStringLiteral(":/kvtest/greeting.txt"));
    ASSERT_TRUE(greeting.open(QIODevice::ReadOnly));
    EXPECT_EQ(greeting.readAll(), QByteArray("bundled\n"));
}
