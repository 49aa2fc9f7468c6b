/*
 * Builds the Cutter dialog, which picks frame ranges over the inherited frame slider and adds them
 * to the plugin's cut list. TCutListModel holds a reference to the plugin's cut vector and edits
 * it in place, so any cut added or deleted through the model is in the plugin at once. AddCut
 * inserts only a range that overlaps none already listed, at the place that keeps starts
 * ascending. TCutterForm keeps the pending range in FSelStart/FSelEnd and changes it only through
 * setSelection, whether from the [ and ] buttons or from the two edits. setSelection clamps and
 * orders the range and writes it back into the edits. The picture comes from the original clip,
 * converted to cached RGB32 and handed to TVideoDialog::RefreshVideo.
 */
#include "harv/ui/cutter_form.h"
#include "harv/ui/dialog_parts.h"

#include "common/ini.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

// Only the top level has rows; a valid parent, which asks for child rows, gets none, as a flat
// list needs.
int TCutListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(FCuts.size()); }

QVariant TCutListModel::data(const QModelIndex& index, int role) const
{
    // Only display text is served; other roles, invalid indexes and rows past the end get an empty
    // QVariant.
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount()) return {};
    const TCutRange& c = FCuts[size_t(index.row())];
    // A cut from 100 to 250 shows as "100,250".
    return QStringLiteral("%1,%2").arg(c.FCutStart).arg(c.FCutEnd);
}

bool TCutListModel::AddCut(TCutRange cut)
{
    // Two closed ranges overlap when each starts no later than the other ends. With 100..200
    // listed, a new 200..300 overlaps at frame 200, so ranges that merely touch are refused too.
    for (const TCutRange& c : FCuts)
        if (cut.FCutStart <= c.FCutEnd && cut.FCutEnd >= c.FCutStart) return false;
    // Before the first cut whose start is not below the new one's, found from the end.
    int position = int(FCuts.size());
    while (position > 0 && FCuts[size_t(position - 1)].FCutStart >= cut.FCutStart) --position;
    // The insert is wrapped in begin/endInsertRows so attached views learn of the new row. With
    // starts 10, 50 and 90 and a new start of 60, position walks from 3 down past 90 and stops at
    // 2, between 50 and 90.
    beginInsertRows({}, position, position);
    FCuts.insert(FCuts.begin() + position, cut);
    endInsertRows();
    return true;
}

void TCutListModel::DeleteCuts(std::vector<int> rows)
{
    // Rows are sorted, then erased from the highest down, so each erase leaves the lower row
    // numbers still pointing at their cuts. For rows {3, 1}, row 3 goes first and row 1 is still
    // the same cut afterwards.
    std::sort(rows.begin(), rows.end());
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        beginRemoveRows({}, *it, *it);
        FCuts.erase(FCuts.begin() + *it);
        endRemoveRows();
    }
}

