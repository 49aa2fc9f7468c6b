/*
 * Builds the Tools window: the Sections, Presets, AVS Generation and Ranges pages here, plus the
 * Find and Custom Lists pages, over the project's Sections, Presets, Freeze and NoDecimate
 * collections, each shown through a RecordListModel and kept in step with the core selection by a
 * SelectionLink. User actions go through run(), which counts the commands in progress and shows an
 * exception's message in the error box. When the outermost command ends, syncFromCore refreshes
 * the models, pulls selections from the core, and updates the preset selector and body, the slot
 * fields, the script settings and both sub-pages. The main window's frame, list and project
 * signals also trigger that sync. bodyPreset_ records which preset's body the editor holds, so a
 * sync reloads the body only when the selected preset changes, and Update writes back only to that
 * preset.
 */
#include "velto/ui/tools/tools_window.h"

#include "velto/core/editor_commands.h"
#include "velto/core/errors.h"
#include "velto/core/override_files.h"
#include "velto/core/preset_operations.h"
#include "velto/core/project_import.h"
#include "velto/core/save_all_overrides.h"
#include "velto/core/sections_from_log.h"
#include "velto/core/tools_edits.h"
#include "velto/ui/key_hook.h"
#include "velto/ui/main_window.h"
#include "velto/ui/preview/script_preview_window.h"
#include "velto/ui/tools/custom_lists_page.h"
#include "velto/ui/tools/find_page.h"
#include "velto/ui/tools/record_list_model.h"
#include "velto/ui/tools/script_settings_box.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace velto {
namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

// Preset bodies keep CR LF line ends; the editor shows plain line feeds.
QString bodyForEditor(const std::string& body) { return q(body).replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }
// Any CR LF already in the text is first collapsed to LF, so pasted Windows text is not doubled to
// CR CR LF. Every LF is then widened to CR LF; for example "a\r\nb\nc" becomes "a\nb\nc" and then
// "a\r\nb\r\nc".
std::string bodyFromEditor(const QString& text)
{
    QString body = text;
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return body.toStdString();
}

// Lists are read-only views; uniform item sizes let Qt treat every row as the same height instead
// of measuring each one.
QListView* makeList(QWidget* parent, QAbstractItemModel* model, QAbstractItemView::SelectionMode mode)
{
    auto* list = new QListView(parent);
    list->setModel(model);
    list->setSelectionMode(mode);
    list->setUniformItemSizes(true);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return list;
}

} // namespace

