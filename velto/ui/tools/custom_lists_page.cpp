/*
 * The tools page for custom lists: a view of the project's lists, a view of the selected list's
 * entries, placement buttons, and template and output file fields, both views reading the project
 * through RecordListModel. Commands and edits are passed to run_, call functions such as
 * DeleteCustomListEntries or SetCustomListTemplate, and then refreshLists and showSelectedList
 * read the views back from the project. The project's list selection and the editor's
 * CustomRangeIndex are the state shared with other windows; pulling_ is set while the page itself
 * changes view selections, so the selection handlers do not write those changes back.
 */
#include "velto/ui/tools/custom_lists_page.h"

#include "velto/core/frame_search.h"
#include "velto/core/override_files.h"
#include "velto/core/tools_edits.h"
#include "velto/ui/field_marks.h"
#include "velto/ui/key_hook.h"
#include "velto/ui/main_window.h"
#include "velto/ui/tools/record_list_model.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace velto {

// Plain text, appended to the template field's tooltip below the template's own help.
QString ScriptFunctionsHelp()
{
    return QStringLiteral(
        "Filters for presets and custom lists (last is the clip when none is written):\n"
        "Blur(amount[, amountV]), Sharpen(amount[, amountV])  -1.0 .. 1.58\n"
        "Levels(in_low, gamma, in_high, out_low, out_high[, coring])\n"
        "Tweak(hue=, sat=, bright=, cont=, coring=)\n"
        "ColorYUV(gain_y=, off_y=, cont_y=, gain_u=, off_u=, cont_u=, gain_v=, off_v=, cont_v=)\n"
        "Crop(left, top, width, height), AddBorders(left, top, right, bottom[, color])\n"
        "FlipVertical(), FlipHorizontal()\n"
        "TemporalSoften(radius, luma_threshold, chroma_threshold[, scenechange])\n"
        "Merge(clip2[, weight]), MergeLuma(clip2[, weight]), MergeChroma(clip2[, weight])\n"
        "Overlay(clip2, x=, y=, mask=, opacity=)\n"
        "ApplyRange(first, last, \"Filter\", arguments...)\n"
        "Trim(first, last), FreezeFrame(first, last, source), DeleteFrame(frames...)\n"
        "the resizers (LanczosResize, BicubicResize, Spline36Resize, ...), ConvertToYV12() and the other conversions,\n"
        "and the field matching, decimation and deinterlacing filters of the generated script.");
}
namespace {

// A template names the start frame (any letter case).
bool templateUsable(const QString& text) { return text.contains(QStringLiteral("%s"), Qt::CaseInsensitive); }

// An output file may be written where its folder exists and is writable.
bool outputUsable(const QString& text)
{
    // An empty path is accepted, so clearing the field is not marked.
    if (text.isEmpty()) return true;
    // The folder of the path; a relative path is resolved against the current directory.
    const QFileInfo folder(QFileInfo(text).absolutePath());
    // A path naming an existing folder is refused even when its parent is writable.
    return folder.isDir() && folder.isWritable() && !QFileInfo(text).isDir();
}

QListView* makeList(QWidget* parent, QAbstractItemModel* model, QAbstractItemView::SelectionMode mode, const char* name)
{
    auto* list = new QListView(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setModel(model);
    list->setSelectionMode(mode);
    list->setUniformItemSizes(true);
    // The views only display; changes go through the menus and the fields.
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Lets the page's customContextMenuRequested handlers open the Lists and Entries menus.
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    return list;
}

} // namespace

CustomListsPage::CustomListsPage(TForm1& mainWindow, Runner run, QWidget* parent)
    : QWidget(parent), main_(mainWindow), run_(std::move(run))
{
    Project& project = main_.project();
    listModel_ = RecordListModel::over(project.CustomLists, this);
    // Both callbacks look up the selected list on every call, so the entries always follow the
    // project's selection.
    entryModel_ = new RecordListModel(
        [this] {
            const TCustomList* list = selectedList();
            return list ? list->Count() : 0;
        },
        [this](int row) {
            const TCustomRange* range = selectedList()->GetItem(row);
            // Shows the stored pair as it is, so a counted end reads like "100,-5".
            return std::to_string(range->FStartFrame) + "," + std::to_string(range->FEndFrame);
        },
        this);

    lists_ = makeList(this, listModel_, QAbstractItemView::SingleSelection, "CustomLists");
    entries_ = makeList(this, entryModel_, QAbstractItemView::ExtendedSelection, "CustomRanges");
    // refreshLists uses this link to copy the project's list selection into the view.
    listLink_ = new SelectionLink(lists_, SelectionLink::coreOf(project.CustomLists));
    connect(lists_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        // Ignored while the page itself changes the selection, so a refresh does not trigger
        // listChosen again.
        if (!pulling_) run_([this] { listChosen(); });
    });
    connect(entries_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& index) {
        // The editor's entry index follows the view's current row, -1 when there is none.
        if (!pulling_) main_.editor().CustomRangeIndex = index.isValid() ? index.row() : -1;
    });
    connect(entries_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        run_([&] {
            // Double-clicking an entry jumps the editor to its start frame.
            if (const TCustomList* list = selectedList(); list && index.row() < list->Count())
                main_.editor().GoToFrame(list->GetItem(index.row())->FStartFrame);
        });
    });

    // Lets eventFilter catch the delete key in the entries view.
    entries_->installEventFilter(this);
    // Both menus must exist before the Lists and Entries buttons below take them with setMenu.
    buildListsMenu();
    buildEntriesMenu();
    connect(lists_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { listsMenu_->exec(lists_->viewport()->mapToGlobal(at)); });
    connect(entries_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { entriesMenu_->exec(entries_->viewport()->mapToGlobal(at)); });

    template_ = new QLineEdit(this);
    template_->setObjectName(QStringLiteral("ListTemplate"));
    template_->setPlaceholderText(QStringLiteral("e.g. ApplyRange(%s,%e,\"Blur\",1.0)"));
    template_->setToolTip(QStringLiteral("One script line per range: %s is its first frame, %e its last.\n"
                                         "ApplyRange(%s,%e,\"Filter\",arguments) filters the range and leaves "
                                         "the rest as it is.\n\n") + ScriptFunctionsHelp());
    output_ = new QLineEdit(this);
    output_->setObjectName(QStringLiteral("ListOutput"));
    // The template is stored on each usable keystroke, so it goes through run_; the output is only
    // checked while typing and stored when the edit ends.
    connect(template_, &QLineEdit::textEdited, this, [this](const QString& text) { run_([&] { templateTyped(text); }); });
    connect(output_, &QLineEdit::textEdited, this, &CustomListsPage::outputTyped);
    connect(template_, &QLineEdit::editingFinished, this, [this] { editFinished(template_); });
    connect(output_, &QLineEdit::editingFinished, this, [this] { editFinished(output_); });

    auto* placementGroup = new QGroupBox(QStringLiteral("Placement"), this);
    auto* placementLayout = new QVBoxLayout(placementGroup);
    for (int method = 0; method < int(PlacementNames.size()); ++method) {
        auto* button = new QRadioButton(QString::fromLatin1(PlacementNames[size_t(method)]), placementGroup);
        button->setObjectName(QStringLiteral("Placement%1").arg(method));
        // After a click, ChooseCustomListPlacement applies the choice and showSelectedList checks
        // the buttons again from the list's stored placement.
        button->setAutoExclusive(false); // choosing the checked one again clears it
        connect(button, &QRadioButton::clicked, this, [this, method] {
            run_([&] { ChooseCustomListPlacement(main_.project(), uint8_t(method)); });
            showSelectedList();
        });
        placements_[size_t(method)] = button;
        placementLayout->addWidget(button);
    }
    placementLayout->addStretch();

    auto* listsButton = new QPushButton(QStringLiteral("Lists"), this);
    listsButton->setObjectName(QStringLiteral("ListsMenu"));
    listsButton->setMenu(listsMenu_);
    auto* entriesButton = new QPushButton(QStringLiteral("Entries"), this);
    entriesButton->setObjectName(QStringLiteral("EntriesMenu"));
    entriesButton->setMenu(entriesMenu_);

    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Lists"), this), 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("Entries"), this), 0, 1);
    layout->addWidget(lists_, 1, 0);
    layout->addWidget(entries_, 1, 1);
    layout->addWidget(placementGroup, 1, 2);
    layout->addWidget(listsButton, 2, 0);
    layout->addWidget(entriesButton, 2, 1);
    auto* edits = new QGridLayout;
    edits->addWidget(new QLabel(QStringLiteral("Template"), this), 0, 0);
    edits->addWidget(template_, 0, 1);
    edits->addWidget(new QLabel(QStringLiteral("Output file"), this), 1, 0);
    edits->addWidget(output_, 1, 1);
    layout->addLayout(edits, 3, 0, 1, 3);
    layout->setRowStretch(1, 1);
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(1, 1);
    // Fills the views and fields from the project at construction.
    syncFromCore();
}

