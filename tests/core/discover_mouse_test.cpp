// Finding the mouse's two vendor collections among the system's HID interfaces.

#include "core/device/device_link.h"
#include "platform/fake/virtual_mouse.h"

#include <gtest/gtest.h>

#include <string>

namespace zeb {
namespace {

using platform::FakeHidBus;
using platform::HidCaps;
using platform::HidInterfaceInfo;
using platform::VirtualMouse;

// DiscoverMouse opens the interface matching kInputCaps as the read side and the one matching
// kFeatureCaps as the write side, as the assertions on readSide().caps and writeSide().caps show.
constexpr HidCaps kInputCaps{0xFF00, 1, 8, 0, 0};
constexpr HidCaps kFeatureCaps{0xFF01, 1, 0, 0, 8};

// Carries the mouse's own vendor and product ids, so only the caps decide which collection it is.
HidInterfaceInfo mouseInterface(const std::string& path, HidCaps caps) {
    return {path, kMouseVendorId, kMouseProductId, 0, caps};
}

// Its caps match neither vendor collection, so with the mouse's ids it stands for an ordinary
// collection of the mouse.
HidInterfaceInfo otherInterface(int n, std::uint16_t vendor = 0x046D, std::uint16_t product = 0xC077) {
    return {"/dev/other" + std::to_string(n), vendor, product, 0, HidCaps{1, 2, 5, 0, 0}};
}

class DiscoverMouseTest : public ::testing::Test {
protected:
    // Paths come from `next`, which keeps counting across calls, so every added interface gets its
    // own path.
    void addOthers(int count) {
        for (int i = 0; i < count; ++i)
            bus.addInterface(otherInterface(next++));
    }
    void addMouse(const std::string& path, HidCaps caps) { bus.addInterface(mouseInterface(path, caps)); }

