/*
 * Tests the conversion between model objects, Kr::ObjectPath and path text. A path lists the steps
 * from the asset down to its leaf; OnkMgr writes it as text and looks the text up again in the
 * open documents, or within a document or asset given as second argument. ModelTest supplies an
 * open document and closes all documents afterwards.
 */
#include "ModelFixture.h"

#include "Model/Paths/ObjectPath.h"

#include <array>

namespace {

TEST_F(ModelTest, ObjectPathTextsRoundTripAndHoldNoPlus)
{
    // The name contains '/', which also separates the steps of a text, so writing it unescaped
    // would make the text read as a different path.
    auto* plusAsset = document->createAsset(L"A+B/C%D", "DesignAsset");
    auto* body = plusAsset->createEntity(bodyType()).get();
    auto* face = plusAsset->createEntity(faceType(), body).get();
    auto* top = makeBody(1.0);

    for (auto* entity : {body, face, top}) {
        const auto path = Kr::ObjectPath::make(entity);
        const auto text = Kr::OnkMgr::get().objectPathToString(path);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.find(L'+'), std::wstring::npos) << Kr::toUtf8(text);
        EXPECT_EQ(Kr::OnkMgr::get().stringToObjectPath(text), path) << Kr::toUtf8(text);
        EXPECT_EQ(Kr::OnkMgr::get().stringToObjectPath(text, document), path);
        EXPECT_EQ(path.leaf(), entity);
    }
    const auto facePath = Kr::ObjectPath::make(face);
    EXPECT_EQ(facePath.size(), 3u);
    EXPECT_TRUE(facePath.contains(body));
    EXPECT_EQ(facePath.stack().front(), plusAsset);
}

TEST_F(ModelTest, AnObjectPathMeansTheSameInARebuiltDesign)
{
    // Both faces have the same type and parent, so the number after the type has to tell them
    // apart; repeating the same order of creation must give the same numbers.
    auto build = [](Kr::Asset* into) {
        auto* body = into->createEntity(bodyType()).get();
        into->createEntity(faceType(), body);
        return into->createEntity(faceType(), body).get();
    };
    const auto text = Kr::OnkMgr::get().objectPathToString(Kr::ObjectPath::make(build(asset)));
    const auto* firstFace = asset->entities()[1];
    const auto firstText =
        Kr::OnkMgr::get().objectPathToString(Kr::ObjectPath::make(const_cast<Kr::Entity*>(firstFace)));
    // The first design is gone from here on, so the texts are all that is used of it.
    Kr::DocumentMgr::get().closeAll();

    auto* rebuilt = Kr::DocumentMgr::get().createDocument(L"Bracket");
    auto* expected = build(rebuilt->createAsset(L"Bracket Design", "DesignAsset"));
    EXPECT_EQ(Kr::OnkMgr::get().stringToObjectPath(text).leaf(), expected);
    EXPECT_NE(Kr::OnkMgr::get().stringToObjectPath(firstText).leaf(), expected);
}

TEST_F(ModelTest, ADeletedObjectHasAnEmptyPath)
{
    auto* body = makeBody(1.0);
    auto* face = asset->createEntity(faceType(), body).get();
    const auto path = Kr::ObjectPath::make(face);
    const auto text = Kr::OnkMgr::get().objectPathToString(path);
    // The same steps pushed one by one read the same.
    Kr::ObjectPath pushed;
    for (auto* object : path.stack())
        pushed.push(Kr::queryInterface<Kr::RefCounted>(object));
    ASSERT_EQ(pushed, path);
    const std::array<const Kr::ObjectPath*, 2> paths{&path, &pushed};

    // The deletion runs in a transaction so that abort() below can bring the same objects back.
    transactions->start(L"Delete", "Delete");
    asset->deleteEntity(body);
    EXPECT_FALSE(face->isAlive());
    EXPECT_TRUE(Kr::ObjectPath::make(face).empty());
    EXPECT_EQ(Kr::OnkMgr::get().objectPathToString(path), L"");
    for (const auto* deleted : paths) {
        EXPECT_FALSE(deleted->isValid());
        EXPECT_EQ(deleted->leaf(), nullptr);
        // The asset was not deleted and keeps its step; the body and, with it, the face read as
        // null.
        EXPECT_EQ(deleted->stack(), (std::vector<Kr::Object*>{asset, nullptr, nullptr}));
    }
    EXPECT_TRUE(Kr::OnkMgr::get().stringToObjectPath(text).empty());

    transactions->abort();
    EXPECT_EQ(Kr::OnkMgr::get().objectPathToString(path), text);
    for (const auto* restored : paths) {
        EXPECT_TRUE(restored->isValid());
        EXPECT_EQ(restored->leaf(), face);
    }
}

TEST_F(ModelTest, UnreadableObjectPathTextsGiveEmptyPaths)
{
    auto* body = makeBody(1.0);
    const auto good = Kr::OnkMgr::get().objectPathToString(Kr::ObjectPath::make(body));
    // Some texts are malformed, such as one with a missing number or a cut-off escape; others are
    // well formed but name an asset or entity that does not exist, such as Face:9.
    const std::wstring bad[] = {L"",
                                L"Bracket Design",
                                L"Nowhere/Body:1",
                                L"Bracket Design/Body:",
                                L"Bracket Design/Body:x",
                                L"Bracket Design/Face:1",
                                L"Bracket Design/Body:1/Face:9",
                                L"Bracket Design/Body1",
                                L"Bracket%2/Body:1",
                                L"Bracket Design/Body:-1"};
    for (const auto& text : bad)
        EXPECT_TRUE(Kr::OnkMgr::get().stringToObjectPath(text).empty()) << Kr::toUtf8(text);
    EXPECT_FALSE(Kr::OnkMgr::get().stringToObjectPath(good, asset).empty());
    auto* other = document->createAsset(L"Other", "DesignAsset");
    // A text names its own asset, so it finds nothing when the search is limited to another one.
    EXPECT_TRUE(Kr::OnkMgr::get().stringToObjectPath(good, other).empty());
}

} // namespace
