// Writes the macro files shipped with the program from default_macros.h:
//   macro_gen <resources folder>
// gives <resources>/skins/INI_EN/defMacro.dat, <resources>/skins/INI_CN/defMacro.dat,
// <resources>/Macro_EN.dat and <resources>/Macro_CN.dat. Existing files are replaced.

#include "core/app/sinks.h"
#include "core/macros/macro_file.h"
#include "platform/api/private_profile.h"
#include "tools/macro-gen/default_macros.h"

#include <cstdio>
#include <filesystem>
#include <string_view>

namespace {

class StderrMessages : public zeb::MessageSink {
public:
    void showMessage(std::u16string_view) override { std::fputs("macro_gen: message from the macro files\n", stderr); }
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: macro_gen <resources folder>\n", stderr);
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path resources = argv[1];
    zeb::platform::PrivateProfile ini;
    StderrMessages messages;
    for (const zeb::Language language : {zeb::Language{1}, zeb::Language{0}}) {
        zeb::MacroSet set;
        zeb::tools::fillDefaultMacros(set, language);
        zeb::MacroFiles files(ini, messages, set);
        for (const fs::path& file :
             {zeb::defaultMacroPathFor(resources / "skins", language), zeb::userMacroPathFor(resources, language)}) {
            fs::create_directories(file.parent_path());
            fs::remove(file); // written afresh, not merged into an older file
            if (!files.writeMacroFile(file)) {
                std::fprintf(stderr, "macro_gen: cannot write %s\n", file.c_str());
                return 1;
            }
            std::printf("%s\n", file.c_str());
        }
    }
    return 0;
}
