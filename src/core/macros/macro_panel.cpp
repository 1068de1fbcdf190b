/*
 * Drives the macro controls of the advanced page, keeping the list rows, the name box, the repeat
 * box and the event list in step with the shared MacroSet and with the macro files. In this file,
 * slots and macroCount are changed only under the set's mutex, while view state and currentMacro
 * are changed without it. Most actions that replace or rearrange macros first end a running
 * recording through endRecording. Apply, the factory reset and an export write macro files through
 * MacroFiles.
 */
#include "core/macros/macro_panel.h"

#include "core/app/sinks.h"
#include "core/text/decimal.h"

#include <algorithm>

namespace zeb {

void MacroPanel::refreshMacroList() {
    view_.macroList.clear();
    for (int i = 0; i < macros_.macroCount; ++i)
        view_.macroList.rows.push_back(macros_.nameOf(i));
    // With no macros the list stays empty and currentMacro keeps its value.
    if (macros_.macroCount == 0)
        return;
    // Clamps the remembered macro to the rows: currentMacro 7 with 3 macros selects row 2, and a
    // negative value selects row 0.
    const int r = std::max(0, std::min(macros_.currentMacro, view_.macroList.rowCount() - 1));
    macros_.currentMacro = r;
    view_.macroList.select(r);
    selectMacro();
}

void MacroPanel::selectMacro() {
    if (!view_.macroList.hasSelection())
        return;
    const int row = view_.macroList.selected;
    // The row index is the slot index, since the rows are built from slots 0..macroCount-1 in
    // order.
    macros_.currentMacro = row;
    view_.nameText = view_.macroList.rows[static_cast<std::size_t>(row)];
    eventList_.showMacro(row);
}

void MacroPanel::onMacroListRowClicked(int row) {
    endRecording();
    view_.macroList.select(row);
    selectMacro();
}

MacroDialog MacroPanel::onAdvancedCell(int cell) {
    switch (cell) {
    // Import and export only end the recording here; the returned kind tells the caller which
    // dialog is wanted.
    case advanced_cells::kImportCell:
        endRecording();
        return MacroDialog::Import;
    case advanced_cells::kExportCell:
        endRecording();
        return MacroDialog::Export;
    case advanced_cells::kNewMacroCell:
        newMacro();
        break;
    case advanced_cells::kDeleteMacroCell:
        deleteMacro();
        break;
    case advanced_cells::kRecordCell:
        if (recorder_.state().recording)
            recorder_.stopRecording();
        else
            recorder_.startRecording();
        break;
    case advanced_cells::kApplyCell:
        apply();
        break;
    case advanced_cells::kRepeatCell:
        switchRepeat();
        break;
    case advanced_cells::kHoldToRepeatCell:
        // Reaches config.ini with the next save of the profile.
        state_.settings.macroMode2 = state_.settings.macroMode2 == 0 ? 1 : 0;
        break;
    default:
        break;
    }
    return MacroDialog::None;
}

MacroFileCheck MacroPanel::importMacros(const std::filesystem::path& file) {
    const CheckedMacroFile read = files_.readChecked(file);
    // A file that fails its check changes nothing, not even a running recording, and the check
    // goes back to the caller to report.
    if (!read.check.ok())
        return read.check;
    endRecording();
    files_.useMacros(read);
    refreshMacroList();
    window_.invalidateMainWindow();
    return {};
}

void MacroPanel::endRecording() {
    if (!recorder_.state().recording)
        return;
    recorder_.stopRecording();
    window_.invalidateMainWindow(); // the record cell's caption and look
}

bool MacroPanel::exportMacros(const std::filesystem::path& file) {
    return files_.saveMacroFile(file, state_.language);
}

void MacroPanel::newMacro() {
    endRecording();
    const std::u16string typed = view_.nameText;
    view_.focusRequest = MacroControl::MacroList;
    // Focus moves to the list even when nothing is added, that is at 12 macros or with an empty
    // name.
    if (macros_.macroCount >= kMacroSlots || typed.empty())
        return;
    // Compare what the slot would hold, so a long name finds the macro it was cut to instead of adding a
    // second macro of the same name.
    const std::u16string name = fitMacroName(typed);
    // Linear search by the fitted name; when no macro matches, i ends at macroCount, the first
    // free slot.
    int i = 0;
    while (i < macros_.macroCount && macros_.nameOf(i) != name)
        ++i;
    macros_.currentMacro = i;
    if (i == macros_.macroCount) {
        {
            std::scoped_lock lock(macros_.mutex);
            // The slot may still hold a deleted macro's name and events; the name is overwritten
            // and eventCount 0 hides the old events.
            MacroRecord& record = macros_.slots[static_cast<std::size_t>(i)];
            setMacroName(record, name);
            record.repeatEnabled = 0;
            record.repeatCount = 1;
            record.eventCount = 0;
            ++macros_.macroCount;
        }
        // The new macro has no events, so the event list is emptied without calling selectMacro;
        // the name box keeps the text as typed.
        eventList_.clearRows();
        view_.macroList.rows.push_back(name);
        view_.macroList.select(i);
    } else {
        // The found macro is shown at once, so every control agrees with the selected row.
        view_.macroList.select(i);
        selectMacro();
    }
}

void MacroPanel::deleteMacro() {
    // A delete during a recording is refused, whereas the other actions end the recording.
    if (view_.macroList.rowCount() == 0 || recorder_.state().recording || !view_.macroList.hasSelection())
        return;
    const int c = view_.macroList.selected;
    const int count = macros_.macroCount;
    if (c >= count)
        return;
    {
        std::scoped_lock lock(macros_.mutex);
        // Shifts the later macros down one slot: with 4 macros, deleting row 1 moves slots 2 and 3
        // into 1 and 2, and slot 3 becomes the freed one.
        std::move(macros_.slots.begin() + c + 1, macros_.slots.begin() + count, macros_.slots.begin() + c);
        // The freed slot keeps its name and events but no longer repeats or plays anything.
        MacroRecord& freed = macros_.slots[static_cast<std::size_t>(count - 1)];
        freed.repeatEnabled = 0;
        freed.repeatCount = 1;
        freed.eventCount = 0;
        macros_.macroCount = static_cast<std::int16_t>(std::max(count - 1, 0));
    }
    view_.macroList.rows.erase(view_.macroList.rows.begin() + c);
    // The selection moves to the previous row, or stays at row 0 when the first row was deleted.
    const int d = c > 0 ? c - 1 : 0;
    view_.macroList.select(d);
    macros_.currentMacro = d;
    if (view_.macroList.rowCount() > 0) {
        view_.nameText = view_.macroList.rows[static_cast<std::size_t>(d)];
    } else {
        view_.nameText.clear();
        view_.showRepeatOff();
    }
    eventList_.showMacro(d);
}

void MacroPanel::apply() {
    // A running recording ends first: until then its macro holds no events, and Apply would save it so.
    endRecording();
    // Clamps to 1..65535, the range of the 16-bit field: 0 or a negative number gives 1 and the
    // box shows "1", and 70000 gives 65535.
    std::int32_t n = wtoi(view_.repeatText);
    if (n < 1) {
        n = 1;
        view_.repeatText.assign(1, u'1');
    } else if (n > 65535) {
        n = 65535;
        view_.repeatText = formatDecimal(n);
    }
    if (isMacroSlot(macros_.currentMacro)) {
        std::scoped_lock lock(macros_.mutex);
        macros_.slots[static_cast<std::size_t>(macros_.currentMacro)].repeatCount = static_cast<std::uint16_t>(n);
    }
    // The save writes every macro, not only the one whose count changed; saveMacroFile shows any
    // failure to the user.
    files_.saveMacroFile(files_.userMacroPath(), state_.language);
}

void MacroPanel::switchRepeat() {
    if (!isMacroSlot(macros_.currentMacro))
        return;
    MacroRecord& record = macros_.slots[static_cast<std::size_t>(macros_.currentMacro)];
    {
        std::scoped_lock lock(macros_.mutex);
        // Any nonzero value turns repeating off and 0 turns it on, so afterwards the byte is 0 or
        // 1.
        record.repeatEnabled = record.repeatEnabled != 0 ? 0 : 1;
    }
    if (record.repeatEnabled == 0) {
        view_.showRepeatOff();
    } else {
        view_.repeatText = formatDecimal(record.repeatCount);
        view_.repeatBoxEnabled = true;
    }
    window_.invalidateMainWindow();
}

void MacroPanel::loadUserMacros() {
    files_.setUserMacroPath(userMacroPathFor(state_.exeDir, state_.language));
    files_.readMacroFile(files_.userMacroPath());
    // With no macro in use there is no row to select, whatever the slot still holds.
    const int events = isMacroSlot(macros_.currentMacro) && macros_.currentMacro < macros_.macroCount
                           ? macros_.slots[static_cast<std::size_t>(macros_.currentMacro)].eventCount
                           : 0;
    // Example: 3 events give row 4; a macro with no events, or no valid current macro, gives row
    // 0.
    view_.selectedRow = events > 0 ? 2 * events - 2 : 0;
}

void MacroPanel::onLanguageSwitched() {
    endRecording();
    files_.setUserMacroPath(userMacroPathFor(state_.exeDir, state_.language));
    files_.readMacroFile(files_.userMacroPath());
    // The macros are read on every page, but the list is rebuilt only when the advanced page shows
    // it.
    if (state_.currentPage == SkinPage::Advanced) {
        refreshMacroList();
        window_.invalidateMainWindow();
    }
}

bool MacroPanel::restoreDefaultMacros() {
    endRecording();
    const std::filesystem::path defaults = defaultMacroPathFor(state_.skinsDir, state_.language);
    const CheckedMacroFile read = files_.readChecked(defaults);
    if (!read.check.ok()) {
        // Without usable defaults the user's macros stay, in memory and on disk.
        messages_.showMessage(read.check.problem == MacroFileProblem::CannotOpen
                                  ? std::u16string(kMacroFileMissingText)
                                  : defaultMacrosRefusedText(read.check, state_.language, defaults));
        return false;
    }
    files_.useMacros(read);
    if (state_.currentPage == SkinPage::Advanced) {
        refreshMacroList();
        window_.invalidateMainWindow();
    }
    // The path is built anew from the current language rather than taken from userMacroPath. True
    // is returned even when this save fails, since saveMacroFile has then shown the failure.
    files_.saveMacroFile(userMacroPathFor(state_.exeDir, state_.language), state_.language);
    return true;
}

std::optional<std::u16string> MacroPanel::advancedCellCaption(int cell) const {
    switch (cell) {
    case advanced_cells::kRecordCell:
        // The caption follows the recording state, so the cell must be redrawn when recording
        // starts or stops.
        if (isEnglish(state_.language))
            return recorder_.state().recording ? u"Stop" : u"Record";
        return recorder_.state().recording ? u"停止" : u"录制";
    case advanced_cells::kDownCountCell:
        return formatDecimal(view_.downRows) + u"[↓]";
    case advanced_cells::kUpCountCell:
        return formatDecimal(view_.upRows) + u"[↑]";
    default:
        return std::nullopt;
    }
}

bool MacroPanel::advancedCellPressed(int cell) const {
    switch (cell) {
    case advanced_cells::kRecordCell:
        return recorder_.state().recording;
    case advanced_cells::kRepeatCell:
        // Only a value of exactly 1 shows as pressed, whereas switchRepeat treats any nonzero
        // value as on.
        return isMacroSlot(macros_.currentMacro) &&
               macros_.slots[static_cast<std::size_t>(macros_.currentMacro)].repeatEnabled == 1;
    case advanced_cells::kHoldToRepeatCell:
        return state_.settings.macroMode2 == 1;
    default:
        return false;
    }
}

} // namespace zeb
