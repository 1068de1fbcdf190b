// Report lengths from report descriptors, the way Windows states them in HIDP_CAPS.

#include "platform/fake/virtual_mouse.h"
#include "platform/linux/hidapi_bus.h"
#include "platform/linux/report_descriptor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace zeb::platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A boot-protocol mouse without report IDs: 3 button bits, 5 padding bits, X, Y, wheel bytes.
const Bytes kBootMouse = {
    0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x09, 0x01, 0xA1, 0x00, 0x05, 0x09, 0x19, 0x01, 0x29, 0x03, 0x15, 0x00,
    0x25, 0x01, 0x95, 0x03, 0x75, 0x01, 0x81, 0x02, 0x95, 0x01, 0x75, 0x05, 0x81, 0x03, 0x05, 0x01, 0x09, 0x30,
    0x09, 0x31, 0x09, 0x38, 0x15, 0x81, 0x25, 0x7F, 0x75, 0x08, 0x95, 0x03, 0x81, 0x06, 0xC0, 0xC0,
};

TEST(ReportDescriptorTest, VirtualMouseVendorCollections) {
    const auto d = VirtualMouse::vendorReportDescriptor();
    const auto c = parseReportDescriptor(d);
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0].usagePage, 0xFF00);
    EXPECT_EQ(c[0].usage, 1);
    EXPECT_EQ(c[0].inputReportByteLength, VirtualMouse::kInputReportByteLength);
    EXPECT_EQ(c[0].featureReportByteLength, 0);
    EXPECT_EQ(c[0].inputReportIds, (std::vector<std::uint8_t>{5, 6}));
    EXPECT_TRUE(c[0].usesReportIds);
    EXPECT_EQ(c[1].usagePage, 0xFF01);
    EXPECT_EQ(c[1].inputReportByteLength, 0);
    EXPECT_EQ(c[1].featureReportByteLength, VirtualMouse::kFeatureReportByteLength);
    EXPECT_TRUE(c[1].inputReportIds.empty());
}

TEST(ReportDescriptorTest, UnnumberedReportsStillCountTheReportIdByte) {
    const auto c = parseReportDescriptor(kBootMouse);
    ASSERT_EQ(c.size(), 1u); // the nested physical collection belongs to the top-level one
    EXPECT_EQ(c[0].usagePage, 1);
    EXPECT_EQ(c[0].usage, 2);
    EXPECT_EQ(c[0].inputReportByteLength, 5); // 4 data bytes + the report-ID byte Windows always adds
    EXPECT_FALSE(c[0].usesReportIds);
    EXPECT_EQ(c[0].inputReportIds, (std::vector<std::uint8_t>{0}));
}

TEST(ReportDescriptorTest, LongestReportPerIdRoundedUpAndGlobalsRestoredByPop) {
    const Bytes d = {
        0x06, 0x00, 0xFF, 0x0A, 0x01, 0x00, 0xA1, 0x01, // 2-byte usage 1 on page 0xFF00
        0x85, 0x01, 0x75, 0x01, 0x95, 0x0B, 0x81, 0x02, // ID 1: 11 bits -> 2 bytes
        0xA4,                                           // push (size 1, count 11, ID 1)
        0x85, 0x02, 0x75, 0x08, 0x95, 0x05, 0x81, 0x02, // ID 2: 5 bytes
        0x91, 0x02,                                     // output ID 2: 5 bytes
        0xB4,                                           // pop: back to ID 1, 1 x 11
        0x81, 0x02,                                     // ID 1: another 11 bits -> 22 bits, 3 bytes
        0xC0, 0x0B, 0x02, 0x00, 0x01, 0xFF, // 4-byte usage: page 0xFF01, usage 2 (the global page is 0xFF00)
        0xA1, 0x01, 0x75, 0x08, 0x96, 0x00, 0x01, 0xB1, 0x02, 0xC0, // 256 feature bytes, no ID
    };
    const auto c = parseReportDescriptor(d);
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0].inputReportByteLength, 6); // ID 2's 5 bytes beat ID 1's 3 bytes
    EXPECT_EQ(c[0].outputReportByteLength, 6);
    EXPECT_EQ(c[0].inputReportIds, (std::vector<std::uint8_t>{1, 2}));
    EXPECT_EQ(c[1].usagePage, 0xFF01);
    EXPECT_EQ(c[1].usage, 2);
    EXPECT_EQ(c[1].featureReportByteLength, 257);
    EXPECT_TRUE(c[1].usesReportIds) << "the report ID is a global item and carries over";
}

