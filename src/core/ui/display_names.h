#pragma once

// The names the main page and the pop-ups show for button functions: the function names of the main
// layout file, and the macro table's names for macro codes. Window thread only (the macro names change on
// the window thread alone).

#include "core/macros/macro_model.h"
#include "core/settings/button_function.h"
#include "core/skin/skin_layout.h"

namespace zeb {

class SkinAndMacroNames : public FunctionNameSource {
public:
    SkinAndMacroNames(const FunctionNames& functions, const MacroSet& macros)
        : functions_(functions), macros_(macros) {}

    std::u16string functionName(ButtonFunctionCode code) const override { return functions_.functionName(code); }
    std::u16string macroName(int macroIndex) const override { return macros_.nameOf(macroIndex); }

private:
    const FunctionNames& functions_;
    const MacroSet& macros_;
};

} // namespace zeb
