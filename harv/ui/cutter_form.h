#pragma once
// "Cutter": the frame ranges to cut, chosen over a frame slider. The cut list
// shown is the plugin's own, edited in place.
#include "harv/core/source_shaping_plugins.h"
#include "harv/ui/video_dialog.h"

#include <QAbstractListModel>

class QLineEdit;
class QListView;

// The Cutter's cuts, one row "start,end" each, ascending by start.
class TCutListModel : public QAbstractListModel {
    Q_OBJECT
public:
    TCutListModel(std::vector<TCutRange>& cuts, QObject* parent = nullptr) : QAbstractListModel(parent), FCuts(cuts) {}
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Adds the cut unless it overlaps one in the list, keeping the list
    // ascending; false when it was not added.
    bool AddCut(TCutRange cut);
    // Removes the rows, from the last to the first.
    void DeleteCuts(std::vector<int> rows);
    const TCutRange& Cut(int row) const { return FCuts[size_t(row)]; }

private:
    std::vector<TCutRange>& FCuts;
};

class TCutterForm : public TVideoDialog {
    Q_OBJECT
public:
    TCutterForm(TCutter& cutter, IAsifScriptEnvironment& env, IAsifClipPtr video, vshared::UserPrompt& prompt,
                QWidget* parent = nullptr);

    int SelectionStart() const { return FSelStart; }
    int SelectionEnd() const { return FSelEnd; }
    TCutListModel& CutModel() { return *FCutModel; }

    QListView* CutListBox;
    QPushButton *AddCutButton, *DeleteCutButton, *CutStartButton, *CutEndButton, *Plus50FramesButton,
        *Minus50FramesButton, *OKButton;
    QLineEdit *CutStartEdit, *CutEndEdit;

    void CutStartButtonClick();
    void CutEndButtonClick();
    void AddCutButtonClick();
    void DeleteCutButtonClick();

protected:
    void FrameShown(int frame) override;

private:
    void setSelection(int start, int end, bool startMoved);
    void selectionEditDone(QLineEdit* edit, bool isStart);

    TCutListModel* FCutModel;
    int FSelStart = 0, FSelEnd = 0;
};
