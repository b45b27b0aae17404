/*
 * Checks how a selection set becomes a QVariant: a list with the object path text of each logical
 * selection, in the order of the set, with other kinds of selection left out. The fixture makes a
 * document and asset for each test, and the expected texts come from the same path conversion the
 * test objects use.
 */
#include "Common/Info/ToVariant.h"

#include "Model/Documents/Document.h"
#include "Model/Paths/ObjectPath.h"
#include "Model/Selections/SelectionSet.h"

#include <QStringList>
#include <QVariantList>

#include <gtest/gtest.h>

namespace {

/// A selection that names no object of the design.
class Marker final : public Kr::Selection {
public:
    Marker() = default;
};

class SelectionSetVariantTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        document = Kr::DocumentMgr::get().createDocument(L"Bracket");
        asset = document->createAsset(L"Bracket Design", "DesignAsset");
    }
    void TearDown() override { Kr::DocumentMgr::get().closeAll(); }

    Kr::Entity* makeBody() { return asset->createEntity(Kr::EntityMetaType::find("Body")).get(); }
    static Kr::StrongRef<Kr::Selection> pick(Kr::Entity* entity)
    {
        return Kr::StrongRef<Kr::LogicalSelection>(Kr::LogicalSelection::make(Kr::ObjectPath::make(entity)));
    }
    static QString text(Kr::Entity* entity)
    {
        return QString::fromStdWString(Kr::OnkMgr::get().objectPathToString(Kr::ObjectPath::make(entity)));
    }

    Kr::Document* document = nullptr;
    Kr::Asset* asset = nullptr;
};

TEST_F(SelectionSetVariantTest, EachLogicalSelectionGivesItsPathTextInTheSetsOrder)
{
    Kr::Entity* first = makeBody();
    Kr::Entity* second = makeBody();
    Kr::SelectionSet set;
    // Added in the reverse of creation order, so a result sorted by creation would fail.
    set.add(pick(second));
    set.add(Kr::StrongRef<Kr::Selection>(Kr::makeStrong<Marker>()));
    set.add(pick(first));

    // Starts with an unrelated value to show that the conversion replaces it.
    QVariant variant(42);
    Kv::ToVariant::fromSelectionSet(set, variant);
    // Checked apart from the contents, since a variant holding a QStringList would pass the next
    // comparison too.
    ASSERT_EQ(variant.typeId(), QMetaType::QVariantList);
    EXPECT_EQ(variant.toStringList(), (QStringList{text(second), text(first)}));
    // Without this, two empty texts could match each other and prove nothing.
    EXPECT_FALSE(text(first).isEmpty());
}

TEST_F(SelectionSetVariantTest, AnEmptySetGivesAnEmptyList)
{
    QVariant variant(QStringLiteral("old"));
    Kv::ToVariant::fromSelectionSet(Kr::SelectionSet(), variant);
    // toList() also gives an empty list for an invalid variant, so the type has to be checked as
    // well.
    EXPECT_EQ(variant.typeId(), QMetaType::QVariantList);
    EXPECT_TRUE(variant.toList().isEmpty());
}

} // namespace
