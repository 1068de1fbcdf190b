/*
 * Edits the driver's application rules: a table of application names, each with its own profile
 * box, an editable chooser filled with the open applications, and a switch that turns the rules on
 * or off. Every edit goes to the Driver, and its ScriptResult is stored and shown by showOutcome.
 * reload then rebuilds the table from the driver's rules, and it also runs when the driver calls
 * applicationRulesChanged on its observers. All texts follow the chosen language, and a session
 * note follows the state of the focus extension. The dialog registers as an observer in its
 * constructor and unregisters in its destructor.
 */
#include "gui/ui/app_profiles_dialog.h"

#include "core/settings/profile_numbers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <functional>
#include <set>
#include <utility>

namespace zeb::gui {

namespace {

// Both texts are UTF-8 literals; the language selects which one is turned into a QString.
QString pick(Language language, const char* english, const char* chinese) {
    return QString::fromUtf8(isEnglish(language) ? english : chinese);
}

// The name chooser: its list of the applications with windows is read again as it opens, so an application
// started while the dialog is open is there.
class ApplicationChooser : public QComboBox {
public:
    ApplicationChooser(QWidget* parent, std::function<void()> beforePopup)
        : QComboBox(parent), beforePopup_(std::move(beforePopup)) {}
    // beforePopup_ runs before the list drops down, so the list is refilled just before the user
    // sees it.
    void showPopup() override {
        beforePopup_();
        QComboBox::showPopup();
    }

private:
    std::function<void()> beforePopup_;
};

// GNOME on Wayland: what the driver's GNOME Shell extension does for the native windows, and what the user
// can do where it does not run.
QString extensionNote(Language l, GnomeFocusExtension::State state) {
    using State = GnomeFocusExtension::State;
    // This sentence is added to the notes of the states in which native windows are not being
    // followed. The final text after the switch carries the same point in its own words.
    const QString xStill = pick(l,
                                " X applications (most games, and everything run through Wine or Proton) are "
                                "recognised all the same.",
                                "X 应用程序（大多数游戏，以及通过 Wine 或 Proton 运行的程序）仍可识别。");
    // Unavailable leaves the switch and falls through to the text after it.
    switch (state) {
    case State::Running:
        return pick(l,
                    "On GNOME on Wayland the driver's GNOME Shell extension (\"KT7 mouse: application profiles\") "
                    "reports every window that gets the focus, native Wayland ones too.",
                    "在 GNOME 的 Wayland 会话中，驱动的 GNOME Shell 扩展（“KT7 mouse: application profiles”）"
                    "报告每个获得焦点的窗口，包括原生 Wayland 窗口。");
    case State::NextLogin:
    case State::Enabling:
        return pick(l,
                    "Native Wayland windows are followed from your next login: GNOME Shell loads the driver's "
                    "extension (\"KT7 mouse: application profiles\") when it starts. Log out and in again.",
                    "下次登录后将跟随原生 Wayland 窗口：GNOME Shell 在启动时加载驱动的扩展"
                    "（“KT7 mouse: application profiles”）。请注销后重新登录。") +
               xStill;
    case State::ExtensionsOff:
        return pick(l,
                    "GNOME's extensions are switched off, so native Wayland windows cannot be followed. Switch "
                    "\"Use Extensions\" on in the Extensions app (or run: gsettings set org.gnome.shell "
                    "disable-user-extensions false).",
                    "GNOME 的扩展已关闭，因此无法跟随原生 Wayland 窗口。请在“扩展”应用中打开“使用扩展”"
                    "（或运行：gsettings set org.gnome.shell disable-user-extensions false）。") +
               xStill;
    case State::SwitchedOff:
        return pick(l,
                    "The driver's GNOME Shell extension (\"KT7 mouse: application profiles\") is switched off in "
                    "the Extensions app; switch it on there for native Wayland windows to be followed.",
                    "驱动的 GNOME Shell 扩展（“KT7 mouse: application profiles”）已在“扩展”应用中关闭；"
                    "请在那里打开它以跟随原生 Wayland 窗口。") +
               xStill;
    case State::Failed:
        return pick(l,
                    "GNOME Shell could not run the driver's extension (\"KT7 mouse: application profiles\"): "
                    "log out and in again; if it still fails, the Extensions app shows its error and "
                    "\"journalctl --user -b\" GNOME Shell's message. Reinstalling the driver puts a fresh copy "
                    "in place.",
                    "GNOME Shell 无法运行驱动的扩展（“KT7 mouse: application profiles”）：请注销后重新登录；"
                    "若仍失败，“扩展”应用会显示其错误，“journalctl --user -b”会显示 GNOME Shell 的消息。"
                    "重新安装驱动可放入新的副本。") +
               xStill;
    case State::Idle:
        return pick(l,
                    "On GNOME on Wayland native Wayland windows are followed through the driver's GNOME Shell "
                    "extension, which the driver switches on while a rule is on.",
                    "在 GNOME 的 Wayland 会话中，原生 Wayland 窗口通过驱动的 GNOME Shell 扩展跟随；"
                    "有规则启用时驱动会打开该扩展。") +
               xStill;
    case State::Unavailable:
        break;
    }
    return pick(l,
                "On GNOME on Wayland the driver cannot learn which native Wayland window has the "
                "focus. X applications (most games, and everything run through Wine or Proton) are "
                "still recognised.",
                "在 GNOME 的 Wayland 会话中，驱动无法得知哪个原生 Wayland 窗口获得焦点；"
                "X 应用程序（大多数游戏，以及通过 Wine 或 Proton 运行的程序）仍可识别。");
}

QString profileChoiceText(Language language, int profile) {
    return isEnglish(language) ? QStringLiteral("Profile %1").arg(profile) : QStringLiteral("配置%1").arg(profile);
}

} // namespace

// The widgets are built first. The last four steps need them all: the observer is registered, then
// the texts, the open applications and the rules are filled in.
AppProfilesDialog::AppProfilesDialog(Driver& driver, Language language, bool nativeWindowsUnseen, QWidget* parent)
    : QDialog(parent), driver_(driver), language_(language) {
    auto* layout = new QVBoxLayout(this);
    intro_ = new QLabel(this);
    intro_->setWordWrap(true);
    layout->addWidget(intro_);
    sessionNote_ = new QLabel(this);
    sessionNote_->setWordWrap(true);
    // The note is shown only when `nativeWindowsUnseen` is set, but applyTexts fills in its text
    // either way.
    sessionNote_->setVisible(nativeWindowsUnseen);
    layout->addWidget(sessionNote_);
    problem_ = new QLabel(this);
    problem_->setWordWrap(true);
    // Plain text keeps the driver's problem message from ever being read as markup.
    problem_->setTextFormat(Qt::PlainText);
    problem_->setStyleSheet(QStringLiteral("color: #b00000"));
    layout->addWidget(problem_);

    enabled_ = new QCheckBox(this);
    // clicked comes only from the user, not from setChecked, so reload's own setChecked never
    // sends the switch back to the driver.
    connect(enabled_, &QCheckBox::clicked, this, [this](bool on) { showOutcome(driver_.enableApplicationRules(on)); });
    layout->addWidget(enabled_);

    table_ = new QTableWidget(0, 2, this);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->setVisible(false);
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    // Remove is enabled only while at least one row is selected.
    connect(table_, &QTableWidget::itemSelectionChanged, this,
            [this] { remove_->setEnabled(!table_->selectionModel()->selectedRows().isEmpty()); });
    layout->addWidget(table_);

    auto* adding = new QGridLayout;
    nameLabel_ = new QLabel(this);
    name_ = new ApplicationChooser(this, [this] { fillOpenApplications(); });
    name_->setEditable(true);
    // NoInsert keeps typed names out of the list, so the list holds only the open applications.
    name_->setInsertPolicy(QComboBox::NoInsert);
    name_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    nameLabel_->setBuddy(name_);
    newProfileLabel_ = new QLabel(this);
    newProfile_ = new QComboBox(this);
    newProfileLabel_->setBuddy(newProfile_);
    add_ = new QPushButton(this);
    connect(add_, &QPushButton::clicked, this, &AppProfilesDialog::addRule);
    add_->setDefault(true); // Enter in the name adds the rule
    remove_ = new QPushButton(this);
    remove_->setEnabled(false);
    // Without auto-default, focusing Remove or Close never takes Enter away from Add.
    remove_->setAutoDefault(false);
    connect(remove_, &QPushButton::clicked, this, &AppProfilesDialog::removeSelectedRules);
    adding->addWidget(nameLabel_, 0, 0);
    adding->addWidget(name_, 0, 1);
    adding->addWidget(newProfileLabel_, 0, 2);
    adding->addWidget(newProfile_, 0, 3);
    adding->addWidget(add_, 0, 4);
    adding->addWidget(remove_, 1, 4);
    layout->addLayout(adding);

    refusal_ = new QLabel(this);
    refusal_->setWordWrap(true);
    refusal_->setTextFormat(Qt::PlainText);
    refusal_->setStyleSheet(QStringLiteral("color: #b00000"));
    layout->addWidget(refusal_);

    buttons_ = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons_->button(QDialogButtonBox::Close)->setAutoDefault(false);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons_);

