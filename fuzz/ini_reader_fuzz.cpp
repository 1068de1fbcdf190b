// libFuzzer target for the INI reader: any bytes must parse without a crash, serialise back to exactly
// the same bytes, and take a key write that then reads back.

#include "core/text/decimal.h"
#include "platform/linux/ini_document.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using zeb::platform::IniDocument;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    IniDocument doc = IniDocument::parse(bytes);
    if (doc.serialize() != bytes)
        std::abort();

    for (std::u16string_view section : {u"Init", u"Config1", u"Macros", u"BUTTONPOS", u""})
        for (std::u16string_view key : {u"CurConfig", u"K1", u"macroNum", u"0", u""})
            if (auto value = doc.value(section, key))
                (void)zeb::wtoi(*value);

    doc.set(u"Config1", u"K1", u"17");
    doc.set(u"NewSection", u"key", u" quoted \"x\" ");
    const std::string written = doc.serialize();
    const IniDocument again = IniDocument::parse(written);
    if (again.value(u"Config1", u"K1") != u"17" || again.value(u"NewSection", u"key") != u"quoted \"x\"")
        std::abort();
    if (again.serialize() != written)
        std::abort();
    return 0;
}