TEST(ReportDescriptorTest, MalformedInputGivesWhatWasCompleteAndSaturates) {
    // Truncated in the middle of the second collection's item.
    Bytes d(VirtualMouse::vendorReportDescriptor().begin(), VirtualMouse::vendorReportDescriptor().end());
    d.resize(d.size() - 4);
    EXPECT_EQ(parseReportDescriptor(d).size(), 1u);
    // Huge size x count saturates at 65535 instead of wrapping.
    const Bytes huge = {0x09, 0x01, 0xA1, 0x01, 0x77, 0xFF, 0xFF, 0xFF, 0xFF, 0x97,
                        0xFF, 0xFF, 0xFF, 0xFF, 0x81, 0x02, 0x81, 0x02, 0xC0};
    const auto c = parseReportDescriptor(huge);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].inputReportByteLength, 0xFFFF);
    // Unbalanced end collections, stray main items and a long item are skipped.
    const Bytes odd = {0xC0, 0x81, 0x02, 0xFE, 0x02, 0x10, 0xAA, 0xBB, 0x09, 0x02, 0xA1, 0x01, 0xC0, 0xC0};
    const auto o = parseReportDescriptor(odd);
    ASSERT_EQ(o.size(), 1u);
    EXPECT_EQ(o[0].usage, 2);
    EXPECT_TRUE(parseReportDescriptor({}).empty());
}

TEST(ReportDescriptorTest, HidrawNodeThatDoesNotExistHasNoDescriptor) {
    EXPECT_TRUE(readReportDescriptor("/dev/hidraw-none-such").empty());
}

TEST(HidapiBusTest, ReportsAreShapedLikeThoseOfAPerCollectionHandle) {
    const Bytes ids = {5, 6};
    struct Case {
        const char* what;
        Bytes raw;
        bool unnumbered;
        Bytes accepted;
        std::size_t room;
        std::optional<Bytes> expected;
    };
    const Case cases[] = {
        {"numbered, own ID", {6, 0, 1}, false, ids, 8, Bytes{6, 0, 1}},
        {"numbered, other collection's ID", {7, 0, 1}, false, ids, 8, std::nullopt},
        {"numbered, node of one collection", {9, 1}, false, {}, 8, Bytes{9, 1}},
        {"unnumbered gets a leading 0", {1, 2, 3, 4}, true, {}, 8, Bytes{0, 1, 2, 3, 4}},
        {"cut to the buffer", {5, 0xF1, 3, 4, 5}, false, ids, 2, Bytes{5, 0xF1}},
        {"unnumbered cut", {1, 2, 3}, true, {}, 2, Bytes{0, 1}},
    };
    for (const Case& c : cases) {
        Bytes out(c.room, 0xEE);
        const auto n = shapeInputReport(c.raw, c.unnumbered, c.accepted, out);
        ASSERT_EQ(n.has_value(), c.expected.has_value()) << c.what;
        if (n) {
            out.resize(*n);
            EXPECT_EQ(out, *c.expected) << c.what;
        }
    }
}

TEST(HidapiBusTest, EnumeratesThisSystemWithoutFailing) {
    HidapiBus bus;
    // The machines that run the tests have no mouse; what is there must be listed consistently.
    for (const HidInterfaceInfo& info : bus.enumerate()) {
        EXPECT_FALSE(info.path.empty());
        EXPECT_GE(info.collectionIndex, 0);
    }
    EXPECT_EQ(bus.open(HidInterfaceInfo{"/dev/hidraw-none-such", 1, 2, 0, {}}, HidAccess::Read), nullptr);
}

} // namespace
} // namespace zeb::platform