TCustomList* CustomListsPage::selectedList() const
{
    const Project& project = main_.project();
    const int index = project.CustomLists.ItemIndex();
    // Null when no list is selected or the index is out of range.
    return index >= 0 && index < project.CustomLists.Count() ? project.CustomLists.Object(index) : nullptr;
}

std::vector<int> CustomListsPage::selectedEntries() const
{
    std::vector<int> rows;
    for (const QModelIndex& index : entries_->selectionModel()->selectedRows()) rows.push_back(index.row());
    // Ascending, whatever order the rows were selected in.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void CustomListsPage::buildListsMenu()
{
    listsMenu_ = new QMenu(this);
    QMenu* newMenu = listsMenu_->addMenu(QStringLiteral("New List"));
    connect(newMenu->addAction(QStringLiteral("Empty")), &QAction::triggered, this, [this] { run_([this] { newList(); }); });
    connect(newMenu->addAction(QStringLiteral("From VMetric")), &QAction::triggered, this, [this] {
        run_([this] {
            Project& project = main_.project();
            if (!project.FFileOpen) return;
            // Selects the new, last list only when CustomListFromVMetric reports success; the
            // views refresh either way.
            if (CustomListFromVMetric(main_.editor())) project.CustomLists.SelectOnly(project.CustomLists.Count() - 1);
            refreshLists();
            listChosen();
        });
    });
    // A command returning true has changed the lists, so the views are refreshed and the entries
    // shown again.
    auto listCommand = [this](const QString& text, std::function<bool(Project&)> command) {
        connect(listsMenu_->addAction(text), &QAction::triggered, this, [this, command] {
            run_([&] {
                if (command(main_.project())) {
                    refreshLists();
                    listChosen();
                }
            });
        });
    };
    listCommand(QStringLiteral("Delete List"), [](Project& p) { return DeleteSelectedCustomList(p); });
    listCommand(QStringLiteral("Move Up"), [](Project& p) { return MoveSelectedCustomList(p, true); });
    listCommand(QStringLiteral("Move Down"), [](Project& p) { return MoveSelectedCustomList(p, false); });
    listsMenu_->addSeparator();
    connect(listsMenu_->addAction(QStringLiteral("Save")), &QAction::triggered, this, [this] { run_([this] { saveList(); }); });
}

void CustomListsPage::buildEntriesMenu()
{
    entriesMenu_ = new QMenu(this);
    connect(entriesMenu_->addAction(QStringLiteral("Delete")), &QAction::triggered, this, [this] {
        run_([this] {
            // Refreshes only when something was deleted.
            if (DeleteCustomListEntries(main_.project(), selectedEntries())) afterEntryEdit();
        });
    });
    QMenu* moveTo = entriesMenu_->addMenu(QStringLiteral("Move To"));
    QMenu* copyTo = entriesMenu_->addMenu(QStringLiteral("Copy To"));
    // One item per list, named after it, made afresh whenever the menu opens.
    connect(entriesMenu_, &QMenu::aboutToShow, this, [this, moveTo, copyTo] {
        fillTargetMenu(moveTo, false);
        fillTargetMenu(copyTo, true);
    });
    // Filled once now so the submenus start enabled or disabled to match.
    fillTargetMenu(moveTo, false);
    fillTargetMenu(copyTo, true);
    connect(entriesMenu_->addAction(QStringLiteral("Copy to Sections")), &QAction::triggered, this, [this] {
        run_([this] {
            CopyCustomListEntriesToSections(main_.project(), selectedEntries());
        });
    });
}

void CustomListsPage::fillTargetMenu(QMenu* menu, bool copy)
{
    // QMenu::clear deletes the previous actions with their connections.
    menu->clear();
    const Project& project = main_.project();
    for (int i = 0; i < project.CustomLists.Count(); ++i) {
        connect(menu->addAction(QString::fromStdString(project.CustomLists[i].FName)), &QAction::triggered, this,
                [this, i, copy] {
                    run_([&] {
                        if (MoveCustomListEntries(main_.project(), selectedEntries(), i, copy)) afterEntryEdit();
                    });
                });
    }
    // Disabled when the project has no lists.
    menu->setEnabled(!menu->isEmpty());
}

bool CustomListsPage::eventFilter(QObject* watched, QEvent* event)
{
    // The key of "Generic Delete" in the entries box deletes the selected entries.
    if (watched != entries_ || event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const TShortCut shortcut = ShortCutFromQtKey(key->key(), key->modifiers());
    // The shortcut's low byte is the key and ModifierMask its modifiers; other keys return false
    // so the view handles them as usual.
    if (!main_.keys().Matches(keGenericDelete, shortcut & 0xFF, shortcut & ModifierMask)) return false;
    run_([this] {
        if (DeleteCustomListEntries(main_.project(), selectedEntries())) afterEntryEdit();
    });
    // Consumed, so the view does not also act on the key.
    return true;
}

void CustomListsPage::afterEntryEdit()
{
    // The deleted or moved entries shift the rows, so the editor's entry index and the view
    // selection are cleared before refreshing.
    main_.editor().CustomRangeIndex = -1;
    entries_->clearSelection();
    showSelectedList();
    main_.DrawFrame();
}

void CustomListsPage::newList()
{
    Project& project = main_.project();
    // A list needs an open file; a cancelled prompt returns no name and does nothing.
    if (!project.FFileOpen) return;
    std::optional<std::string> name = main_.prompt().askText("New List", "Name:", "");
    if (!name) return;
    // Names made only of spaces are refused.
    if (QString::fromStdString(*name).trimmed().isEmpty()) {
        main_.prompt().showError("A custom list needs a name.");
        return;
    }
    const int row = project.CustomLists.Count();
    // The new list goes at the end; insertRow runs NewCustomList inside it, so the model announces
    // the new row.
    listModel_->insertRow(row, [&] { NewCustomList(project, *name); });
    listChosen();
}

void CustomListsPage::saveList()
{
    const TCustomList* list = selectedList();
    if (!list) {
        main_.prompt().showError("No list selected");
        return;
    }
    const QString output = QString::fromStdString(list->FOutput);
    // The folder check applies only to lists written to an external file.
    if (list->FOutputMethod == OutputExternalFile && !outputUsable(output)) {
        main_.prompt().showError("The folder of \"" + list->FOutput + "\" cannot be written.");
        return;
    }
    SaveCustomList(main_.project(), *list);
}

void CustomListsPage::listChosen()
{
    // The previous list's entry index does not fit the newly chosen list.
    main_.editor().CustomRangeIndex = -1;
    showSelectedList();
    main_.DrawFrame();
}

void CustomListsPage::templateTyped(const QString& text)
{
    // An unusable template is only marked and not stored, leaving the list's template as it was.
    const bool usable = templateUsable(text);
    markField(template_, usable);
    if (usable) SetCustomListTemplate(main_.project(), text.toStdString());
}

void CustomListsPage::outputTyped(const QString& text) { markField(output_, outputUsable(text)); }

void CustomListsPage::editFinished(QLineEdit* edit)
{
    const TCustomList* list = selectedList();
    if (!list) return;
    // A path is stored whole: its folder can be checked only when it is complete.
    if (edit == output_ && !fieldMarked(edit)) {
        if (output_->text().toStdString() != list->FOutput)
            run_([this] { SetCustomListOutput(main_.project(), output_->text().toStdString()); });
        return;
    }
    // A usable template was already stored while typing.
    if (!fieldMarked(edit)) return;
    const std::string text = edit->text().toStdString();
    // The stored value shows again before the message, so that the message
    // box taking the focus does not finish the edit a second time.
    markField(edit, true);
    showSelectedList();
    if (edit == template_)
        main_.prompt().showError("The template \"" + text +
                                 "\" does not contain %s, the start frame of an entry. The list keeps its template.");
    else
        main_.prompt().showError("The folder of \"" + text +
                                 "\" cannot be written. The list keeps its output file.");
}

void CustomListsPage::syncFromCore()
{
    refreshLists();
    showSelectedList();
}

void CustomListsPage::refreshLists()
{
    // The changes refresh and pull make to the list selection fire currentChanged; pulling_ keeps
    // those from running listChosen.
    pulling_ = true;
    listModel_->refresh();
    listLink_->pull();
    pulling_ = false;
}

void CustomListsPage::showSelectedList()
{
    const TCustomList* list = selectedList();
    // Lists are compared by pointer; another list resets the entry model and drops its selection,
    // the same list refreshes it and keeps the selection.
    const bool otherList = list != shownList_;
    pulling_ = true;
    if (otherList) {
        shownList_ = list;
        entryModel_->reset();
    } else {
        entryModel_->refresh();
    }
    pulling_ = false;
    for (QLineEdit* edit : {template_, output_}) {
        // A yellow edit keeps the text being typed until the edit ends.
        if (fieldMarked(edit) && !otherList) continue;
        QSignalBlocker block(edit);
        // With no list both fields are emptied.
        const std::string& text = !list ? std::string() : edit == template_ ? list->FProcessing : list->FOutput;
        if (edit->text().toStdString() != text) edit->setText(QString::fromStdString(text));
        markField(edit, true);
    }
    template_->setEnabled(list != nullptr);
    // The output field is enabled only for the external-file placement.
    output_->setEnabled(list && list->FOutputMethod == OutputExternalFile);
    for (int method = 0; method < int(placements_.size()); ++method) {
        placements_[size_t(method)]->setEnabled(list != nullptr);
        // At most one button is checked, the one matching the list's placement.
        placements_[size_t(method)]->setChecked(list && list->FOutputMethod == method);
    }
    pullEntrySelection();
}

void CustomListsPage::pullEntrySelection()
{
    // The editor's index is the source; an index past the entries, such as after the list shrank,
    // is reset to -1.
    const int index = main_.editor().CustomRangeIndex;
    QItemSelectionModel* selection = entries_->selectionModel();
    const QModelIndex current = selection->currentIndex();
    if (index < 0 || index >= entryModel_->rowCount()) {
        if (index >= 0) main_.editor().CustomRangeIndex = -1;
        return;
    }
    // Already current: nothing changes and the view does not scroll.
    if (current.isValid() && current.row() == index) return;
    // Keeps the currentChanged handler from writing the same index back to the editor.
    pulling_ = true;
    const QModelIndex target = entryModel_->index(index, 0);
    selection->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
    entries_->scrollTo(target);
    pulling_ = false;
}

} // namespace velto
