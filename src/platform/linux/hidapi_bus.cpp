#include "platform/linux/hidapi_bus.h"

#include "platform/linux/report_descriptor.h"
#include "platform/linux/unique_fd.h"

#include <hidapi.h>

#include <fcntl.h>
#include <linux/hidraw.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace zeb::platform {

namespace {

// Larger than any report a hidraw node delivers; longer reports would be cut by the kernel anyway.
constexpr std::size_t kReadScratchBytes = 4096;
constexpr std::size_t kMaxDescriptorBytes = 65536;

// Feature reports go through hidapi; input reports are read from a descriptor of our own on the same node
// (each open of a hidraw node gets every report), so that a wait can poll it together with an eventfd
// that a stop request writes. hidapi's own descriptor is never read; the kernel drops what queues there
// once its small per-open buffer is full.
class HidapiDevice : public HidDevice {
public:
    HidapiDevice(hid_device* dev, int readFd, bool unnumbered, std::vector<std::uint8_t> acceptedIds)
        : dev_(dev), readFd_(readFd), wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), unnumbered_(unnumbered),
          acceptedIds_(std::move(acceptedIds)), scratch_(kReadScratchBytes) {}
    ~HidapiDevice() override { hid_close(dev_); }
    HidapiDevice(const HidapiDevice&) = delete;
    HidapiDevice& operator=(const HidapiDevice&) = delete;

    bool sendFeatureReport(std::span<const std::uint8_t> report) override {
        if (report.empty())
            return false;
        // hidapi allows one caller per handle at a time, reads excepted.
        std::scoped_lock lock(sendMutex_);
        return hid_send_feature_report(dev_, report.data(), report.size()) >= 0;
    }

    HidReadResult readInputReport(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) override {
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + timeout;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            const int ms = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
            const HidReadResult r = readOnce(buffer, ms, false);
            if (r.status != HidReadStatus::Timeout)
                return r;
            if (Clock::now() >= deadline)
                return r;
        }
    }

    HidReadResult waitInputReport(std::span<std::uint8_t> buffer, std::stop_token stop) override {
        if (readFd_.get() < 0 || wakeFd_.get() < 0)
            return HidDevice::waitInputReport(buffer, stop);
        std::uint64_t count = 0;
        [[maybe_unused]] auto drained = ::read(wakeFd_.get(), &count, sizeof count); // an earlier wait's stop
        const std::stop_callback wake(stop, [this] {
            const std::uint64_t one = 1;
            [[maybe_unused]] auto written = ::write(wakeFd_.get(), &one, sizeof one);
        });
        for (;;) {
            if (stop.stop_requested())
                return {HidReadStatus::Stopped, 0};
            const HidReadResult r = readOnce(buffer, -1, true);
            if (r.status != HidReadStatus::Timeout)
                return r;
        }
    }

private:
    // Waits up to `timeoutMs` (-1: no limit) for the node, and the eventfd when `wakeable`; reads one report.
    // Timeout when nothing of this collection was read (time up, a report of another collection, or the
    // eventfd woke it).
    HidReadResult readOnce(std::span<std::uint8_t> buffer, int timeoutMs, bool wakeable) {
        if (readFd_.get() < 0) {
            const int n = hid_read_timeout(dev_, scratch_.data(), scratch_.size(), timeoutMs);
            return n < 0 ? HidReadResult{HidReadStatus::Error, 0} : shape(buffer, n);
        }
        pollfd fds[2] = {{readFd_.get(), POLLIN, 0}, {wakeFd_.get(), POLLIN, 0}};
        const int ready = ::poll(fds, wakeable ? 2 : 1, timeoutMs);
        if (ready < 0)
            return {errno == EINTR ? HidReadStatus::Timeout : HidReadStatus::Error, 0};
        if (ready == 0 || (wakeable && (fds[1].revents & POLLIN)))
            return {HidReadStatus::Timeout, 0};
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL))
            return {HidReadStatus::Error, 0}; // unplugged
        const ssize_t n = ::read(readFd_.get(), scratch_.data(), scratch_.size());
        if (n < 0)
            return {errno == EAGAIN || errno == EINTR ? HidReadStatus::Timeout : HidReadStatus::Error, 0};
        return shape(buffer, static_cast<int>(n));
    }

    HidReadResult shape(std::span<std::uint8_t> buffer, int n) {
        if (n == 0)
            return {HidReadStatus::Timeout, 0};
        const auto got = std::span<const std::uint8_t>(scratch_.data(), static_cast<std::size_t>(n));
        if (const auto size = shapeInputReport(got, unnumbered_, acceptedIds_, buffer))
            return {HidReadStatus::Report, *size};
        return {HidReadStatus::Timeout, 0};
    }

    hid_device* dev_;
    UniqueFd readFd_; // ours, for input reports; closed after hidapi's handle
    UniqueFd wakeFd_; // eventfd written by a stop request
    bool unnumbered_;
    std::vector<std::uint8_t> acceptedIds_;
    std::vector<std::uint8_t> scratch_; // used by the one reading thread only
    std::mutex sendMutex_;
};

} // namespace

