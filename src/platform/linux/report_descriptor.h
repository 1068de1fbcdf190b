#pragma once

// A small reader of HID report descriptors: per top-level collection, its usage page and usage and the
// report lengths the way the Windows HID parser states them in HIDP_CAPS (InputReportByteLength and the
// like), which the device link uses as the size of every report it sends and reads.
//
// Length rule (Windows): the bits of every main item of one kind (input, output, feature) are summed
// per report ID within the collection; the longest report, rounded up to whole bytes, plus one byte for
// the report ID gives the length. That byte is counted even when the collection uses no report IDs (the
// report then travels with a leading 0). A collection without reports of a kind has length 0 for it.
//
// Any byte sequence is accepted: truncated items end the parse, unknown items are skipped, lengths
// saturate at 65535. Pure function, any thread.

#include <cstdint>
#include <span>
#include <vector>

namespace zeb::platform {

struct ReportDescriptorCollection {
    std::uint16_t usagePage = 0;
    std::uint16_t usage = 0;
    std::uint16_t inputReportByteLength = 0;
    std::uint16_t outputReportByteLength = 0;
    std::uint16_t featureReportByteLength = 0;
    bool usesReportIds = false;               // some report of this collection carries a report ID
    std::vector<std::uint8_t> inputReportIds; // IDs of its input reports, ascending (0 when unnumbered)

    bool operator==(const ReportDescriptorCollection&) const = default;
};

std::vector<ReportDescriptorCollection> parseReportDescriptor(std::span<const std::uint8_t> descriptor);

} // namespace zeb::platform