    resize(560, 420);
    driver_.addObserver(*this);
    applyTexts();
    fillOpenApplications();
    reload();
}

AppProfilesDialog::~AppProfilesDialog() {
    driver_.removeObserver(*this);
}

// The previous extension's connections are dropped, so only the current extension's stateChanged
// rewrites the texts. A null extension leaves the note at its Unavailable text.
void AppProfilesDialog::followExtension(GnomeFocusExtension* extension) {
    if (extension_)
        disconnect(extension_, nullptr, this, nullptr);
    extension_ = extension;
    if (extension_)
        connect(extension_, &GnomeFocusExtension::stateChanged, this, &AppProfilesDialog::applyTexts);
    applyTexts();
}

void AppProfilesDialog::setLanguage(Language language) {
    language_ = language;
    applyTexts();
    reload();
}

void AppProfilesDialog::applyTexts() {
    const Language l = language_;
    setWindowTitle(pick(l, "Application profiles", "应用程序配置"));
    intro_->setText(pick(l,
                         "While an application below has the focus, the mouse uses its profile; elsewhere it uses the "
                         "profile you chose. Changes take effect at once.",
                         "下列应用程序获得焦点时，鼠标使用其对应的配置；其他时候使用您选择的配置。更改立即生效。"));
    sessionNote_->setText(extensionNote(l, extension_ ? extension_->state() : GnomeFocusExtension::State::Unavailable));
    enabled_->setText(pick(l, "Switch the mouse's profile by the application in front", "按前台应用程序切换鼠标配置"));
    table_->setHorizontalHeaderLabels({pick(l, "Application", "应用程序"), pick(l, "Profile", "配置")});
    table_->setAccessibleName(pick(l, "Application rules", "应用程序规则"));
    nameLabel_->setText(pick(l, "&Application:", "应用程序(&A)："));
    name_->lineEdit()->setPlaceholderText(
        pick(l, "an open application, or a name such as game.exe", "打开的应用程序，或名称，例如 game.exe"));
    newProfileLabel_->setText(pick(l, "&Profile:", "配置(&P)："));
    // The chosen index is kept across the refill, since the choices come back in the same order.
    // An index of -1 falls back to the first profile.
    const int chosen = newProfile_->currentIndex();
    newProfile_->clear();
    fillProfileChoices(*newProfile_);
    newProfile_->setCurrentIndex(chosen < 0 ? 0 : chosen);
    add_->setText(pick(l, "A&dd", "添加(&D)"));
    remove_->setText(pick(l, "&Remove", "删除(&R)"));
    buttons_->button(QDialogButtonBox::Close)->setText(pick(l, "Close", "关闭"));
}

