#pragma once

#include "Common/Export.h"

#include "Foundation/UniqueString.h"

#include <QMap>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

class QWebEngineProfile;

namespace Kv {

/// How an embedded web-browser view is to be set up. The library only holds the values; the user
/// interface reads them. Also keeps the process-wide registry of browser profiles that several
/// views share by name: a profile handed to the registry is owned by it and deleted when its last
/// user releases it. Used on the user-interface thread.
class KV_API WebBrowserSettings {
public:
    /// What a link click does; the user interface gives the values their meaning.
    enum ELinkDelegationPolicy : std::int32_t {};
    /// An action the page's context menu may offer; the user interface gives the values their
    /// meaning.
    enum WebAction : std::int32_t {};

    struct SharedProfileInfo {
        QWebEngineProfile* profile = nullptr;
        int refCount = 0;
    };

    /// IDENTIFIER names the script object the page sees; it may be null.
    explicit WebBrowserSettings(Kr::UniqueString* jsObjectIdentifier);

    bool enableScrollbar() const { return m_enableScrollbar; }
    void enableScrollbar(bool value) { m_enableScrollbar = value; }
    bool enableDragDrop() const { return m_enableDragDrop; }
    void enableDragDrop(bool value) { m_enableDragDrop = value; }
    bool enableContextMenu() const { return m_enableContextMenu; }
    void enableContextMenu(bool value) { m_enableContextMenu = value; }
    bool showConnectionError() const { return m_showConnectionError; }
    void showConnectionError(bool value) { m_showConnectionError = value; }
    bool singleTabBrowser() const { return m_singleTabBrowser; }
    void singleTabBrowser(bool value) { m_singleTabBrowser = value; }
    bool urlEncoded() const { return m_urlEncoded; }
    void urlEncoded(bool value) { m_urlEncoded = value; }
    bool navigateWithinSite() const { return m_navigateWithinSite; }
    void navigateWithinSite(bool value) { m_navigateWithinSite = value; }
    bool separateTab() const { return m_separateTab; }
    void separateTab(bool value) { m_separateTab = value; }
    bool transparentBackground() const { return m_transparentBackground; }
    void transparentBackground(bool value) { m_transparentBackground = value; }
    bool enableFullscreen() const { return m_enableFullscreen; }
    void enableFullscreen(bool value) { m_enableFullscreen = value; }
    bool usePreloadDashboard() const { return m_usePreloadDashboard; }
    void usePreloadDashboard(bool value) { m_usePreloadDashboard = value; }
    bool ignoreLocalCacheData() const { return m_ignoreLocalCacheData; }
    void ignoreLocalCacheData(bool value) { m_ignoreLocalCacheData = value; }
    bool privateCookieStorage() { return m_privateCookieStorage; }
    void privateCookieStorage(bool value) { m_privateCookieStorage = value; }
    bool dontUseQuorvelUserAgent() const { return m_dontUseQuorvelUserAgent; }
    void dontUseQuorvelUserAgent(bool value) { m_dontUseQuorvelUserAgent = value; }
    bool enableRemoteURLFromLocalHtml() const { return m_enableRemoteURLFromLocalHtml; }
    void enableRemoteURLFromLocalHtml(bool value) { m_enableRemoteURLFromLocalHtml = value; }
    bool keepPaletteBorder() const { return m_keepPaletteBorder; }
    void keepPaletteBorder(bool value) { m_keepPaletteBorder = value; }
    bool enableLocalStorage() const { return m_enableLocalStorage; }
    void enableLocalStorage(bool value) { m_enableLocalStorage = value; }
    bool useSharedProfile() const { return m_useSharedProfile; }
    void useSharedProfile(bool value) { m_useSharedProfile = value; }
    ELinkDelegationPolicy linkDelegationPolicy() { return m_linkDelegationPolicy; }
    void linkDelegationPolicy(ELinkDelegationPolicy value) { m_linkDelegationPolicy = value; }
    Kr::UniqueString* jsObjectIdentifier() const { return m_jsObjectIdentifier; }
    unsigned int webLogConsole() { return m_webLogConsole; }
    void webLogConsole(unsigned int value) { m_webLogConsole = value; }
    bool nativePalette() const { return m_nativePalette; }
    void nativePalette(bool value) { m_nativePalette = value; }

    /// Switches the custom cache on, even for an empty hash.
    void setCacheHash(const std::wstring& hash);
    void getCustomCachePath(std::wstring& path) const { path = m_cacheHash; }
    bool useCustomCache() { return m_useCustomCache; }

    const std::vector<WebAction>& allowedContextMenuActions() { return m_allowedContextMenuActions; }
    void allowedContextMenuActions(std::vector<WebAction> actions) { m_allowedContextMenuActions = std::move(actions); }
    const std::vector<std::string>& shortcutsForHotKeyMgr() const { return m_shortcutsForHotKeyMgr; }
    void shortcutsForHotKeyMgr(const std::vector<std::string>& shortcuts) { m_shortcutsForHotKeyMgr = shortcuts; }

    /// Registers the profile under the name with one user, taking it over. A null profile is
    /// ignored; for a name already registered only the count goes up, and the given profile stays
    /// with its caller.
    static void addSharedProfile(const QString& name, QWebEngineProfile* profile);
    /// The registered profile, counted as one more user that must release it; null, and nothing
    /// registered, for an unknown name.
    static QWebEngineProfile* getSharedProfile(const QString& name);
    /// -1 for an unknown name.
    static int getSharedProfileRefCount(const QString& name);
    static bool hasSharedProfile(const QString& name);
    /// Ends one use; the last one deletes the profile and unregisters the name. False for an
    /// unknown name.
    static bool releaseSharedProfile(const QString& name);
    /// Unregisters every name and deletes no profile.
    static void clearSharedProfileCache();

private:
    static QMap<QString, SharedProfileInfo> s_sharedProfiles;

    bool m_enableScrollbar = true;
    bool m_enableDragDrop = false;
    bool m_enableContextMenu = false;
    bool m_showConnectionError = false;
    bool m_singleTabBrowser = true;
    bool m_urlEncoded = false;
    bool m_navigateWithinSite = true;
    bool m_separateTab = true;
    bool m_transparentBackground = false;
    bool m_enableFullscreen = false;
    bool m_usePreloadDashboard = false;
    bool m_ignoreLocalCacheData = false;
    bool m_privateCookieStorage = true;
    bool m_dontUseQuorvelUserAgent = false;
    bool m_enableRemoteURLFromLocalHtml = false;
    bool m_keepPaletteBorder = false;
    bool m_enableLocalStorage = false;
    bool m_useSharedProfile = false;
    ELinkDelegationPolicy m_linkDelegationPolicy = static_cast<ELinkDelegationPolicy>(1);
    Kr::UniqueString* m_jsObjectIdentifier;
    std::uint32_t m_webLogConsole = 1;
    bool m_useCustomCache = false;
    bool m_nativePalette = true;
    std::wstring m_cacheHash;
    std::vector<WebAction> m_allowedContextMenuActions;
    std::vector<std::string> m_shortcutsForHotKeyMgr;
};

} // namespace Kv
