#pragma once

#include "Sessions/AssetSession.h"
#include "Sessions/DocumentSession.h"
#include "Sessions/SessionMgr.h"

#include "Support/DesignAdapter.h"

#include "Model/Documents/Document.h"
#include "Scene/SceneAssetAdapter.h"

#include <gtest/gtest.h>

#include <memory>

/// The global session registry, following the data model's documents as the library does.
class SessionTest : public ::testing::Test {
protected:
    ~SessionTest() override { Kr::DocumentMgr::get().closeAll(); }

    /// A document holding one design with a scene.
    Kr::Document* open(const std::wstring& name)
    {
        auto* document = Kr::DocumentMgr::get().createDocument(name);
        addDesign(document, L"Design");
        return document;
    }
    static Kr::Asset* addDesign(Kr::Document* document, const std::wstring& name)
    {
        auto* asset = document->createAsset(name, "TalvexAssetType");
        asset->adapter(std::make_unique<DesignAdapter>());
        return asset;
    }
    static Kr::Scene::SceneAssetAdapter& sceneOf(Kr::Asset* asset)
    {
        return static_cast<DesignAdapter*>(asset->adapter())->scene;
    }
    static Kv::AssetSession* sessionOf(Kr::Document* document)
    {
        return Kv::SessionMgr::assetSession(document->assets().front().get());
    }
    static Kv::SessionMgr* primary() { return Kv::SessionMgr::get(0, true); }
    /// Makes the document's first design the active session of the primary window.
    Kv::AssetSession* activate(Kr::Document* document)
    {
        auto* session = sessionOf(document);
        EXPECT_TRUE(primary()->currentAssetSession(session));
        primary()->activate();
        return session;
    }
    /// Documents C and A, each with its design; C's is the active session of the primary window.
    struct CBesideA {
        Kr::Document* cDocument;
        Kv::AssetSession* c;
        Kr::Document* aDocument;
        Kv::AssetSession* a;
        Kv::DocumentSession* cSession;
    };
    CBesideA openCBesideA()
    {
        CBesideA made{open(L"C")};
        made.c = activate(made.cDocument);
        made.aDocument = open(L"A");
        made.a = sessionOf(made.aDocument);
        made.cSession = Kv::SessionMgr::documentSession(made.cDocument);
        return made;
    }
    /// Documents C, A and B, each with its design, and a sibling design beside C's, which is the
    /// active session of the primary window.
    struct CBesideASibling {
        Kr::Document* cDocument;
        Kr::Document* aDocument;
        Kr::Document* bDocument;
        Kv::AssetSession* c;
        Kv::AssetSession* a;
        Kv::AssetSession* sibling;
        Kv::DocumentSession* cSession;
    };
    CBesideASibling openCBesideASiblingWithAAndB()
    {
        CBesideASibling made{open(L"C"), open(L"A"), open(L"B")};
        made.c = activate(made.cDocument);
        made.a = sessionOf(made.aDocument);
        made.sibling = Kv::SessionMgr::assetSession(addDesign(made.cDocument, L"Sibling"));
        made.cSession = Kv::SessionMgr::documentSession(made.cDocument);
        return made;
    }
    /// Documents A, B and C, each with its design, and a second design beside C's: the primary window
    /// shows A and window 1, active, shows B; no window has shown C's document yet.
    struct AAndBShownCNot {
        Kr::Document* aDocument;
        Kr::Document* bDocument;
        Kr::Document* cDocument;
        Kv::AssetSession* a;
        Kv::AssetSession* b;
        Kv::AssetSession* c;
        Kv::AssetSession* second;
        Kv::SessionMgr* other;
    };
    AAndBShownCNot openAAndBShownCNot()
    {
        AAndBShownCNot made{open(L"A"), open(L"B"), open(L"C")};
        made.a = activate(made.aDocument);
        made.b = sessionOf(made.bDocument);
        made.c = sessionOf(made.cDocument);
        made.second = Kv::SessionMgr::assetSession(addDesign(made.cDocument, L"Second"));
        made.other = Kv::SessionMgr::get(1, true);
        EXPECT_TRUE(made.b && made.c && made.second && made.other && made.other->currentAssetSession(made.b));
        made.other->activate();
        return made;
    }
};
