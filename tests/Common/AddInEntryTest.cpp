#include "AddIn/KvClientAddIn.h"

#include "Foundation/AddIns/AddIn.h"
#include "Foundation/Text/TextCommand.h"
#include "Foundation/Text/TextCommandMgr.h"

#include <gtest/gtest.h>

TEST(AddInEntryTest, IdentifiersAreTheFixedNarrowTexts)
{
    EXPECT_EQ(Kr::KvClientAddInIdentifier(), "RaveriVozu");
    auto* ignore = Kv::MissingXRefDIUtil::strIgnoreBUCompute();
    ASSERT_NE(ignore, nullptr);
    EXPECT_EQ(ignore, Kv::MissingXRefDIUtil::strIgnoreBUCompute());
    EXPECT_EQ(ignore->name(), "IgnoreBUCompute");
}

TEST(AddInEntryTest, TheAddInAnswersAsAUserInterfaceAddInOnly)
{
    auto* addIn = dynamic_cast<Kr::IUIAddIn*>(GetIAddIn());
    ASSERT_NE(addIn, nullptr);
    EXPECT_EQ(GetIAddIn(), GetIAddIn());
    EXPECT_EQ(addIn->queryInterface(Kr::IUIAddIn::interfaceId()), addIn);
    EXPECT_EQ(addIn->queryInterface(Kr::Object::interfaceId()), nullptr);
    Kr::InterfaceList ids;
    addIn->getInterfaces(ids);
    EXPECT_EQ(ids, Kr::InterfaceList{Kr::IUIAddIn::interfaceId()});
}

TEST(AddInEntryTest, TheSubjectAreaIsRegisteredWhileTheLibraryIsLoaded)
{
    auto* area = Kr::TextCommandMgr::get().findSubjectArea(L"KvRaveriVozu");
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->description(),
              L"Text commands that do common command in KvRaveriVozu used for transcript purposes");
    EXPECT_TRUE(area->hidden());
}