    // The fake enumeration DiscoverMouse walks; it records each interface it opens.
    FakeHidBus bus;
    DeviceLink link;
    int next = 0;
};

// Indices run: others 0-2, feature 3, others 4-8, input 9, others 10-11. The search ends after
// index 9, and devicePath is the input's path, the later of the two found.
TEST_F(DiscoverMouseTest, CollectionsAtNonAdjacentIndicesAreBothOpenedAndThePathIsTheSecond) {
    addOthers(3);
    addMouse("/dev/m-feature", kFeatureCaps);
    addOthers(5);
    addMouse("/dev/m-input", kInputCaps);
    addOthers(2);
    ASSERT_TRUE(DiscoverMouse(bus, link));
    EXPECT_EQ(link.devicePath(), "/dev/m-input");
    EXPECT_NE(link.readSide().handle, nullptr);
    EXPECT_EQ(link.readSide().caps, kInputCaps);
    EXPECT_NE(link.writeSide().handle, nullptr);
    EXPECT_EQ(link.writeSide().caps, kFeatureCaps);
    // Stopped once both were seen, and only the mouse was opened (attributes come with the list).
    ASSERT_EQ(bus.opened().size(), 2u);
    EXPECT_EQ(bus.opened()[0].path, "/dev/m-feature");
    EXPECT_EQ(bus.opened()[1].path, "/dev/m-input");
}

// The limit counts every interface, not only the mouse's. With 99 others first, the input
// collection at index 99 is opened and the feature collection at 100 is not, so only the read side
// has a handle.
TEST_F(DiscoverMouseTest, OnlyTheFirstHundredInterfacesAreExamined) {
    addOthers(99);
    addMouse("/dev/m-input", kInputCaps);     // index 99: examined
    addMouse("/dev/m-feature", kFeatureCaps); // index 100: never
    ASSERT_TRUE(DiscoverMouse(bus, link));
    EXPECT_NE(link.readSide().handle, nullptr);
    EXPECT_EQ(link.writeSide().handle, nullptr);
    EXPECT_EQ(link.devicePath(), "/dev/m-input");

    // With 100 others first the mouse is never reached: DiscoverMouse returns false and nothing is
    // opened.
    FakeHidBus beyond;
    for (int i = 0; i < 100; ++i)
        beyond.addInterface(otherInterface(i));
    beyond.addInterface(mouseInterface("/dev/m-input", kInputCaps));
    DeviceLink untouched;
    EXPECT_FALSE(DiscoverMouse(beyond, untouched));
    EXPECT_EQ(untouched.devicePath(), "");
    EXPECT_TRUE(beyond.opened().empty());
}

// Only the product id differs, so the lookalike's feature caps make it neither the write side nor
// an opened interface.
TEST_F(DiscoverMouseTest, SameVendorOtherProductIsIgnored) {
    HidInterfaceInfo lookalike = otherInterface(0, kMouseVendorId, 0x0F98);
    lookalike.caps = kFeatureCaps;
    bus.addInterface(lookalike);
    addMouse("/dev/m-input", kInputCaps);
    ASSERT_TRUE(DiscoverMouse(bus, link));
    EXPECT_EQ(link.writeSide().handle, nullptr);
    EXPECT_EQ(link.devicePath(), "/dev/m-input");
    ASSERT_EQ(bus.opened().size(), 1u);
    EXPECT_EQ(bus.opened()[0].path, "/dev/m-input");
}

// A feature collection that fails to open still counts as found: the write side keeps its caps
// with no handle. Once the input collection is found the search ends, before the second feature
// interface.
TEST_F(DiscoverMouseTest, FailedOpenCountsAsSeenAndLeavesThatSideClosed) {
    bus.addInterface(mouseInterface("/dev/m-feature-locked", kFeatureCaps), /*opens=*/false);
    addMouse("/dev/m-input", kInputCaps);
    addMouse("/dev/m-feature", kFeatureCaps); // not reached: the loop stopped
    ASSERT_TRUE(DiscoverMouse(bus, link));
    EXPECT_EQ(link.writeSide().handle, nullptr);
    EXPECT_EQ(link.writeSide().caps, kFeatureCaps);
    EXPECT_NE(link.readSide().handle, nullptr);
    EXPECT_EQ(link.devicePath(), "/dev/m-input");
}

// A mouse whose nodes the user may not open is told apart from an absent mouse and from a failed open,
// and a later search that can open it clears the flag.
TEST_F(DiscoverMouseTest, CollectionsRefusedForLackOfPermissionAreReported) {
    addOthers(2);
    bus.addDeniedInterface(mouseInterface("/dev/m-input", kInputCaps));
    bus.addDeniedInterface(mouseInterface("/dev/m-feature", kFeatureCaps));
    // Both collections refused: the result is still true, accessDenied is set, nothing is opened,
    // and the path is the last mouse collection seen.
    ASSERT_TRUE(DiscoverMouse(bus, link));
    EXPECT_TRUE(link.accessDenied());
    EXPECT_EQ(link.readSide().handle, nullptr);
    EXPECT_EQ(link.writeSide().handle, nullptr);
    EXPECT_EQ(link.devicePath(), "/dev/m-feature");

    FakeHidBus permitted;
    permitted.addInterface(mouseInterface("/dev/m-input", kInputCaps));
    permitted.addInterface(mouseInterface("/dev/m-feature", kFeatureCaps));
    // The same link on a permitted bus shows the next search resets the flag.
    ASSERT_TRUE(DiscoverMouse(permitted, link));
    EXPECT_FALSE(link.accessDenied());
    EXPECT_NE(link.writeSide().handle, nullptr);
}

TEST_F(DiscoverMouseTest, OnlyTheMousesOwnVendorCollectionsCountForPermission) {
    // A refused interface of another device, or of the mouse's ordinary mouse collection (never opened),
    // says nothing about the driver's access; a failure for another reason is not a permission problem.
    bus.addDeniedInterface(otherInterface(0));
    // Mouse ids but neither vendor collection's caps, so this refusal leaves accessDenied false.
    bus.addDeniedInterface({"/dev/m-boot", kMouseVendorId, kMouseProductId, 0, HidCaps{1, 2, 5, 0, 0}});
    // Fails to open for a reason other than permission, so the read side stays closed without
    // setting the flag.
    bus.addInterface(mouseInterface("/dev/m-input", kInputCaps), /*opens=*/false);
    addMouse("/dev/m-feature", kFeatureCaps);
    ASSERT_TRUE(DiscoverMouse(bus, link));
    EXPECT_FALSE(link.accessDenied());
    EXPECT_EQ(link.readSide().handle, nullptr);
    EXPECT_NE(link.writeSide().handle, nullptr);
}

// Without both collections the search runs to the end of the list, so the path is the last mouse
// interface, /dev/m-boot, and not the opened input collection.
TEST_F(DiscoverMouseTest, WithoutBothCollectionsThePathIsTheLastMouseInterface) {
    addMouse("/dev/m-input", kInputCaps);
    bus.addInterface({"/dev/m-boot", kMouseVendorId, kMouseProductId, 0, HidCaps{1, 2, 5, 0, 0}});
    addOthers(4);
    ASSERT_TRUE(DiscoverMouse(bus, link));
    EXPECT_EQ(link.devicePath(), "/dev/m-boot");
    EXPECT_EQ(link.writeSide().handle, nullptr);
    EXPECT_NE(link.readSide().handle, nullptr);
}

TEST_F(DiscoverMouseTest, NoMouseLeavesTheLinkClosed) {
    addOthers(10);
    EXPECT_FALSE(DiscoverMouse(bus, link));
    EXPECT_EQ(link.readSide().handle, nullptr);
    EXPECT_EQ(link.writeSide().handle, nullptr);
}

// Both layouts of the vendor collections work end to end: a command reaches the firmware and a press
// comes back through the read handle.
class DiscoverLayoutTest : public ::testing::TestWithParam<VirtualMouse::Layout> {};

TEST_P(DiscoverLayoutTest, SendsAndReadsThroughTheOpenedCollections) {
    VirtualMouse mouse(GetParam());
    DeviceLink link;
    ASSERT_TRUE(DiscoverMouse(mouse, link));
    const auto write = link.writeSide();
    ASSERT_NE(write.handle, nullptr);
    // The report is sized from the write side's caps, and the firmware's button 4 code is expected
    // to read back as 31 afterwards.
    std::vector<std::uint8_t> report(write.caps.featureReportByteLength, 0);
    report[0] = 7, report[1] = 0x10, report[2] = 4, report[3] = 31;
    EXPECT_TRUE(write.handle->sendFeatureReport(report));
    EXPECT_EQ(mouse.firmware().buttonCode[4], 31);

    mouse.press(4); // the confirmation first
    mouse.press(4);
    const auto read = link.readSide();
    ASSERT_NE(read.handle, nullptr);
    std::vector<std::uint8_t> in(read.caps.inputReportByteLength);
    // A zero timeout only polls. The two presses give two queued reports, and a third read finds
    // none and reports Timeout.
    auto r = read.handle->readInputReport(in, std::chrono::milliseconds(0));
    ASSERT_EQ(r.status, platform::HidReadStatus::Report);
    EXPECT_EQ(in[0], 6);
    EXPECT_EQ(in[1], 0);
    r = read.handle->readInputReport(in, std::chrono::milliseconds(0));
    ASSERT_EQ(r.status, platform::HidReadStatus::Report);
    EXPECT_EQ(in[1], 0xF4);
    EXPECT_EQ(read.handle->readInputReport(in, std::chrono::milliseconds(0)).status, platform::HidReadStatus::Timeout);
    // In both layouts the path is the last interface the virtual mouse enumerates.
    EXPECT_EQ(link.devicePath(), mouse.enumerate().back().path);
}

// Runs the end-to-end test with both vendor collections on one node and with each on its own node.
INSTANTIATE_TEST_SUITE_P(Layouts, DiscoverLayoutTest,
                         ::testing::Values(VirtualMouse::Layout::SharedVendorNode,
                                           VirtualMouse::Layout::SeparateVendorNodes));

} // namespace
} // namespace zeb