// Each item carries its profile number as data, so boxes are looked up by number rather than by
// position.
void AppProfilesDialog::fillProfileChoices(QComboBox& box) const {
    for (int n = kFirstProfile; n <= kLastProfile; ++n)
        box.addItem(profileChoiceText(language_, n), n);
}

// clear() would wipe the edit text, so the typed text is saved first. After setCurrentIndex(-1) no
// application is shown as chosen, and the typed text is put back.
void AppProfilesDialog::fillOpenApplications() {
    const QString typed = name_->currentText();
    name_->clear();
    for (const ApplicationNames& application : driver_.openApplications())
        name_->addItem(QString::fromStdString(application.shownName()));
    name_->setCurrentIndex(-1);
    name_->setEditText(typed);
}

QComboBox* AppProfilesDialog::profileBoxOf(int row) const {
    return qobject_cast<QComboBox*>(table_->cellWidget(row, 1));
}

void AppProfilesDialog::reload() {
    const AppRules& rules = driver_.applicationRules();
    const std::string& problem = driver_.applicationRulesProblem();
    problem_->setVisible(!problem.empty());
    // The message is always set but shown only when the driver reports a problem.
    problem_->setText(pick(language_,
                           "The rules file cannot be used, so no rule applies and nothing can be changed "
                           "until it is fixed or removed:",
                           "规则文件无法使用：没有规则生效，修复或删除该文件之前无法更改。") +
                      QStringLiteral("\n") + QString::fromStdString(problem));
    enabled_->setChecked(rules.enabled);

    // The rows stay where the rules are the same ones (a profile chosen in a row): only their profile is set.
    bool sameRows = table_->rowCount() == static_cast<int>(rules.rules.size());
    // The rows count as the same when there are as many as there are rules and each row's name
    // matches its rule in order. Changing the profile of one rule keeps every row and its box.
    for (int row = 0; sameRows && row < table_->rowCount(); ++row)
        sameRows = table_->item(row, 0) && table_->item(row, 0)->text() ==
                                               QString::fromStdString(rules.rules[static_cast<std::size_t>(row)].name);
    if (!sameRows) {
        // The selection goes by name, wherever the rules moved.
        std::set<QString> selected;
        // The selection is saved by name before the contents are cleared, because the rebuilt rows
        // may hold the rules in another order.
        for (const QModelIndex& index : table_->selectionModel()->selectedRows())
            selected.insert(table_->item(index.row(), 0)->text());
        table_->clearContents();
        table_->setRowCount(static_cast<int>(rules.rules.size()));
        for (int row = 0; row < table_->rowCount(); ++row) {
            const QString name = QString::fromStdString(rules.rules[static_cast<std::size_t>(row)].name);
            table_->setItem(row, 0, new QTableWidgetItem(name));
            auto* profile = new QComboBox;
            fillProfileChoices(*profile);
            // A screen reader names the box by its rule: the table's column header is not read with it.
            profile->setAccessibleName(pick(language_, "Profile for ", "配置：") + name);
            // The box is found by pointer when it is activated, not by a captured row number, so
            // the row passed to chooseProfile is the one the box sits in at that moment.
            connect(profile, &QComboBox::activated, this, [this, profile](int index) {
                for (int r = 0; r < table_->rowCount(); ++r)
                    if (profileBoxOf(r) == profile)
                        chooseProfile(r, index);
            });
            table_->setCellWidget(row, 1, profile);
            if (selected.count(name))
                table_->selectRow(row);
        }
    }
    for (int row = 0; row < table_->rowCount(); ++row) {
        QComboBox* profile = profileBoxOf(row);
        // The blocker silences the box's signals while reload sets its texts and index.
        const QSignalBlocker quiet(profile);
        if (sameRows) {
            // The language may have changed: the choices' texts follow.
            for (int i = 0; i < profile->count(); ++i)
                profile->setItemText(i, profileChoiceText(language_, profile->itemData(i).toInt()));
        }
        // The box shows the rule's profile by its number. A number that is not among the choices
        // gives -1, an empty box.
        profile->setCurrentIndex(profile->findData(rules.rules[static_cast<std::size_t>(row)].profile));
    }
    remove_->setEnabled(!table_->selectionModel()->selectedRows().isEmpty());
    // The refusal line becomes visible as soon as showOutcome has stored any result, and it shows
    // that result's text.
    refusal_->setVisible(lastRefusal_.has_value());
    if (lastRefusal_)
        refusal_->setText(pick(language_, "Not changed:", "未更改：") + QStringLiteral(" ") +
                          QString::fromStdString(lastRefusal_->text));
}

