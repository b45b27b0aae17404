/*
 * Loads the built library as a host would, checks its add-in entry point and a sample of what it
 * registers, then unloads it and checks that the registrations are gone.
 */
#include "Foundation/AddIns/AddIn.h"
#include "Foundation/AddIns/CommandLineAction.h"
#include "Foundation/Object.h"
#include "Foundation/Test/TestMgr.h"
#include "Foundation/Text/TextCommandMgr.h"
#include "Replication/DataCatalog.h"

#include "UserFolders.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

// Keeps the library loaded for the length of a scope. A failed assertion returns from the test
// early, and the destructor still closes the handle.
struct Library {
    Library()
    {
        // The folders must be in place before dlopen, because the library reads the user's
        // settings while it loads.
        useTemporaryUserFolders("kvaddin-");
        handle = dlopen(KV_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    }
    void* handle = nullptr;
    ~Library()
    {
        if (handle)
            dlclose(handle);
    }
    template <class F>
    F function(const char* name) const
    {
        // Gives null when the library exports no such name, so callers check the result before
        // calling it.
        return reinterpret_cast<F>(dlsym(handle, name));
    }
};

} // namespace

TEST(AddInLoadTest, HostGetsOneAddInAndTheLibraryUnloadsCleanly)
{
    // Taken before loading, as the baseline for the comparison after the unload.
    const auto before = Kr::InterfaceRegister::registeredNames();
    {
        // The inner scope ends the library's life before the final checks; pointers such as addIn
        // must not be used beyond it.
        Library library;
        ASSERT_NE(library.handle, nullptr) << dlerror();
        auto getAddIn = library.function<Kr::GetIAddInFunction>("GetIAddIn");
        ASSERT_NE(getAddIn, nullptr);

        Kr::IAddIn* addIn = getAddIn();
        ASSERT_NE(addIn, nullptr);
        EXPECT_EQ(getAddIn(), addIn);

        auto* uiAddIn = dynamic_cast<Kr::IUIAddIn*>(addIn);
        ASSERT_NE(uiAddIn, nullptr);
        EXPECT_EQ(uiAddIn->getInterfaceId(), Kr::IUIAddIn::interfaceId());

        EXPECT_NE(Kr::InterfaceRegister::find("Test::NtfrLower"), nullptr);
        EXPECT_NE(Kr::InterfaceRegister::find("Kv::PostLoadExecuteTask"), nullptr);
        EXPECT_NE(Kr::InterfaceRegister::find("Kv::IChangeSelectionInputTextHandler"), nullptr);
        EXPECT_EQ(Kr::CommandLineAction::actions().size(), 8u);
        EXPECT_TRUE(Kr::Test::TestMgr::get().run(L"kvRaveriVozuNotifierTest").passed());
        EXPECT_NE(Kr::TextCommandMgr::get().findCommand(L"Orbicon.SetLocale"), nullptr);

        // After a full restart, a second initialize without a terminate between them must leave
        // the same data registry in place.
        addIn->terminate();
        addIn->initialize();
        auto* registry = Pw::DataRegistry::get();
        addIn->initialize();
        EXPECT_EQ(Pw::DataRegistry::get(), registry);
    }
    // Compares the whole list, so a leftover entry, a lost one or a changed order fails here.
    EXPECT_EQ(Kr::InterfaceRegister::registeredNames(), before);
    EXPECT_TRUE(Kr::CommandLineAction::actions().empty());
    EXPECT_EQ(Kr::Test::TestMgr::get().find(L"kvRaveriVozuNotifierTest"), nullptr);
    EXPECT_EQ(Kr::TextCommandMgr::get().findCommand(L"Orbicon.SetLocale"), nullptr);
    EXPECT_EQ(Kr::TextCommandMgr::get().findSubjectArea(L"Orbicon"), nullptr);
}
