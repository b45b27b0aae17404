// The handles' part of the load order: every handle, record and handle event that has an identity
// of its own is known to the interface register while the library is loaded, and none after it
// unloads.

#include "Foundation/Object.h"
#include "Foundation/UniqueString.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

// The catalogue of the handles' load order, the message family that shares its place included.
const char* const handleRegistrations[] = {
    "Kv::AngleManipulator",
    "Kv::AngleManipulatorPlacementData",
    "Kv::CircularAngleManipulatorPlacementData",
    "Kv::CircularCountManipulatorPlacementData",
    "Kv::CircularGridManipulatorPlacementData",
    "Kv::DiameterManipulator",
    "Kv::DiameterManipulatorPlacementData",
    "Kv::DistanceManipulator",
    "Kv::ManipulatorEvent",
    "Kv::ManipulatorChangeEvent",
    "Kv::ManipulatorStateChangeEvent",
    "Kv::ManipulatorPlacementQueryEvent",
    "Kv::ManipulatorCommandInputSetEvent",
    "Kv::FilletManipulator",
    "Kv::FilletManipulatorPlacementData",
    "Kv::FilletManipulatorEvent",
    "Kv::FlipManipulator",
    "Kv::FlipManipulatorPlacementData",
    "Kv::FlipManipulatorEvent",
    "Kv::HoleDepthManipulator",
    "Kv::HoleDepthManipulatorPlacementData",
    "Kv::LinearCountManipulator",
    "Kv::LinearCountManipulatorPlacementData",
    "Kv::LinearManipulator",
    "Kv::LinearManipulatorPlacementData",
    "Kv::Manipulator",
    "Kv::ManipulatorPlacementData",
    "Kv::ManipulatorReferenceData",
    "Kv::MultiInputManipulator",
    "Kv::NonUniformScalingManipulator",
    "Kv::NonUniformScalingManipulatorPlacementData",
    "Kv::OffsetOnPlaneManipulator",
    "Kv::OffsetOnPlaneManipulatorPlacementData",
    "Kv::OneDGridManipulatorPlacementData",
    "Kv::PlanarMotionManipulator",
    "Kv::PlanarMotionManipulatorPlacementData",
    "Kv::PlanarMoveManipulator",
    "Kv::PlanarMoveManipulatorPlacementData",
    "Kv::PointOnLineManipulator",
    "Kv::PointOnLineManipulatorPlacementData",
    "Kv::PointOnLineReferenceData",
    "Kv::PositionManipulator",
    "Kv::PositionManipulatorPlacementData",
    "Kv::PositionManipulatorSnapBeginEvent",
    "Kv::RadiusManipulator",
    "Kv::RadiusManipulatorPlacementData",
    "Kv::RectangularGridManipulatorPlacementData",
    "Kv::RotationManipulator",
    "Kv::RotationManipulatorPlacementData",
    "Kv::RotationManipulatorChangeEvent",
    "Kv::ScaleLinearManipulator",
    "Kv::ScaleLinearManipulatorPlacementData",
    "Kv::ScaleNonPropManipulator",
    "Kv::ScaleNonPropManipulatorPlacementData",
    "Kv::ScalePlaneManipulator",
    "Kv::ScalePlaneManipulatorPlacementData",
    "Kv::ScaleUniformManipulator",
    "Kv::ScaleUniformManipulatorPlacementData",
    "Kv::SingleDistanceChamferManipulator",
    "Kv::ChamferDistanceManipulatorPlacementData",
    "Kv::StationaryManipulator",
    "Kv::StationaryManipulatorPlacementData",
    "Kv::UsesManipulator",
    "FakeMouseMoveEventTask",
    "Kv::AlertMessage",
    "Kv::Message",
};

// The library reads the user's settings while it loads, so the process gets folders of its own first.
void useTemporaryUserFolders()
{
    const auto root = std::filesystem::temp_directory_path() / ("kvhandles-" + std::to_string(::getpid()));
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        const auto folder = root / name;
        std::filesystem::create_directories(folder);
        ::setenv(name, folder.c_str(), 1);
    }
}

} // namespace

TEST(HandleRegistrationsLoadTest, EveryHandleKindIsKnownWhileLoadedAndNoneAfterUnloading)
{
    useTemporaryUserFolders();
    void* library = dlopen(KV_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();

    for (const char* name : handleRegistrations) {
        const Kr::InterfaceQuery query = Kr::InterfaceRegister::find(name);
        ASSERT_NE(query, nullptr) << name;
        // The query answers for the class it is registered under.
        EXPECT_TRUE(query(Kr::UniqueString::find(name), nullptr)) << name;
    }
    // The kinds without an identity of their own answer as their bases and have no entry.
    for (const char* name : {"Kv::CircularAngleManipulator", "Kv::CoupledAngleManipulator", "Kv::OneDGridManipulator",
                             "Kv::CircularGridManipulator", "Kv::RectangularGridManipulator"})
        EXPECT_EQ(Kr::InterfaceRegister::find(name), nullptr) << name;

    dlclose(library);
    for (const char* name : handleRegistrations)
        EXPECT_EQ(Kr::InterfaceRegister::find(name), nullptr) << name;
}
