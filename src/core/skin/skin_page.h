#pragma once

#include <cstdint>

namespace zeb {

// The page of the main window that is shown; each page has its own cells and pictures.
enum class SkinPage : std::int32_t { Main = 0, Advanced = 1, Color = 2 };

} // namespace zeb
