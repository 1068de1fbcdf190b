/*
 * Turns pipe-separated filter strings into Qt name filters and runs a modal QFileDialog set up
 * from a FileDialogRequest, returning the first chosen path or nothing.
 */
#include "gui/ui/file_dialog.h"

#include "gui/qt_text.h"

#include <QFileDialog>
#include <QStringList>

namespace zeb::gui {

// "Name(*.ext)|*.ext||" becomes Qt's "Name(*.ext) (*.ext)" lines.
QString qtFileFilter(std::u16string_view filter) {
    const QStringList parts = toQString(filter).split(u'|');
    QStringList lines;
    // Parts are read in name/pattern pairs, and a trailing odd part is ignored. For example,
    // "Text(*.txt)|*.txt;*.log||" splits into four parts and gives "Text(*.txt) (*.txt *.log)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        // The empty parts from the closing "||" end the list here.
        if (parts[i].isEmpty() || parts[i + 1].isEmpty())
            break;
        lines << QStringLiteral("%1 (%2)").arg(parts[i], QString(parts[i + 1]).replace(u';', u' '));
    }
    return lines.join(QStringLiteral(";;"));
}

std::optional<std::filesystem::path> runFileDialog(QWidget* owner, const FileDialogRequest& request) {
    QFileDialog dialog(owner);
    dialog.setAcceptMode(request.kind == FileDialogRequest::Kind::Save ? QFileDialog::AcceptSave
                                                                       : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.kind == FileDialogRequest::Kind::Save ? QFileDialog::AnyFile
                                                                     : QFileDialog::ExistingFile);
    dialog.setNameFilter(qtFileFilter(request.filter));
    dialog.setDirectory(QString::fromStdString(request.initialFolder.string()));
    if (!request.defaultExtension.empty())
        dialog.setDefaultSuffix(toQString(request.defaultExtension));
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    // Cancelling or an empty selection yields nullopt.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return std::filesystem::path(dialog.selectedFiles().front().toStdString());
}

} // namespace zeb::gui
