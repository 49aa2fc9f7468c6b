#pragma once
#include "velto/core/project_import.h"

#include <QAbstractListModel>
#include <QDialog>

#include <map>

class QCheckBox;
class QListView;
class QPlainTextEdit;
class QPushButton;

namespace velto {

// The presets read from the other project, by name, while the dialog runs.
class PresetLineModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    void setPresets(const std::vector<PresetLine>* presets);
    const PresetLine* preset(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    const std::vector<PresetLine>* presets_ = nullptr;
};

// The Project Settings Import dialog: which presets of another project to
// take, and whether to take its custom lists and common settings too.
class TPresetImportForm : public QDialog, public PresetImportDialog {
    Q_OBJECT
public:
    explicit TPresetImportForm(QWidget* parent = nullptr);

    PresetImportChoice Choose(const std::vector<PresetLine>& presets) override;

    QListView* presetList() const { return list_; }
    QPlainTextEdit* contents() const { return contents_; }
    QCheckBox* customLists() const { return customLists_; }
    QCheckBox* commonSettings() const { return commonSettings_; }
    // The button that ends the dialog with `action`.
    QPushButton* button(PresetImportChoice::Action action) const { return buttons_.at(action); }

private:
    void showContents();
    void finish(PresetImportChoice::Action action);

    std::map<PresetImportChoice::Action, QPushButton*> buttons_;
    PresetLineModel* model_ = nullptr;
    QListView* list_ = nullptr;
    QPlainTextEdit* contents_ = nullptr;
    QCheckBox* customLists_ = nullptr;
    QCheckBox* commonSettings_ = nullptr;
    PresetImportChoice::Action action_ = PresetImportChoice::Action::Cancel;
};

} // namespace velto
