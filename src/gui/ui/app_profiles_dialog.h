#pragma once

// AppProfilesDialog: the plain dialog of the application rules (which profile the mouse gets while an
// application has the focus), opened from the window's system menu and the tray menu. Standard widgets:
// the skin has no cell for it.
//
// Every change goes to the Driver's verbs at once, and so to the rules file: the on/off switch, a rule
// added (from the applications that have windows now, or a name typed in) or removed, and a rule's profile
// chosen in its row. There is no OK: what the table shows is always what the file holds, read back from
// the Driver after each change. A refused change shows the Driver's reason below the table and leaves the
// table as the file is. A damaged or foreign rules file is shown, and the Driver refuses every change until
// it is fixed or removed. The dialog follows changes made under it (zeb-gmouse-ctl) as the Driver reports
// them.
//
// Window thread (the driver's thread), as the Driver's verbs.

#include "core/app/driver.h"
#include "core/settings/app_state.h"
#include "gui/desktop/gnome_focus_extension.h"

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace zeb::gui {

class AppProfilesDialog : public QDialog, private DriverObserver {
    Q_OBJECT
public:
    // `driver` must outlive the dialog. With `nativeWindowsUnseen` the session is one where the focus of
    // native Wayland windows cannot be learned (GNOME on Wayland): the dialog says so.
    AppProfilesDialog(Driver& driver, Language language, bool nativeWindowsUnseen, QWidget* parent = nullptr);
    ~AppProfilesDialog() override;

    // The texts follow the program's language.
    void setLanguage(Language language);
    // GNOME on Wayland: the session note tells what the driver's GNOME Shell extension does, as it changes.
    // `extension` may be null (none) and must outlive the dialog otherwise.
    void followExtension(GnomeFocusExtension* extension);
    // Reads the rules, their problem and the open applications from the Driver again.
    void reload();

    // The parts, for the tests.
    QCheckBox& enabledBox() const { return *enabled_; }
    QTableWidget& rulesTable() const { return *table_; }
    // The profile chooser of the rule in `row`.
    QComboBox* profileBoxOf(int row) const;
    QComboBox& nameBox() const { return *name_; }
    QComboBox& newProfileBox() const { return *newProfile_; }
    QPushButton& addButton() const { return *add_; }
    QPushButton& removeButton() const { return *remove_; }
    QLabel& problemLabel() const { return *problem_; }
    QLabel& refusalLabel() const { return *refusal_; }
    QLabel& sessionNote() const { return *sessionNote_; }

private:
    void applicationRulesChanged() override;
    void applyTexts();
    void fillProfileChoices(QComboBox& box) const;
    void fillOpenApplications();
    void addRule();
    void removeSelectedRules();
    void chooseProfile(int row, int index);
    // Shows the outcome of a change, then what the file holds.
    void showOutcome(const ScriptResult& result);

    Driver& driver_;
    Language language_;
    QPointer<GnomeFocusExtension> extension_;
    ScriptResult lastRefusal_;
    QLabel* intro_ = nullptr;
    QLabel* sessionNote_ = nullptr;
    QLabel* problem_ = nullptr;
    QCheckBox* enabled_ = nullptr;
    QTableWidget* table_ = nullptr;
    QLabel* nameLabel_ = nullptr;
    QComboBox* name_ = nullptr;
    QLabel* newProfileLabel_ = nullptr;
    QComboBox* newProfile_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* remove_ = nullptr;
    QLabel* refusal_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
};

} // namespace zeb::gui
