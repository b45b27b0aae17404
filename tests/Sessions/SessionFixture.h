#pragma once

#include "Sessions/AssetSession.h"
#include "Sessions/DocumentSession.h"
#include "Sessions/SessionMgr.h"

#include "Model/Documents/Document.h"

#include <gtest/gtest.h>

#include <optional>

/// The global session registry, following the data model's documents as the library does.
class SessionTest : public ::testing::Test {
protected:
    SessionTest()
    {
        // The library's start-up list builds the registry once it lists the sessions.
        if (!Kv::SessionMgr::get(-1, true))
            m_registry.emplace();
    }
    ~SessionTest() override { Kr::DocumentMgr::get().closeAll(); }

    Kr::Document* open(const std::wstring& name)
    {
        auto* document = Kr::DocumentMgr::get().createDocument(name);
        document->createAsset(L"Design", "TalvexAssetType");
        return document;
    }
    static Kv::AssetSession* sessionOf(Kr::Document* document)
    {
        return Kv::SessionMgr::assetSession(document->assets().front().get());
    }
    static Kv::SessionMgr* primary() { return Kv::SessionMgr::get(0, true); }

private:
    std::optional<Kv::SessionRegistry> m_registry;
};
