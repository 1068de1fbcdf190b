#pragma once

// The standard file dialog for the header's profile files and the macro panel's macro files.

#include "core/ui/main_window_actions.h"

#include <QString>

#include <filesystem>
#include <optional>
#include <string_view>

class QWidget;

namespace zeb::gui {

// A "Name(*.ext)|*.ext||" filter as Qt's name filters ("Name(*.ext) (*.ext)", one per pair, ";;" between).
QString qtFileFilter(std::u16string_view filter);

// Runs the dialog `request` describes, owned by `owner`; the chosen file, or none when it was cancelled.
std::optional<std::filesystem::path> runFileDialog(QWidget* owner, const FileDialogRequest& request);

} // namespace zeb::gui