TForm2::TForm2(TForm1& mainWindow, TForm3* scriptPreview)
    : QWidget(nullptr, Qt::Window), main_(mainWindow), project_(mainWindow.project()), scriptPreview_(scriptPreview)
{
    setObjectName(QStringLiteral("TForm2"));
    setWindowTitle(QStringLiteral("Tools"));
    setMinimumSize(611, 350);
    resize(640, 420);

    // The models must exist before the pages are built, because makeList binds each list view to
    // its model.
    sectionModel_ = RecordListModel::over(project_.Sections, this);
    presetModel_ = RecordListModel::over(project_.Presets, this);
    freezeModel_ = RecordListModel::over(project_.Freeze, this);
    noDecimateModel_ = RecordListModel::over(project_.NoDecimate, this);

    pages_ = new QTabWidget(this);
    pages_->addTab(buildSectionsPage(), QStringLiteral("Sections"));
    pages_->addTab(buildPresetsPage(), QStringLiteral("Presets"));
    pages_->addTab(buildAvsPage(), QStringLiteral("AVS Generation"));
    pages_->addTab(buildRangesPage(), QStringLiteral("Ranges"));
    // The Find and Custom Lists pages get the same runner, so their commands share running_, the
    // error box and the closing sync.
    const auto runner = [this](const std::function<void()>& command) { run(command); };
    findPage_ = new FindPage(main_, runner, this);
    findPage_->setObjectName(QStringLiteral("FindPage"));
    pages_->addTab(findPage_, QStringLiteral("Find"));
    customListsPage_ = new CustomListsPage(main_, runner, this);
    customListsPage_->setObjectName(QStringLiteral("CustomListsPage"));
    pages_->addTab(customListsPage_, QStringLiteral("Custom Lists"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(pages_);

    // The links are made only here because the list views they bind are created inside the
    // build*Page calls above.
    sectionLink_ = new SelectionLink(sectionList_, SelectionLink::coreOf(project_.Sections));
    presetLink_ = new SelectionLink(presetList_, SelectionLink::coreOf(project_.Presets));
    freezeLink_ = new SelectionLink(freezeList_, SelectionLink::coreOf(project_.Freeze));
    noDecimateLink_ = new SelectionLink(noDecimateList_, SelectionLink::coreOf(project_.NoDecimate));

    // Key presses on these four lists reach eventFilter, which maps them to the main window's
    // shortcuts.
    for (QListView* list : {sectionList_, presetList_, freezeList_, noDecimateList_}) list->installEventFilter(this);

    connect(&main_, &TForm1::frameDrawn, this, [this] { syncFromCore(); });
    connect(&main_, &TForm1::sectionListChanged, this, [this] { syncFromCore(); });
    connect(&main_, &TForm1::presetListChanged, this, [this] { syncFromCore(); });
    connect(&main_, &TForm1::listsRestored, this, [this] { syncFromCore(); });
    // Resetting bodyPreset_ makes the sync reload the body even when the new project's selected
    // preset has the same id as the old one.
    connect(&main_, &TForm1::projectOpened, this, [this] {
        bodyPreset_ = -1;
        syncFromCore();
    });
    // The sync runs first so the views are emptied; the body is then cleared by hand, because with
    // no selected preset a sync only reloads the body if bodyPreset_ differs from -1.
    connect(&main_, &TForm1::projectClosed, this, [this] {
        syncFromCore();
        presetBody_->clear();
        bodyPreset_ = -1;
        close();
    });
    syncFromCore();
}

TForm2::~TForm2() = default;

// The sync runs before show, so the window never appears with stale lists.
void TForm2::Open()
{
    syncFromCore();
    show();
    raise();
    activateWindow();
}

QPushButton* TForm2::button(const QString& objectName) const { return findChild<QPushButton*>(objectName); }

// The action is moved into the slot and always runs through run(), so a click gets the same error
// handling and closing sync as other commands.
QPushButton* TForm2::addButton(const QString& text, const QString& objectName, std::function<void()> action)
{
    auto* b = new QPushButton(text, this);
    b->setObjectName(objectName);
    connect(b, &QPushButton::clicked, this, [this, action = std::move(action)] { run(action); });
    return b;
}

// Commands can nest, for example a button action that triggers main-window signals, or a run()
// inside another. Each level raises running_, so inner syncs return early. With an outer command
// at 1 and an inner one at 2, the inner end drops the count to 1 and its sync is skipped; only the
// outer end, back at 0, syncs.
void TForm2::run(const std::function<void()>& command)
{
    // The views follow once the command is done, not from inside it.
    ++running_;
    try {
        command();
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        // An EAbort ends the command silently; any other standard exception's message goes to the
        // prompt's error box, and the sync below still runs.
        main_.prompt().showError(e.what());
    }
    --running_;
    syncFromCore();
}

void TForm2::drawFrame() { main_.DrawFrame(); }

// Snapshots each Sections and Presets entry's selected flag and the item index, runs the edit,
// then puts them back.
void TForm2::keepingSelection(const std::function<void()>& edit)
{
    auto selection = [](const auto& list) {
        std::vector<bool> selected;
        for (int i = 0; i < list.Count(); ++i) selected.push_back(list.Selected(i));
        return std::make_pair(selected, list.ItemIndex());
    };
    auto restore = [](auto& list, const auto& kept) {
        // The selection is restored only when the entry count is unchanged. If five sections
        // become four, the old flags no longer line up with the entries, so the edit's own
        // selection is kept.
        if (int(kept.first.size()) != list.Count()) return;
        for (int i = 0; i < list.Count(); ++i) list.SetSelected(i, kept.first[size_t(i)]);
        list.SetItemIndex(kept.second);
    };
    const auto sections = selection(project_.Sections);
    const auto presets = selection(project_.Presets);
    edit();
    restore(project_.Sections, sections);
    restore(project_.Presets, presets);
}

bool TForm2::GetSectionSelected(int index) const { return project_.Sections.Selected(index); }

// The core rewrites the entry texts; the model refresh makes the view show them.
void TForm2::UpdateSectionList()
{
    project_.UpdateSectionList();
    sectionModel_->refresh();
}

void TForm2::syncFromCore()
{
    // A sync is skipped while a command runs; run() syncs once the last command ends.
    if (running_ > 0) return;
    for (RecordListModel* model : {sectionModel_, presetModel_, freezeModel_, noDecimateModel_}) model->refresh();
    for (SelectionLink* link : {sectionLink_, presetLink_, freezeLink_, noDecimateLink_}) link->pull();
    {
        // The blocker keeps setCurrentIndex from emitting the combo box's change signals while the
        // selector is moved to the core's selection.
        QSignalBlocker block(presetSelector_);
        presetSelector_->setCurrentIndex(project_.Presets.ItemIndex());
    }
    // The body belongs to the preset the selector shows.
    const int index = project_.Presets.ItemIndex();
    // The body is reloaded only when the selected preset's id differs from the one loaded. Unsaved
    // typing in the editor therefore survives the frequent syncs, such as one per drawn frame,
    // while the same preset stays selected.
    const int id = index >= 0 ? project_.Presets[index].FId : -1;
    if (id != bodyPreset_) loadPresetBody();
    refreshSlotFields();
    scriptSettings_->syncFromCore(false);
    customListsPage_->syncFromCore();
    findPage_->syncFromCore();
    // The Find page is there for projects with field matching only.
    pages_->setTabVisible(pages_->indexOf(findPage_), project_.OpenMode == ProjectTypeFieldMatching);
}

bool TForm2::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses are handled; other events take the base class path.
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // The key is turned into a TShortCut: the low byte holds the key code and the ModifierMask
    // bits the held modifiers, matching how the main window's key table is compared.
    const TShortCut shortcut = ShortCutFromQtKey(key->key(), key->modifiers());
    const int vk = shortcut & 0xFF;
    const TShortCut held = shortcut & ModifierMask;
    // With no project open or no key code, false is returned so the list handles the key itself.
    if (!project_.FFileOpen || vk == 0) return false;
    const bool sectionsPage = watched == sectionList_ || watched == presetList_;
    // Selecting sections with the same preset works only from the section or preset list.
    // Returning true consumes the key.
    if (sectionsPage && main_.keys().Matches(keSelectSectionsWithSamePreset, vk, held)) {
        run([this] { selectSectionsWithSamePreset(); });
        return true;
    }
    if (main_.keys().Matches(keGenericDelete, vk, held)) {
        // Delete acts on the list that holds focus: sections from either Sections-page list,
        // otherwise the matching range list.
        if (sectionsPage) run([this] { deleteSections(); });
        else if (watched == freezeList_) run([this] { deleteFreezeRanges(); });
        else if (watched == noDecimateList_) run([this] { deleteNoDecimateRanges(); });
        else return false;
        return true;
    }
    return false;
}

// ---- Sections page ----

QWidget* TForm2::buildSectionsPage()
{
    auto* page = new QWidget(this);
    // Sections allow multi-selection for bulk delete and preset assignment; presets allow one
    // selection, since a click assigns that single preset.
    sectionList_ = makeList(page, sectionModel_, QAbstractItemView::ExtendedSelection);
    sectionList_->setObjectName(QStringLiteral("SectionList"));
    presetList_ = makeList(page, presetModel_, QAbstractItemView::SingleSelection);
    presetList_->setObjectName(QStringLiteral("PresetList"));

    // pressed fires on mouse down, so the preset list and the frame follow before the button is
    // released. Capturing index by reference is fine because run() calls the command at once.
    connect(sectionList_, &QAbstractItemView::pressed, this,
            [this](const QModelIndex& index) { run([&] { sectionPressed(index.row()); }); });
    connect(sectionList_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        run([&] { main_.editor().GoToFrame(project_.Sections[index.row()].FStartFrame); });
    });
    // A single click on a preset assigns it to every selected section; see presetClicked.
    connect(presetList_, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { run([&] { presetClicked(index.row()); }); });
    connect(presetList_, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { run([&] { presetDoubleClicked(index.row()); }); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(addButton(QStringLiteral("New Section"), QStringLiteral("NewSection"), [this] { newSection(); }));
    buttons->addWidget(addButton(QStringLiteral("Delete"), QStringLiteral("DeleteSection"), [this] { deleteSections(); }));
    buttons->addWidget(
        addButton(QStringLiteral("S From File"), QStringLiteral("SectionsFromFile"), [this] { sectionsFromFile(); }));
    buttons->addStretch();

    auto* layout = new QGridLayout(page);
    layout->addWidget(sectionList_, 0, 0);
    layout->addWidget(presetList_, 0, 1);
    layout->setColumnStretch(0, 3);
    layout->setColumnStretch(1, 2);
    layout->addLayout(buttons, 1, 0, 1, 2);
    return page;
}

// Nothing happens when no section holds the current frame, when a section already starts at that
// frame, or past the last frame.
void TForm2::newSection()
{
    if (!project_.FFileOpen) return;
    const int32_t frame = project_.CurrentFrame;
    const TSectionInfo holder = project_.SectionInfo(frame);
    if (holder.Index < 0 || holder.StartFrame == frame || frame > project_.LastFrame()) return;
    // The section lands right after the one holding the frame.
    sectionModel_->insertRow(holder.Index + 1, [&] { NewSection(main_.editor()); });
}

void TForm2::deleteSections()
{
    DeleteSelectedSections(main_.editor());
    sectionModel_->refresh();
}

// Selects exactly the sections using the selected preset and deselects all others; nothing happens
// with no preset selected.
void TForm2::selectSectionsWithSamePreset()
{
    const int presetIndex = project_.Presets.ItemIndex();
    if (presetIndex < 0) return;
    const uint8_t id = project_.Presets[presetIndex].FId;
    for (int i = 0; i < project_.GetSectionCount(); ++i) project_.Sections.SetSelected(i, project_.Sections[i].FPreset == id);
}

// Assigning the preset goes through keepingSelection, so the section list keeps the user's
// multi-selection after the redraw.
void TForm2::presetClicked(int row)
{
    keepingSelection([&] { SetSelectedSectionsPreset(project_, project_.Presets[row].FId); });
    sectionModel_->refresh();
}

void TForm2::presetDoubleClicked(int row)
{
    showPreset(row);
}

void TForm2::showPreset(int index)
{
    project_.Presets.SelectOnly(index);
    loadPresetBody();
    pages_->setCurrentIndex(1);
}

// The pressed section's preset becomes the only selected preset.
void TForm2::sectionPressed(int row)
{
    const TSectionEntry& section = project_.Sections[row];
    project_.Presets.SelectOnly(project_.PresetIndexOf(section.FPreset));
    // The jump needs the single-click setting and no Shift, Alt or Control held, so extending a
    // selection with a modifier does not move the frame.
    const bool plain = (QGuiApplication::keyboardModifiers() &
                        (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier)) == Qt::NoModifier;
    if (main_.settings().Singleclicksectionjump && plain) main_.editor().GoToFrame(section.FStartFrame);
}

void TForm2::sectionsFromFile()
{
    // Width and height stay 0 when no field clip is loaded.
    int width = 0, height = 0;
    if (project_.FFieldClip) {
        const VideoInfo vi = project_.FFieldClip->GetVideoInfo();
        width = vi.width;
        height = vi.height;
    }
    // The views refresh and the frame redraws only when the command reports it did something.
    if (SectionsFromFileCommand(project_, width, height)) {
        sectionModel_->refresh();
        main_.RedrawFrame();
    }
}

// ---- Presets page ----

QWidget* TForm2::buildPresetsPage()
{
    auto* page = new QWidget(this);
    presetSelector_ = new QComboBox(page);
    presetSelector_->setObjectName(QStringLiteral("PresetSelector"));
    presetSelector_->setModel(presetModel_);
    // activated fires only for a user's choice, not for the blocked setCurrentIndex calls in the
    // sync.
    connect(presetSelector_, &QComboBox::activated, this, [this](int index) {
        run([&] {
            project_.Presets.SelectOnly(index);
            loadPresetBody();
        });
    });
    presetBody_ = new QPlainTextEdit(page);
    presetBody_->setObjectName(QStringLiteral("PresetBody"));
    presetBody_->setLineWrapMode(QPlainTextEdit::NoWrap);
    presetBody_->setToolTip(ScriptFunctionsHelp());
    presetBody_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    presetBody_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    // The button's own action is empty; the work is in its menu. Action i maps to slot i in
    // SlotNames order.
    auto* assign = addButton(QStringLiteral("Assign to"), QStringLiteral("AssignTo"), [] {});
    auto* assignMenu = new QMenu(assign);
    for (int i = 0; i < int(SlotNames.size()); ++i)
        connect(assignMenu->addAction(QString::fromLatin1(SlotNames[size_t(i)])), &QAction::triggered, this,
                [this, i] { run([&] { assignTo(i); }); });
    assign->setMenu(assignMenu);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(addButton(QStringLiteral("New"), QStringLiteral("NewPreset"), [this] { newPreset(); }));
    buttons->addWidget(addButton(QStringLiteral("Update"), QStringLiteral("UpdatePreset"), [this] { updatePreset(); }));
    buttons->addWidget(addButton(QStringLiteral("Revert"), QStringLiteral("RevertPreset"), [this] { loadPresetBody(); }));
    buttons->addWidget(addButton(QStringLiteral("Rename"), QStringLiteral("RenamePreset"), [this] { renamePreset(); }));
    buttons->addWidget(addButton(QStringLiteral("Import"), QStringLiteral("ImportPresets"), [this] { importPresets(); }));
    buttons->addWidget(addButton(QStringLiteral("Delete"), QStringLiteral("DeletePreset"), [this] { deletePreset(); }));
    buttons->addWidget(assign);
    buttons->addStretch();

    auto* layout = new QGridLayout(page);
    layout->addWidget(presetSelector_, 0, 0);
    layout->addWidget(presetBody_, 1, 0);
    layout->addLayout(buttons, 0, 1, 2, 1);
    layout->setRowStretch(1, 1);
    return page;
}

// The selector is moved to the selected preset as well, since this is also called outside a sync.
void TForm2::loadPresetBody()
{
    const int index = project_.Presets.ItemIndex();
    {
        QSignalBlocker block(presetSelector_);
        presetSelector_->setCurrentIndex(index);
    }
    // With no preset selected the editor is emptied and marked as holding no preset's body.
    if (index < 0) {
        presetBody_->clear();
        bodyPreset_ = -1;
        return;
    }
    presetBody_->setPlainText(bodyForEditor(project_.Presets[index].FChain));
    bodyPreset_ = project_.Presets[index].FId;
}

// The new preset takes whatever body the editor currently shows. A cancelled or empty name does
// nothing.
void TForm2::newPreset()
{
    if (!project_.FFileOpen) return;
    std::optional<std::string> name = main_.prompt().askText("Preset", "Name:", "");
    if (!name || name->empty()) return;
    const std::string body = bodyFromEditor(presetBody_->toPlainText());
    // The list is sorted by name: the new preset's row is known only after it
    // is added, so the preset views are refreshed as a whole.
    NewPreset(project_, *name, body);
    presetModel_->refresh();
    // With -1, the next sync reloads the body of whichever preset is then selected.
    bodyPreset_ = -1;
}

void TForm2::updatePreset()
{
    const int index = project_.Presets.ItemIndex();
    if (index < 0) return;
    if (project_.Presets[index].FId != bodyPreset_) return; // the editor shows another preset's body
    UpdatePresetBody(project_, index, bodyFromEditor(presetBody_->toPlainText()));
}

void TForm2::renamePreset()
{
    if (project_.Presets.ItemIndex() < 0) return;
    // The views refresh and the frame redraws only when the rename command reports success; the
    // section list shows preset names too.
    if (RenamePresetCommand(project_)) {
        presetModel_->refresh();
        sectionModel_->refresh();
        drawFrame();
    }
}

void TForm2::deletePreset()
{
    const int index = project_.Presets.ItemIndex();
    if (index < 0) return;
    // On any result other than Deleted nothing is refreshed. After a delete, loadPresetBody shows
    // the new selection's body, or clears it if none is selected.
    if (DeletePreset(project_, index) == PresetDeleteResult::Deleted) {
        presetModel_->refresh();
        loadPresetBody();
    }
}

void TForm2::importPresets()
{
    if (!project_.FFileOpen) return;
    // A cancelled file dialog imports nothing.
    std::optional<std::string> file = main_.prompt().askOpenFile("Projects|*.vpj", "");
    if (!file) return;
    ImportFromProject(project_, *file, main_.DefaultSettingsImport());
    presetModel_->refresh();
    sectionModel_->refresh();
    drawFrame();
}

// Indices 0 to 3 map to the first four slots in SlotNames order; any other index, 4 included,
// returns the Post Resize slot.
int32_t& TForm2::slot(int index)
{
    switch (index) {
    case 0: return project_.PreTelecide;
    case 1: return project_.PostTelecide;
    case 2: return project_.PreDecimate;
    case 3: return project_.PostDecimate;
    default: return project_.PostResize;
    }
}

void TForm2::assignTo(int slotIndex)
{
    const int index = project_.Presets.ItemIndex();
    if (index < 0) return;
    // The selected preset's id goes into the slot; with no preset selected nothing changes.
    AssignPresetPlace(project_, PresetPlace(slotIndex), project_.Presets[index].FId);
    refreshSlotFields();
}

void TForm2::clearSlot(int slotIndex)
{
    // -1 marks the slot as empty.
    AssignPresetPlace(project_, PresetPlace(slotIndex), -1);
    refreshSlotFields();
}

void TForm2::slotDoubleClicked(int slotIndex)
{
    // An empty slot or an id with no preset gives a negative index, and nothing is shown.
    const int index = project_.PresetIndexOf(slot(slotIndex));
    if (index >= 0) showPreset(index);
}

void TForm2::refreshSlotFields()
{
    for (int i = 0; i < int(slotFields_.size()); ++i) slotFields_[size_t(i)]->setText(q(project_.GetPresetName(slot(i))));
}

// ---- AVS Generation page ----

namespace {
// A read-only field that reports double clicks.
class SlotField : public QLineEdit {
public:
    SlotField(QWidget* parent, std::function<void()> onDoubleClick) : QLineEdit(parent), onDoubleClick_(std::move(onDoubleClick))
    {
        setReadOnly(true);
    }

protected:
    // Overrides the edit's default double-click handling and calls the callback instead.
    void mouseDoubleClickEvent(QMouseEvent*) override { onDoubleClick_(); }

private:
    std::function<void()> onDoubleClick_;
};
} // namespace

// Each slot gets a label, a read-only field and a Clear button. The object names drop spaces: "Pre
// Telecide" gives the field "PreTelecide" and the button "ClearPreTelecide".
QWidget* TForm2::buildAvsPage()
{
    auto* page = new QWidget(this);
    auto* special = new QGroupBox(QStringLiteral("Special Presets"), page);
    auto* grid = new QGridLayout(special);
    for (int i = 0; i < int(SlotNames.size()); ++i) {
        const QString name = QString::fromLatin1(SlotNames[size_t(i)]);
        auto* field = new SlotField(special, [this, i] { run([&] { slotDoubleClicked(i); }); });
        field->setObjectName(QString(name).remove(' '));
        slotFields_[size_t(i)] = field;
        grid->addWidget(new QLabel(name, special), i, 0);
        grid->addWidget(field, i, 1);
        grid->addWidget(addButton(QStringLiteral("Clear"), QStringLiteral("Clear") + QString(name).remove(' '),
                                  [this, i] { clearSlot(i); }),
                        i, 2);
    }
    // The settings box gets the same runner, so its edits share running_ and the error handling.
    scriptSettings_ = new ScriptSettingsBox(
        main_, [this](const std::function<void()>& command) { run(command); }, page);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(addButton(QStringLiteral("&Save Avs"), QStringLiteral("SaveAvs"), [this] { saveAvs(); }));
    buttons->addWidget(addButton(QStringLiteral("Save Small AVS"), QStringLiteral("SaveSmallAvs"), [this] { saveSmallAvs(); }));
    buttons->addWidget(addButton(QStringLiteral("Save All Overrides"), QStringLiteral("SaveAllOverrides"), [this] {
        if (project_.FFileOpen) SaveAllOverrides(project_, main_.pluginContext());
    }));
    buttons->addWidget(addButton(QStringLiteral("&Preview Avs"), QStringLiteral("PreviewAvs"), [this] { previewAvs(); }));
    buttons->addStretch();
    auto* layout = new QGridLayout(page);
    layout->addWidget(scriptSettings_, 0, 0, 2, 1);
    layout->addWidget(special, 0, 1);
    layout->addLayout(buttons, 1, 1);
    layout->setColumnStretch(0, 3);
    layout->setColumnStretch(1, 2);
    // The threshold edit shows the project's value whenever the page is shown.
    connect(pages_, &QTabWidget::currentChanged, scriptSettings_, [this, page](int index) {
        // Passing true also refills the threshold edit, which the routine sync leaves alone.
        // Because scriptSettings_ is the context, the connection ends with the box.
        if (pages_->widget(index) == page) scriptSettings_->syncFromCore(true);
    });
    return page;
}

void TForm2::saveAvs()
{
    if (!project_.FFileOpen) return;
    SaveAvsCommand(project_, main_.pluginContext());
}

void TForm2::saveSmallAvs()
{
    if (!project_.FFileOpen) return;
    SaveSmallAvsCommand(project_, main_.pluginContext());
}

void TForm2::previewAvs()
{
    // Nothing happens with no project open or no preview window.
    if (!project_.FFileOpen || !scriptPreview_) return;
    scriptPreview_->ShowScript(FullScriptText(project_, main_.pluginContext()));
}

// ---- Ranges page ----

QWidget* TForm2::buildRangesPage()
{
    auto* page = new QWidget(this);
    freezeList_ = makeList(page, freezeModel_, QAbstractItemView::ExtendedSelection);
    freezeList_->setObjectName(QStringLiteral("FreezeList"));
    noDecimateList_ = makeList(page, noDecimateModel_, QAbstractItemView::ExtendedSelection);
    noDecimateList_->setObjectName(QStringLiteral("NoDecimateList"));
    connect(freezeList_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        run([&] { main_.editor().GoToFrame(project_.Freeze[index.row()].FStartFrame); });
    });
    connect(noDecimateList_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        run([&] { main_.editor().GoToFrame(project_.NoDecimate[index.row()].FStartFrame); });
    });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(addButton(QStringLiteral("Save &VFR"), QStringLiteral("SaveVfr"), [this] {
        if (project_.FFileOpen) SaveVfrCommand(project_);
    }));
    buttons->addWidget(addButton(QStringLiteral("Delete FF"), QStringLiteral("DeleteFF"), [this] { deleteFreezeRanges(); }));
    buttons->addWidget(addButton(QStringLiteral("Delete ND"), QStringLiteral("DeleteND"), [this] { deleteNoDecimateRanges(); }));
    buttons->addStretch();
    auto* layout = new QGridLayout(page);
    layout->addWidget(freezeList_, 0, 0);
    layout->addWidget(noDecimateList_, 0, 1);
    layout->addLayout(buttons, 1, 0, 1, 2);
    return page;
}

// Deletion runs inside keepingSelection, so the section and preset selections survive any redraw
// the core edit triggers.
void TForm2::deleteFreezeRanges()
{
    keepingSelection([&] { DeleteSelectedFreezeRanges(project_); });
    freezeModel_->refresh();
}

void TForm2::deleteNoDecimateRanges()
{
    keepingSelection([&] { DeleteSelectedNoDecimates(project_); });
    noDecimateModel_->refresh();
}

} // namespace velto
