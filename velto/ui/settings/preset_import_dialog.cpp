/*
 * PresetLineModel lists preset names from a vector it only points at. TPresetImportForm is a modal
 * dialog whose Choose shows such a vector and returns which presets to import, together with the
 * two checkbox choices. Choose points the model at the caller's vector, resets the controls,
 * blocks in exec(), turns the list selection into one flag per preset, and then detaches the model
 * again. Selecting exactly one row shows its body in the read-only Contents pane. Each button goes
 * through finish, which records the action before closing.
 */
#include "velto/ui/settings/preset_import_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velto {

void PresetLineModel::setPresets(const std::vector<PresetLine>* presets)
{
    // The reset tells attached views that every row changed. A null pointer empties the list, and
    // the vector must outlive the time it is set.
    beginResetModel();
    presets_ = presets;
    endResetModel();
}

const PresetLine* PresetLineModel::preset(int row) const
{
    // Returns null when no vector is set or the row is outside it.
    return presets_ && row >= 0 && row < int(presets_->size()) ? &(*presets_)[size_t(row)] : nullptr;
}

int PresetLineModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !presets_ ? 0 : int(presets_->size());
}

QVariant PresetLineModel::data(const QModelIndex& index, int role) const
{
    const PresetLine* line = index.isValid() ? preset(index.row()) : nullptr;
    if (!line || role != Qt::DisplayRole) return {};
    return QString::fromStdString(line->name);
}

TPresetImportForm::TPresetImportForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PresetImportForm"));
    setWindowTitle(QStringLiteral("Project Settings Import"));
    setModal(true);
    model_ = new PresetLineModel(this);
    list_ = new QListView(this);
    list_->setObjectName(QStringLiteral("PresetList"));
    list_->setModel(model_);
    // Extended selection lets Import Selected take several presets at once.
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // setModel creates the selection model, so this connection only works after the model is set.
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TPresetImportForm::showContents);
    contents_ = new QPlainTextEdit(this);
    contents_->setObjectName(QStringLiteral("Contents"));
    contents_->setReadOnly(true);
    customLists_ = new QCheckBox(QStringLiteral("Custom Lists"), this);
    commonSettings_ = new QCheckBox(QStringLiteral("Common Settings"), this);

    auto* lists = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Presets"), this));
    left->addWidget(list_);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Contents"), this));
    right->addWidget(contents_);
    lists->addLayout(left, 1);
    lists->addLayout(right, 2);
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(customLists_);
    boxes->addWidget(commonSettings_);
    boxes->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    const std::pair<const char*, PresetImportChoice::Action> actions[] = {
        {"Import Selected", PresetImportChoice::Action::ImportSelected},
        {"Import All", PresetImportChoice::Action::ImportAll},
        {"Cancel", PresetImportChoice::Action::Cancel},
    };
    for (const auto& [caption, action] : actions) {
        auto* b = new QPushButton(QString::fromLatin1(caption), this);
        // Without this, a focused button becomes the default that Enter presses.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, action] { finish(action); });
        buttons->addWidget(b);
        // buttons_ lets button() find the control for each action.
        buttons_[action] = b;
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addLayout(boxes);
    layout->addLayout(buttons);
    resize(560, 340);
}

PresetImportChoice TPresetImportForm::Choose(const std::vector<PresetLine>& presets)
{
    model_->setPresets(&presets);
    contents_->clear();
    // Both checkboxes start ticked on every run.
    customLists_->setChecked(true);
    commonSettings_->setChecked(true);
    // Cancel is preset, so closing the window without a button also returns Cancel.
    action_ = PresetImportChoice::Action::Cancel;
    // exec() blocks until finish accepts or rejects, or the user closes the window.
    exec();

    PresetImportChoice choice;
    choice.action = action_;
    choice.customLists = customLists_->isChecked();
    choice.commonSettings = commonSettings_->isChecked();
    // One flag per preset, set for each selected row. Rows outside the vector are skipped by the
    // size check.
    choice.selected.assign(presets.size(), false);
    for (const QModelIndex& index : list_->selectionModel()->selectedRows())
        if (size_t(index.row()) < presets.size()) choice.selected[size_t(index.row())] = true;
    // The dialog keeps nothing of the other project once it is closed.
    model_->setPresets(nullptr);
    contents_->clear();
    return choice;
}

void TPresetImportForm::showContents()
{
    const QModelIndexList rows = list_->selectionModel()->selectedRows();
    // Exactly one selected row shows its body; zero or several rows clear the pane.
    const PresetLine* line = rows.size() == 1 ? model_->preset(rows.front().row()) : nullptr;
    contents_->setPlainText(line ? QString::fromStdString(line->body) : QString());
}

void TPresetImportForm::finish(PresetImportChoice::Action action)
{
    // Selecting every row before accept lets Choose mark all presets through the same selection
    // read it uses for Import Selected.
    if (action == PresetImportChoice::Action::ImportAll) list_->selectAll();
    action_ = action;
    // Choose reports action_, not the exec() result; reject and accept only end the event loop.
    if (action == PresetImportChoice::Action::Cancel) reject();
    else accept();
}

} // namespace velto
