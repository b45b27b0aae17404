#include "Common/WebBrowser/WebBrowserSettings.h"
#include "Support/InstanceBodies.h"

#include <QGuiApplication>
#include <QPointer>
#include <QWebEngineProfile>

#include <gtest/gtest.h>

// The browser engine keeps allocations of its own threads until the process ends; the leak check
// would count them against the test.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options()
{
    return "detect_leaks=0";
}

extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_options()
{
    return "detect_leaks=0";
}

namespace {

TEST(WebBrowserSettingsTest, ANewObjectHasItsDocumentedDefaultsAndEverySetterStores)
{
    Kv::WebBrowserSettings settings(Kr::UniqueString::find("page"));
    EXPECT_TRUE(settings.enableScrollbar());
    EXPECT_TRUE(settings.singleTabBrowser());
    EXPECT_TRUE(settings.navigateWithinSite());
    EXPECT_TRUE(settings.separateTab());
    EXPECT_TRUE(settings.privateCookieStorage());
    EXPECT_TRUE(settings.nativePalette());
    EXPECT_FALSE(settings.enableDragDrop() || settings.enableContextMenu() || settings.showConnectionError()
                 || settings.urlEncoded() || settings.transparentBackground() || settings.enableFullscreen()
                 || settings.usePreloadDashboard() || settings.ignoreLocalCacheData()
                 || settings.dontUseQuorvelUserAgent() || settings.enableRemoteURLFromLocalHtml()
                 || settings.keepPaletteBorder() || settings.enableLocalStorage() || settings.useSharedProfile()
                 || settings.useCustomCache());
    EXPECT_EQ(static_cast<int>(settings.linkDelegationPolicy()), 1);
    EXPECT_EQ(settings.webLogConsole(), 1u);
    EXPECT_EQ(settings.jsObjectIdentifier(), Kr::UniqueString::find("page"));

    settings.privateCookieStorage(false);
    EXPECT_FALSE(settings.privateCookieStorage());
    settings.setCacheHash(L"");
    EXPECT_TRUE(settings.useCustomCache());
    settings.setCacheHash(L"h€sh");
    std::wstring path;
    settings.getCustomCachePath(path);
    EXPECT_EQ(path, L"h€sh");
    const Kv::WebBrowserSettings copy = settings;
    Kv::WebBrowserSettings copied = copy;
    EXPECT_FALSE(copied.privateCookieStorage());
    EXPECT_TRUE(copied.useCustomCache());
}

// The browser engine starts once a process and cannot start again once its application has gone,
// so the test has a process of its own.
KV_TEST_IN_AN_INSTANCE(WebBrowserSettingsTest, SharedProfilesAreCountedAndTheLastReleaseDeletesThem)
{
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    // The engine refuses its sandbox to a process that runs as root, as test machines often do.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The test shows no window: without a platform named for it, it needs no display either.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QGuiApplication app(argc, argv);

    QPointer<QWebEngineProfile> p = new QWebEngineProfile(QStringLiteral("p"));
    QPointer<QWebEngineProfile> q = new QWebEngineProfile(QStringLiteral("q"));
    Kv::WebBrowserSettings::addSharedProfile(QStringLiteral("A"), p);
    Kv::WebBrowserSettings::addSharedProfile(QStringLiteral("A"), q);
    Kv::WebBrowserSettings::addSharedProfile(QStringLiteral("B"), nullptr);
    EXPECT_EQ(Kv::WebBrowserSettings::getSharedProfileRefCount(QStringLiteral("A")), 2);
    EXPECT_FALSE(Kv::WebBrowserSettings::hasSharedProfile(QStringLiteral("B")));
    EXPECT_EQ(Kv::WebBrowserSettings::getSharedProfile(QStringLiteral("A")), p.data());
    EXPECT_EQ(Kv::WebBrowserSettings::getSharedProfile(QStringLiteral("B")), nullptr);
    EXPECT_EQ(Kv::WebBrowserSettings::getSharedProfileRefCount(QStringLiteral("B")), -1);

    for (int uses = 3; uses > 1; --uses)
        EXPECT_TRUE(Kv::WebBrowserSettings::releaseSharedProfile(QStringLiteral("A")));
    EXPECT_FALSE(p.isNull());
    EXPECT_TRUE(Kv::WebBrowserSettings::releaseSharedProfile(QStringLiteral("A")));
    EXPECT_TRUE(p.isNull());
    EXPECT_FALSE(Kv::WebBrowserSettings::hasSharedProfile(QStringLiteral("A")));
    EXPECT_FALSE(Kv::WebBrowserSettings::releaseSharedProfile(QStringLiteral("A")));

    ASSERT_FALSE(q.isNull());
    Kv::WebBrowserSettings::addSharedProfile(QStringLiteral("C"), q);
    Kv::WebBrowserSettings::clearSharedProfileCache();
    EXPECT_FALSE(Kv::WebBrowserSettings::hasSharedProfile(QStringLiteral("C")));
    EXPECT_FALSE(q.isNull());
    delete q.data();
}

} // namespace
