#pragma once
#include "velto/ui/side_windows.h"

#include <QWidget>

#include <functional>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace velto {

class KeyGrid;
class KeyTableModel;
class TForm1;

// The Settings window: the open project's settings, the editor's global
// settings and the key bindings. Every control reads and writes the main
// window's settings, project and key table directly; the main window writes
// them into the settings file at program end.
class TForm11 : public QWidget, public SideWindow {
    Q_OBJECT
public:
    // Asks for the plugin folder when none is set.
    explicit TForm11(TForm1& mainWindow);

    void Open() override;

    // ---- for tests and screenshots ----
    QTabWidget* pages() const { return pages_; }
    QLineEdit* cycleEdit() const { return cycle_; }
    QLineEdit* delayEdit() const { return delay_; }
    QLineEdit* audioEdit() const { return audio_; }
    QLineEdit* pluginDirEdit() const { return pluginDir_; }
    QLineEdit* defaultProjectEdit() const { return defaultProject_; }
    QLineEdit* vThreshEdit() const { return vThresh_; }
    QCheckBox* checkBox(const QString& caption) const;
    QGroupBox* orderGroup() const { return orderBox_; }
    QGroupBox* projectTypeGroup() const { return typeBox_; }
    KeyGrid* keyGrid() const { return keyGrid_; }
    KeyTableModel* keyModel() const { return keyModel_; }
    QPushButton* resetAllButton() const { return resetAll_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildProjectPage();
    QWidget* buildGlobalPage();
    QWidget* buildKeyPage();
    // The controls from the project and settings, enabled by project type.
    void refresh();
    // The project's fields changed elsewhere (an undo): the edits follow.
    void followProject();
    void cycleEdited(const QString& text);
    void delayEdited(const QString& text);
    void vThreshEdited(const QString& text);
    void chooseAudioFile();
    void choosePluginDir();
    void chooseDefaultProject();
    void resetKeys();

    struct GlobalBox {
        QCheckBox* box;
        std::function<bool()> get;
        std::function<void(bool)> set;
    };

    TForm1& main_;
    QTabWidget* pages_ = nullptr;
    QGroupBox* orderBox_ = nullptr;
    QButtonGroup* order_ = nullptr;
    QGroupBox* typeBox_ = nullptr;
    QButtonGroup* projectType_ = nullptr;
    QCheckBox* decimate_ = nullptr;
    QLineEdit* cycle_ = nullptr;
    // The values the Cycle and Delay edits last showed or took.
    int32_t shownDistance_ = -1;
    int32_t shownDelay_ = 0;
    QLineEdit* audio_ = nullptr;
    QLineEdit* delay_ = nullptr;
    QLineEdit* pluginDir_ = nullptr;
    QLineEdit* defaultProject_ = nullptr;
    QLineEdit* vThresh_ = nullptr;
    std::vector<GlobalBox> globalBoxes_;
    KeyTableModel* keyModel_ = nullptr;
    KeyGrid* keyGrid_ = nullptr;
    QPushButton* resetAll_ = nullptr;
};

} // namespace velto