// Builds the widgets around the inherited Image, TrackBar, GotoButton and ErrorLabel, lays them
// out, connects them and starts the preview. The model refers to cutter.Cuts, so the cutter has to
// stay alive as long as this form.
TCutterForm::TCutterForm(TCutter& cutter, IAsifScriptEnvironment& env, IAsifClipPtr video, vshared::UserPrompt& prompt,
                         QWidget* parent)
    : TVideoDialog(env, std::move(video), prompt, parent)
{
    setObjectName(QStringLiteral("CutterForm"));
    setWindowTitle(QStringLiteral("Cutter"));
    setSizeGripEnabled(true);
    TrackBar->setObjectName(QStringLiteral("FrameTrackbar"));
    Image->SetStretched(true);
    Image->setMinimumSize(160, 120);
    FCutModel = new TCutListModel(cutter.Cuts, this);
    CutListBox = new QListView(this);
    CutListBox->setObjectName(QStringLiteral("CutListBox"));
    CutListBox->setModel(FCutModel);
    // Extended selection lets several cuts be picked at once for DeleteCutButtonClick.
    CutListBox->setSelectionMode(QAbstractItemView::ExtendedSelection);
    CutListBox->setEditTriggers(QAbstractItemView::NoEditTriggers);
    CutListBox->setMaximumWidth(140);
    // autoDefault is off on every button, so Enter presses only OKButton, which is made the
    // default below, and not whichever button has focus.
    auto button = [this](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    AddCutButton = button("AddCutButton", "&Add Cut");
    DeleteCutButton = button("DeleteCutButton", "&Delete Cut");
    CutStartButton = button("CutStartButton", "&[");
    CutEndButton = button("CutEndButton", "&]");
    Plus50FramesButton = button("Plus50FramesButton", "&Jump +50");
    Minus50FramesButton = button("Minus50FramesButton", "J&ump -50");
    OKButton = button("OKButton", "&OK");
    OKButton->setDefault(true);
    // Both edits start at "0", matching FSelStart and FSelEnd.
    CutStartEdit = new QLineEdit(QStringLiteral("0"), this);
    CutStartEdit->setObjectName(QStringLiteral("CutStartEdit"));
    CutEndEdit = new QLineEdit(QStringLiteral("0"), this);
    CutEndEdit->setObjectName(QStringLiteral("CutEndEdit"));
    for (QLineEdit* edit : {CutStartEdit, CutEndEdit}) edit->setMaximumWidth(80);

    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Cuts"), this));
    left->addWidget(CutListBox, 1);
    left->addWidget(AddCutButton);
    left->addWidget(DeleteCutButton);
    layout->addLayout(left);
    auto* right = new QVBoxLayout;
    right->addWidget(Image, 1);
    right->addWidget(TrackBar);
    auto* row = new QHBoxLayout;
    row->addWidget(CutStartButton);
    row->addWidget(CutStartEdit);
    row->addWidget(CutEndEdit);
    row->addWidget(CutEndButton);
    row->addSpacing(12);
    row->addWidget(Minus50FramesButton);
    row->addWidget(Plus50FramesButton);
    row->addWidget(GotoButton);
    row->addStretch();
    row->addWidget(OKButton);
    right->addLayout(row);
    right->addWidget(ErrorLabel);
    layout->addLayout(right, 1);
    // Room for the clip at its own size.
    resize(std::max(width(), 160 + FOriginalInfo.width), 120 + FOriginalInfo.height);

    // OK accepts the dialog; the cuts are already in the plugin's vector, so nothing has to be
    // copied back.
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CutStartButton, &QPushButton::clicked, this, &TCutterForm::CutStartButtonClick);
    connect(CutEndButton, &QPushButton::clicked, this, &TCutterForm::CutEndButtonClick);
    connect(AddCutButton, &QPushButton::clicked, this, &TCutterForm::AddCutButtonClick);
    connect(DeleteCutButton, &QPushButton::clicked, this, &TCutterForm::DeleteCutButtonClick);
    // The ±50 jumps go through QSlider::setValue, which clamps to the slider's range, so no jump
    // can leave the clip.
    connect(Plus50FramesButton, &QPushButton::clicked, this, [this] { TrackBar->setValue(TrackBar->value() + 50); });
    connect(Minus50FramesButton, &QPushButton::clicked, this, [this] { TrackBar->setValue(TrackBar->value() - 50); });
    // A double-click on a cut moves the slider to that cut's start frame.
    connect(CutListBox, &QListView::doubleClicked, this,
            [this](const QModelIndex& index) { TrackBar->setValue(FCutModel->Cut(index.row()).FCutStart); });
    // editingFinished fires on Enter or when focus leaves the edit; selectionEditDone parses the
    // text and applies it.
    connect(CutStartEdit, &QLineEdit::editingFinished, this, [this] { selectionEditDone(CutStartEdit, true); });
    connect(CutEndEdit, &QLineEdit::editingFinished, this, [this] { selectionEditDone(CutEndEdit, false); });
    // The frame source captures the environment by pointer and copies the clip handle into the
    // lambda.
    TVideoDialog::RefreshVideo([env = &FEnv, clip = FOriginalVideo] { return ToCachedRGB32(*env, clip); });
}

// The title shows the frame number that was last displayed.
void TCutterForm::FrameShown(int frame) { setWindowTitle(QStringLiteral("Cutter - Frame: %1").arg(frame)); }

// Both ends are clamped to 0..num_frames-1, which is 0..0 for a clip with no frames; then the end
// that did not move gives way. With 300 frames and an end of 120, moving the start to 150 also
// sets the end to 150; with a start of 150, moving the end to 80 pulls the start down to 80.
void TCutterForm::setSelection(int start, int end, bool startMoved)
{
    const int last = std::max(0, FOriginalInfo.num_frames - 1);
    start = std::clamp(start, 0, last);
    end = std::clamp(end, 0, last);
    // The other end follows the one that moved past it.
    if (startMoved && end < start) end = start;
    if (!startMoved && start > end) start = end;
    FSelStart = start;
    FSelEnd = end;
    CutStartEdit->setText(QString::number(start));
    CutEndEdit->setText(QString::number(end));
}

void TCutterForm::CutStartButtonClick()
{
    // A piece of one frame before frame 1 would be Trim(0, 0), the whole clip.
    if (CurrentFrame() == 1) {
        FPrompt.showError("Cuts may not start on frame 1");
        return;
    }
    // The current frame becomes the start, and an end before it is pushed up to it.
    setSelection(CurrentFrame(), FSelEnd, true);
}

// The current frame becomes the end, and a start after it is pulled down to it.
void TCutterForm::CutEndButtonClick() { setSelection(FSelStart, CurrentFrame(), false); }

void TCutterForm::selectionEditDone(QLineEdit* edit, bool isStart)
{
    // The text is trimmed before it is parsed. Text that does not parse re-applies the old
    // selection, which writes the old numbers back into the edit.
    const auto value = vshared::parseInteger(edit->text().trimmed().toStdString());
    if (!value) {
        setSelection(FSelStart, FSelEnd, isStart);
        return;
    }
    if (isStart) setSelection(*value, FSelEnd, true);
    else setSelection(FSelStart, *value, false);
}

void TCutterForm::AddCutButtonClick()
{
    // The frame-1 rule is checked again here, because a start typed into the edit never passes
    // through the [ button.
    if (FSelStart == 1) {
        FPrompt.showError("Cuts may not start on frame 1");
        return;
    }
    // AddCut's result is not used: an overlapping selection leaves the list as it was.
    FCutModel->AddCut({FSelStart, FSelEnd});
}

void TCutterForm::DeleteCutButtonClick()
{
    std::vector<int> rows;
    // The rows of all selected cuts are collected in selection order; DeleteCuts sorts them
    // itself.
    for (const QModelIndex& index : CutListBox->selectionModel()->selectedIndexes()) rows.push_back(index.row());
    FCutModel->DeleteCuts(rows);
}