std::optional<std::size_t> shapeInputReport(std::span<const std::uint8_t> raw, bool unnumbered,
                                            std::span<const std::uint8_t> acceptedIds, std::span<std::uint8_t> out) {
    // Reports of the node's other collections are not this handle's business.
    if (!unnumbered && !acceptedIds.empty() &&
        (raw.empty() || !std::binary_search(acceptedIds.begin(), acceptedIds.end(), raw[0])))
        return std::nullopt;
    std::size_t size = 0;
    if (unnumbered && !out.empty())
        out[size++] = 0;
    const std::size_t copy = std::min(raw.size(), out.size() - size);
    std::copy_n(raw.begin(), copy, out.begin() + static_cast<std::ptrdiff_t>(size));
    return size + copy;
}

std::vector<std::uint8_t> readReportDescriptor(const std::string& hidrawPath) {
    const std::filesystem::path node(hidrawPath);
    {
        std::ifstream in(std::filesystem::path("/sys/class/hidraw") / node.filename() / "device/report_descriptor",
                         std::ios::binary);
        if (in) {
            std::vector<std::uint8_t> bytes;
            std::istreambuf_iterator<char> it(in), end;
            for (; it != end && bytes.size() < kMaxDescriptorBytes; ++it)
                bytes.push_back(static_cast<std::uint8_t>(*it));
            if (!bytes.empty())
                return bytes;
        }
    }
    const int fd = ::open(hidrawPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return {};
    std::vector<std::uint8_t> bytes;
    int size = 0;
    hidraw_report_descriptor desc{};
    if (::ioctl(fd, HIDIOCGRDESCSIZE, &size) == 0 && size > 0 && size <= HID_MAX_DESCRIPTOR_SIZE) {
        desc.size = static_cast<__u32>(size);
        if (::ioctl(fd, HIDIOCGRDESC, &desc) == 0)
            bytes.assign(desc.value, desc.value + size);
    }
    ::close(fd);
    return bytes;
}

HidapiBus::~HidapiBus() {
    if (initialised_)
        hid_exit();
}

bool HidapiBus::ensureInit() {
    std::call_once(initOnce_, [this] { initialised_ = hid_init() == 0; });
    return initialised_;
}

std::vector<HidInterfaceInfo> HidapiBus::enumerate() {
    std::vector<HidInterfaceInfo> out;
    if (!ensureInit())
        return out;
    hid_device_info* list = hid_enumerate(0, 0);

    // hidapi lists a node once per collection it recognises, nested ones included; we list it once per
    // top-level collection of its descriptor, in descriptor order, as Windows does.
    std::vector<std::string> paths;
    for (const hid_device_info* e = list; e; e = e->next)
        if (e->path && std::find(paths.begin(), paths.end(), e->path) == paths.end())
            paths.emplace_back(e->path);

    for (const std::string& path : paths) {
        const hid_device_info* first = nullptr;
        for (const hid_device_info* e = list; e && !first; e = e->next)
            if (e->path && path == e->path)
                first = e;
        const std::vector<ReportDescriptorCollection> collections = parseReportDescriptor(readReportDescriptor(path));
        if (!collections.empty()) {
            for (std::size_t i = 0; i < collections.size(); ++i) {
                const ReportDescriptorCollection& c = collections[i];
                out.push_back({path, first->vendor_id, first->product_id, static_cast<int>(i),
                               HidCaps{c.usagePage, c.usage, c.inputReportByteLength, c.outputReportByteLength,
                                       c.featureReportByteLength}});
            }
            continue;
        }
        // Descriptor unreadable: keep hidapi's view, without lengths.
        int index = 0;
        for (const hid_device_info* e = list; e; e = e->next)
            if (e->path && path == e->path)
                out.push_back({path, e->vendor_id, e->product_id, index++, HidCaps{e->usage_page, e->usage, 0, 0, 0}});
    }
    hid_free_enumeration(list);
    return out;
}

std::unique_ptr<HidDevice> HidapiBus::open(const HidInterfaceInfo& info, HidAccess /*access*/) {
    if (!ensureInit())
        return nullptr;
    // hidapi opens every node for reading and writing; the access asked for needs no narrower handle.
    hid_device* dev = hid_open_path(info.path.c_str());
    if (!dev)
        return nullptr;
    // -1 leaves the reads to hidapi (with timeouts); a stop then takes up to one timeout.
    const int readFd = ::open(info.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    const std::vector<ReportDescriptorCollection> collections = parseReportDescriptor(readReportDescriptor(info.path));
    bool unnumbered = false;
    std::vector<std::uint8_t> accepted;
    if (info.collectionIndex >= 0 && static_cast<std::size_t>(info.collectionIndex) < collections.size()) {
        const ReportDescriptorCollection& c = collections[static_cast<std::size_t>(info.collectionIndex)];
        unnumbered = !c.usesReportIds;
        if (collections.size() > 1)
            accepted = c.inputReportIds;
    }
    return std::make_unique<HidapiDevice>(dev, readFd, unnumbered, std::move(accepted));
}

bool HidapiBus::accessDenied(const HidInterfaceInfo& info) {
    // access() checks the real user, which is the user here (the program is never set-uid), and honours
    // the ACL entries the uaccess tag adds.
    if (::access(info.path.c_str(), R_OK | W_OK) == 0)
        return false;
    return errno == EACCES || errno == EPERM;
}

} // namespace zeb::platform