void AppProfilesDialog::showOutcome(const ScriptResult& result) {
    lastRefusal_ = result;
    reload();
}

// The name is trimmed before it is sent. When the result tests false, the typed name is cleared.
void AppProfilesDialog::addRule() {
    const QString name = name_->currentText().trimmed();
    const ScriptResult result = driver_.addApplicationRule(name.toStdString(), newProfile_->currentData().toInt());
    if (!result)
        name_->setEditText(QString());
    showOutcome(result);
}

void AppProfilesDialog::removeSelectedRules() {
    // The names are collected first, because each removal may reach applicationRulesChanged and
    // rebuild the table.
    std::vector<std::string> names;
    for (const QModelIndex& index : table_->selectionModel()->selectedRows())
        names.push_back(table_->item(index.row(), 0)->text().toStdString());
    ScriptResult result;
    // The driver is called only while the result tests false: the first result that tests true
    // stops the remaining removals and is the one shown.
    for (const std::string& name : names)
        if (!result)
            result = driver_.removeApplicationRule(name);
    // With the selection cleared, a rebuild in reload has nothing to select again.
    table_->clearSelection();
    showOutcome(result);
}

// Choosing a profile in a row sends addApplicationRule with that row's existing name, as addRule
// does.
void AppProfilesDialog::chooseProfile(int row, int index) {
    const QString name = table_->item(row, 0)->text();
    showOutcome(driver_.addApplicationRule(name.toStdString(), profileBoxOf(row)->itemData(index).toInt()));
}

void AppProfilesDialog::applicationRulesChanged() {
    // Changed under the dialog (a script), or by the dialog itself, which reloads after each change anyway.
    fillOpenApplications();
    reload();
}

} // namespace zeb::gui
