#include "Common/WebBrowser/WebBrowserSettings.h"

// Only for deleting a profile, through its virtual destructor: nothing links against the browser
// engine, which loads only in the processes that make profiles.
#include <QWebEngineProfile>

namespace Kv {

namespace {

// The sanitizer's type check would name the profile's type information, a symbol of the browser
// engine, and so make the library need it.
__attribute__((no_sanitize("vptr"))) void deleteProfile(QWebEngineProfile* profile)
{
    delete profile;
}

} // namespace

QMap<QString, WebBrowserSettings::SharedProfileInfo> WebBrowserSettings::s_sharedProfiles;

WebBrowserSettings::WebBrowserSettings(Kr::UniqueString* jsObjectIdentifier)
    : m_jsObjectIdentifier(jsObjectIdentifier)
{
}

void WebBrowserSettings::setCacheHash(const std::wstring& hash)
{
    m_useCustomCache = true;
    m_cacheHash = hash;
}

void WebBrowserSettings::addSharedProfile(const QString& name, QWebEngineProfile* profile)
{
    if (!profile)
        return;
    auto it = s_sharedProfiles.find(name);
    if (it != s_sharedProfiles.end()) {
        ++it->refCount;
        return;
    }
    s_sharedProfiles.insert(name, SharedProfileInfo{profile, 1});
}

QWebEngineProfile* WebBrowserSettings::getSharedProfile(const QString& name)
{
    auto it = s_sharedProfiles.find(name);
    if (it == s_sharedProfiles.end())
        return nullptr;
    ++it->refCount;
    return it->profile;
}

int WebBrowserSettings::getSharedProfileRefCount(const QString& name)
{
    const auto it = s_sharedProfiles.constFind(name);
    return it == s_sharedProfiles.constEnd() ? -1 : it->refCount;
}

bool WebBrowserSettings::hasSharedProfile(const QString& name)
{
    return s_sharedProfiles.contains(name);
}

bool WebBrowserSettings::releaseSharedProfile(const QString& name)
{
    auto it = s_sharedProfiles.find(name);
    if (it == s_sharedProfiles.end())
        return false;
    if (--it->refCount > 0)
        return true;
    QWebEngineProfile* profile = it->profile;
    s_sharedProfiles.erase(it);
    deleteProfile(profile);
    return true;
}

void WebBrowserSettings::clearSharedProfileCache()
{
    s_sharedProfiles.clear();
}

} // namespace Kv
