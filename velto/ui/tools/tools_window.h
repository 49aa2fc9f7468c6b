#pragma once
#include "velto/ui/side_windows.h"

#include <QWidget>

#include <array>
#include <functional>

class QComboBox;
class QLineEdit;
class QListView;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace velto {

class CustomListsPage;
class FindPage;
class Project;
class RecordListModel;
class ScriptSettingsBox;
class SelectionLink;
class TForm3;

// The Tools window: pages "Sections", "Presets", "AVS Generation", "Ranges",
// "Find" and "Custom Lists" over the project's collections. Every list is a view of a core
// collection; the window keeps no data of its own.
class TForm2 : public QWidget, public SideWindow {
    Q_OBJECT
public:
    TForm2(TForm1& mainWindow, TForm3* scriptPreview);
    ~TForm2() override;

    void Open() override;

    // Whether that section entry is selected in the list.
    bool GetSectionSelected(int index) const;
    // Rewrites every section entry's text, keeping the selection.
    void UpdateSectionList();

    // ---- controls, for tests ----
    QTabWidget* pages() const { return pages_; }
    QListView* sectionList() const { return sectionList_; }
    QListView* presetList() const { return presetList_; }
    QComboBox* presetSelector() const { return presetSelector_; }
    QPlainTextEdit* presetBody() const { return presetBody_; }
    QListView* freezeList() const { return freezeList_; }
    QListView* noDecimateList() const { return noDecimateList_; }
    QLineEdit* slotField(int slot) const { return slotFields_.at(size_t(slot)); }
    QPushButton* button(const QString& objectName) const;
    RecordListModel* sectionModel() const { return sectionModel_; }
    RecordListModel* presetModel() const { return presetModel_; }
    RecordListModel* freezeModel() const { return freezeModel_; }
    RecordListModel* noDecimateModel() const { return noDecimateModel_; }
    FindPage* findPage() const { return findPage_; }
    CustomListsPage* customListsPage() const { return customListsPage_; }
    ScriptSettingsBox* scriptSettings() const { return scriptSettings_; }

    // The special preset slots in page order.
    static constexpr std::array<const char*, 5> SlotNames{"Pre Telecide", "Post Telecide", "Pre Decimate",
                                                          "Post Decimate", "Post Resize"};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildSectionsPage();
    QWidget* buildPresetsPage();
    QWidget* buildAvsPage();
    QWidget* buildRangesPage();
    QPushButton* addButton(const QString& text, const QString& objectName, std::function<void()> action);
    // Runs a command; an exception's message goes to the error box.
    void run(const std::function<void()>& command);
    // The core changed: lists, selections, selector and slot fields follow.
    void syncFromCore();
    void refreshSlotFields();
    int32_t& slot(int index);
    // The frame view follows the change; the lists keep their selection.
    void drawFrame();
    // Runs a core edit whose redraw would select the section at the current
    // frame; the section and preset lists keep the user's selection.
    void keepingSelection(const std::function<void()>& edit);

    // ---- Sections page ----
    void newSection();
    void deleteSections();
    void selectSectionsWithSamePreset();
    void presetClicked(int row);
    void presetDoubleClicked(int row);
    void sectionPressed(int row);
    void sectionsFromFile();
    // ---- Presets page ----
    void showPreset(int index);
    void loadPresetBody();
    void newPreset();
    void updatePreset();
    void renamePreset();
    void deletePreset();
    void importPresets();
    void assignTo(int slot);
    void clearSlot(int slot);
    void slotDoubleClicked(int slot);
    // ---- AVS Generation page ----
    void saveAvs();
    void saveSmallAvs();
    void previewAvs();
    // ---- Ranges page ----
    void deleteFreezeRanges();
    void deleteNoDecimateRanges();

    TForm1& main_;
    Project& project_;
    TForm3* scriptPreview_;
    QTabWidget* pages_ = nullptr;
    QListView* sectionList_ = nullptr;
    QListView* presetList_ = nullptr;
    QComboBox* presetSelector_ = nullptr;
    QPlainTextEdit* presetBody_ = nullptr;
    QListView* freezeList_ = nullptr;
    QListView* noDecimateList_ = nullptr;
    std::array<QLineEdit*, 5> slotFields_{};
    RecordListModel* sectionModel_ = nullptr;
    RecordListModel* presetModel_ = nullptr;
    RecordListModel* freezeModel_ = nullptr;
    RecordListModel* noDecimateModel_ = nullptr;
    SelectionLink* sectionLink_ = nullptr;
    SelectionLink* presetLink_ = nullptr;
    SelectionLink* freezeLink_ = nullptr;
    SelectionLink* noDecimateLink_ = nullptr;
    ScriptSettingsBox* scriptSettings_ = nullptr;
    FindPage* findPage_ = nullptr;
    CustomListsPage* customListsPage_ = nullptr;
    // Commands running (run()); the views follow when the last one ends.
    int running_ = 0;
    // The preset whose body the editor shows (its id), -1 for none.
    int bodyPreset_ = -1;
};

} // namespace velto
