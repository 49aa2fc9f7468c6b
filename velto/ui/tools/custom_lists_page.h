#pragma once
#include <QWidget>

#include <array>
#include <functional>
#include <vector>

class QLineEdit;
class QListView;
class QMenu;
class QPushButton;
class QRadioButton;

namespace velto {

// The help shown over the script fields: the filters presets and custom lists can use.
QString ScriptFunctionsHelp();

class RecordListModel;
class SelectionLink;
class TCustomList;
class TForm1;

// The Tools window's "Custom Lists" page: the lists, the selected list's
// template, output file, placement and entries, with the lists menu and the
// entries menu. The lists and entries are views of the project's custom
// lists; every change goes through the core as an undo step.
class CustomListsPage : public QWidget {
    Q_OBJECT
public:
    using Runner = std::function<void(const std::function<void()>&)>;
    CustomListsPage(TForm1& mainWindow, Runner run, QWidget* parent);

    // Lists, entries, edits and placement follow the core.
    void syncFromCore();

    QListView* lists() const { return lists_; }
    QListView* entries() const { return entries_; }
    QLineEdit* templateEdit() const { return template_; }
    QLineEdit* outputEdit() const { return output_; }
    QRadioButton* placement(int method) const { return placements_.at(size_t(method)); }
    QMenu* listsMenu() const { return listsMenu_; }
    QMenu* entriesMenu() const { return entriesMenu_; }
    RecordListModel* listModel() const { return listModel_; }
    RecordListModel* entryModel() const { return entryModel_; }
    // Rows of the entries selected in the entries box, ascending.
    std::vector<int> selectedEntries() const;

    // The placement names, by FOutputMethod 0..5.
    static constexpr std::array<const char*, 6> PlacementNames{"External File", "Pre Telecide",  "Post Telecide",
                                                               "Pre Decimate",  "Post Decimate", "Post Resize"};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TCustomList* selectedList() const;
    void buildListsMenu();
    void buildEntriesMenu();
    void fillTargetMenu(QMenu* menu, bool copy);
    // The lists box shows the core's lists and selection.
    void refreshLists();
    // A list was chosen in the lists box: its entries, edits and placement show.
    void listChosen();
    void showSelectedList();
    void newList();
    void saveList();
    // The template is stored as it is typed, once it names the start frame.
    void templateTyped(const QString& text);
    // The output file shows whether its folder can be written.
    void outputTyped(const QString& text);
    // The edit ended: the output file is stored; a text that was not taken
    // gives its message and the stored value shows again.
    void editFinished(QLineEdit* edit);
    // The entries box shows the selected entry of the editor (its jumps).
    void pullEntrySelection();
    void afterEntryEdit();

    TForm1& main_;
    Runner run_;
    QListView* lists_ = nullptr;
    QListView* entries_ = nullptr;
    QLineEdit* template_ = nullptr;
    QLineEdit* output_ = nullptr;
    std::array<QRadioButton*, 6> placements_{};
    QMenu* listsMenu_ = nullptr;
    QMenu* entriesMenu_ = nullptr;
    RecordListModel* listModel_ = nullptr;
    RecordListModel* entryModel_ = nullptr;
    SelectionLink* listLink_ = nullptr;
    // The list whose entries the entries box shows.
    const TCustomList* shownList_ = nullptr;
    bool pulling_ = false;
};

} // namespace velto
