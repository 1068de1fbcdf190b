/*
 * Walks a HID report descriptor item by item, keeping the global state (usage page, report size,
 * count and ID, saved and restored by Push and Pop) and the first usage before each main item.
 * Each outermost collection becomes one ReportDescriptorCollection. Main items inside it add size
 * times count bits to a total per kind and report ID in CollectionBits. When that collection ends,
 * byteLength turns the totals into lengths and the record is appended. Nested collections fold
 * their reports into the enclosing top-level one.
 */
#include "platform/linux/report_descriptor.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>

namespace zeb::platform {

namespace {

// Item prefixes with the size bits masked off (HID 1.11, 6.2.2).
constexpr std::uint8_t kTagMask = 0xFC;
constexpr std::uint8_t kLongItemPrefix = 0xFE;
constexpr std::uint8_t kInput = 0x80;
constexpr std::uint8_t kOutput = 0x90;
constexpr std::uint8_t kFeature = 0xB0;
constexpr std::uint8_t kCollection = 0xA0;
constexpr std::uint8_t kEndCollection = 0xC0;
constexpr std::uint8_t kUsagePage = 0x04;
constexpr std::uint8_t kReportSize = 0x74;
constexpr std::uint8_t kReportId = 0x84;
constexpr std::uint8_t kReportCount = 0x94;
constexpr std::uint8_t kPush = 0xA4;
constexpr std::uint8_t kPop = 0xB4;
constexpr std::uint8_t kUsage = 0x08;

// Pushes beyond this depth are dropped, so a descriptor of endless pushes cannot grow the stack
// without bound.
constexpr std::size_t kMaxPushDepth = 64;
// Sums are capped well below overflow; anything this large saturates the 16-bit length anyway.
constexpr std::uint64_t kBitCap = std::uint64_t{1} << 40;

// Global item state that Push saves and Pop restores; it is not reset at a collection, so a report
// ID or size carries over into the next one.
struct Globals {
    std::uint32_t usagePage = 0;
    std::uint32_t reportSize = 0;
    std::uint32_t reportCount = 0;
    std::uint8_t reportId = 0;
    bool reportIdSet = false;
};

enum Kind { KindInput = 0, KindOutput = 1, KindFeature = 2, KindCount = 3 };

// Bits per report ID of the collection being read.
struct CollectionBits {
    // Indexed [kind][report ID]; seen tells a report of 0 bits apart from no report at all.
    std::array<std::array<std::uint64_t, 256>, KindCount> bits{};
    std::array<std::array<bool, 256>, KindCount> seen{};
};

// Example: input ID 1 with size 8 and count 3 sums to 24 bits, and ID 2 sums to 25; the longest,
// 25, gives (25+7)/8 = 4 bytes, plus 1 for the ID, so 5.
std::uint16_t byteLength(const CollectionBits& c, Kind kind) {
    std::uint64_t longest = 0;
    bool any = false;
    for (std::size_t id = 0; id < 256; ++id) {
        if (c.seen[kind][id]) {
            any = true;
            longest = std::max(longest, c.bits[kind][id]);
        }
    }
    if (!any)
        return 0;
    const std::uint64_t bytes = (longest + 7) / 8 + 1;
    return static_cast<std::uint16_t>(std::min<std::uint64_t>(bytes, std::numeric_limits<std::uint16_t>::max()));
}

} // namespace

std::vector<ReportDescriptorCollection> parseReportDescriptor(std::span<const std::uint8_t> d) {
    std::vector<ReportDescriptorCollection> out;
    Globals globals;
    std::vector<Globals> stack;
    // The first usage since the last main item, and whether its page came with it (4-byte usage).
    bool haveUsage = false;
    std::uint32_t usage = 0;
    bool usageHasPage = false;
    int depth = 0;
    CollectionBits bits;
    ReportDescriptorCollection current;

    std::size_t pos = 0;
    while (pos < d.size()) {
        const std::uint8_t prefix = d[pos];
        if (prefix == kLongItemPrefix) {
            // A long item needs its size byte, or the parse ends. The prefix, size byte, long tag
            // byte and data are skipped; a size running past the end leaves pos beyond d.size(),
            // which ends the loop.
            if (pos + 1 >= d.size())
                break;
            pos += 3 + std::size_t{d[pos + 1]};
            continue;
        }
        // Size code 3 means four data bytes, so codes 0..3 give 0, 1, 2 and 4 bytes, read
        // little-endian.
        const std::size_t size = (prefix & 0x03) == 3 ? 4 : (prefix & 0x03);
        if (pos + 1 + size > d.size())
            break;
        std::uint32_t data = 0;
        for (std::size_t i = 0; i < size; ++i)
            data |= std::uint32_t{d[pos + 1 + i]} << (8 * i);
        pos += 1 + size;

        const std::uint8_t tag = prefix & kTagMask;
        switch (tag) {
        case kUsagePage:
            globals.usagePage = data;
            break;
        case kReportSize:
            globals.reportSize = data;
            break;
        case kReportCount:
            globals.reportCount = data;
            break;
        case kReportId:
            globals.reportId = static_cast<std::uint8_t>(data);
            globals.reportIdSet = true;
            break;
        case kPush:
            if (stack.size() < kMaxPushDepth)
                stack.push_back(globals);
            break;
        case kPop:
            if (!stack.empty()) {
                globals = stack.back();
                stack.pop_back();
            }
            break;
        case kUsage:
            // Only the first usage before a main item counts; a 4-byte usage carries its page in
            // the high 16 bits, e.g. 0x00010002 gives page 1, usage 2, ahead of the global page.
            if (!haveUsage) {
                haveUsage = true;
                usage = data;
                usageHasPage = size == 4;
            }
            break;
        case kCollection:
            // Only an outermost collection resets the bits and starts a new record; the cap on
            // depth keeps the counter from overflowing on deeply nested input.
            if (depth == 0) {
                bits = CollectionBits{};
                current = ReportDescriptorCollection{};
                if (haveUsage) {
                    current.usagePage = static_cast<std::uint16_t>(usageHasPage ? usage >> 16 : globals.usagePage);
                    current.usage = static_cast<std::uint16_t>(usage);
                }
            }
            if (depth < std::numeric_limits<int>::max())
                ++depth;
            haveUsage = false;
            break;
        case kEndCollection:
            // An End Collection with no open collection is ignored.
            if (depth > 0 && --depth == 0) {
                current.inputReportByteLength = byteLength(bits, KindInput);
                current.outputReportByteLength = byteLength(bits, KindOutput);
                current.featureReportByteLength = byteLength(bits, KindFeature);
                for (std::size_t id = 0; id < 256; ++id)
                    if (bits.seen[KindInput][id])
                        current.inputReportIds.push_back(static_cast<std::uint8_t>(id));
                out.push_back(std::move(current));
                current = ReportDescriptorCollection{};
            }
            haveUsage = false;
            break;
        case kInput:
        case kOutput:
        case kFeature:
            // Main items outside any collection count toward nothing. Reports with no Report ID
            // item go under ID 0. Both the item's bits and the running total are capped at
            // kBitCap, so a size and a count near 2^32 cannot overflow the sum.
            if (depth > 0) {
                const Kind kind = tag == kInput ? KindInput : tag == kOutput ? KindOutput : KindFeature;
                const std::uint8_t id = globals.reportIdSet ? globals.reportId : 0;
                const std::uint64_t itemBits =
                    std::min(std::uint64_t{globals.reportSize} * std::uint64_t{globals.reportCount}, kBitCap);
                bits.bits[kind][id] = std::min(bits.bits[kind][id] + itemBits, kBitCap);
                bits.seen[kind][id] = true;
                if (globals.reportIdSet)
                    current.usesReportIds = true;
            }
            haveUsage = false;
            break;
        default:
            break; // other global and local items do not change the lengths
        }
    }
    return out;
}

} // namespace zeb::platform
