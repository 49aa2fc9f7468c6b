/*
 * Builds a separate window with three tabs over the main window's project, editor settings and key
 * table, and writes each control's change straight into those objects. Undoable project edits are
 * made inside an EditRecorder scope. refresh rewrites every control from current state when a
 * project opens or closes, the audio changes or the window is shown. followProject picks up
 * changes made elsewhere after each drawn frame. The read-only path fields act as buttons: this
 * window filters their mouse releases and opens a file or folder prompt.
 */
#include "velto/ui/settings/settings_window.h"

#include "common/filter_list.h"

#include "velto/ui/field_marks.h"
#include "velto/ui/main_window.h"
#include "velto/ui/project_session.h"
#include "velto/ui/settings/key_grid.h"
#include "velto/core/undo_stack.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

namespace velto {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

std::string withTrailingSlash(std::string dir)
{
    // An empty path stays empty; "plugins" becomes "plugins/", and "plugins/" is unchanged.
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}

// Button ids are caption indices 0..n-1, which refresh relies on when it checks button(id). The
// group is returned through the reference and is owned by the box.
QGroupBox* radioGroup(const QString& title, const QStringList& captions, QButtonGroup*& group, QWidget* parent)
{
    auto* box = new QGroupBox(title, parent);
    auto* layout = new QVBoxLayout(box);
    group = new QButtonGroup(box);
    for (int i = 0; i < captions.size(); ++i) {
        auto* radio = new QRadioButton(captions[i], box);
        group->addButton(radio, i);
        layout->addWidget(radio);
    }
    return box;
}

// The field cannot be typed into. The installed filter makes eventFilter open a prompt when the
// mouse is released on it.
QLineEdit* clickableBox(QObject* filter, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setReadOnly(true);
    edit->installEventFilter(filter);
    return edit;
}

} // namespace

// The Qt::Window flag makes this a top-level window, while the main window remains its parent.
TForm11::TForm11(TForm1& mainWindow) : QWidget(&mainWindow, Qt::Window), main_(mainWindow)
{
    setObjectName(QStringLiteral("Form11"));
    setWindowTitle(QStringLiteral("Settings"));
    pages_ = new QTabWidget(this);
    pages_->addTab(buildProjectPage(), QStringLiteral("Project Settings"));
    pages_->addTab(buildGlobalPage(), QStringLiteral("Global Settings"));
    pages_->addTab(buildKeyPage(), QStringLiteral("Key Associations"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_);
    resize(460, 520);

    EditorSettings& settings = main_.settings();
    // Only a filter list that names plugin files needs their folder; a No is not asked again.
    if (settings.PluginDir.empty() && settings.AskPluginDir && !FilterList().empty()) {
        if (main_.prompt().askYesNo("Avisynth plugin path not set. Set it now?")) choosePluginDir();
        else settings.AskPluginDir = false;
    }
    // The slash is added even when nothing was asked, so a stored folder always ends in one.
    settings.PluginDir = withTrailingSlash(settings.PluginDir);

    connect(&main_, &TForm1::projectOpened, this, &TForm11::refresh);
    connect(&main_, &TForm1::projectClosed, this, &TForm11::refresh);
    connect(&main_, &TForm1::audioChanged, this, &TForm11::refresh);
    // frameDrawn also fires after undo and redo, which followProject uses to pick up changed
    // project fields.
    connect(&main_, &TForm1::frameDrawn, this, &TForm11::followProject);
    refresh();
}

void TForm11::Open()
{
    show();
    raise();
    // Raising and activating bring an already open window to the front instead of leaving it
    // behind others.
    activateWindow();
}

void TForm11::showEvent(QShowEvent* event)
{
    // The controls are filled before they become visible, so no stale values flash.
    refresh();
    QWidget::showEvent(event);
}

// ---- pages ----

QWidget* TForm11::buildProjectPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);

    orderBox_ = radioGroup(QStringLiteral("Order"), {QStringLiteral("0"), QStringLiteral("1")}, order_, page);
    // The inner block ends the recorder's scope before the frame is redrawn with the new order.
    connect(order_, &QButtonGroup::idClicked, this, [this](int id) {
        {
            EditRecorder edit(main_.project(), "Field Order");
            main_.project().Order = id;
        }
        if (main_.project().FFileOpen) main_.redrawFrame();
    });
    typeBox_ = radioGroup(QStringLiteral("New Project Type"),
                          {QStringLiteral("0 (freezeframing and sectioning only)"),
                           QStringLiteral("1 (with field matching overrides and vfr)")},
                          projectType_, page);
    // Only the default for new projects changes; refresh disables this box while a project is
    // open.
    connect(projectType_, &QButtonGroup::idClicked, this, [this](int id) { main_.settings().DefaultProjectType = id; });
    auto* groups = new QHBoxLayout;
    groups->addWidget(orderBox_);
    groups->addWidget(typeBox_, 1);
    layout->addLayout(groups);

    decimate_ = new QCheckBox(QStringLiteral("Decimate"), page);
    // The global default always follows the box. Without an open file, the project field is set
    // with no undo step and no frame map rebuild. With an open file, the change is recorded, the
    // frame map is rebuilt for the new decimation, and the frame is redrawn.
    connect(decimate_, &QCheckBox::clicked, this, [this](bool on) {
        Project& p = main_.project();
        main_.settings().WithDecimation = on;
        if (!p.FFileOpen) {
            p.WithDecimation = on;
            return;
        }
        {
            EditRecorder edit(p, "Decimation Setting");
            p.WithDecimation = on;
        }
        p.UpdateFrameMap();
        main_.redrawFrame();
    });
    layout->addWidget(decimate_);

    auto* form = new QFormLayout;
    cycle_ = new QLineEdit(page);
    cycle_->setObjectName(QStringLiteral("Cycle"));
    // textEdited fires only for user typing, not for setText, so refresh writing these fields does
    // not call back into the edit handlers.
    connect(cycle_, &QLineEdit::textEdited, this, &TForm11::cycleEdited);
    form->addRow(QStringLiteral("Cycle"), cycle_);
    audio_ = clickableBox(this, page);
    audio_->setObjectName(QStringLiteral("AudioFile"));
    form->addRow(QStringLiteral("Audio File"), audio_);
    delay_ = new QLineEdit(page);
    delay_->setObjectName(QStringLiteral("Delay"));
    connect(delay_, &QLineEdit::textEdited, this, &TForm11::delayEdited);
    form->addRow(QStringLiteral("Delay (ms)"), delay_);
    layout->addLayout(form);
    layout->addStretch();
    return page;
}

QWidget* TForm11::buildGlobalPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    pluginDir_ = clickableBox(this, page);
    pluginDir_->setObjectName(QStringLiteral("PluginDir"));
    form->addRow(QStringLiteral("Plugin Dir"), pluginDir_);
    defaultProject_ = clickableBox(this, page);
    defaultProject_->setObjectName(QStringLiteral("DefaultSettingsProject"));
    form->addRow(QStringLiteral("Default Settings Project"), defaultProject_);
    // VThresh: playback stops on a frame whose vmetric is above it (the Find page searches with it too).
    vThresh_ = new QLineEdit(page);
    vThresh_->setObjectName(QStringLiteral("VThresh"));
    vThresh_->setToolTip(QStringLiteral("Playback stops on a frame whose vmetric is above this value"));
    connect(vThresh_, &QLineEdit::textEdited, this, &TForm11::vThreshEdited);
    form->addRow(QStringLiteral("Playback stops above vmetric"), vThresh_);
    layout->addLayout(form);

    EditorSettings& s = main_.settings();
    Project& p = main_.project();
    Editor& e = main_.editor();
    // Settings that an operation reads from the editor or the project are
    // kept there as well, so that a click takes effect at once.
    const auto setting = [&s](bool EditorSettings::*field) {
        return std::pair<std::function<bool()>, std::function<void(bool)>>{
            [&s, field] { return s.*field; }, [&s, field](bool on) { s.*field = on; }};
    };
    // held reads the live copy in the project or editor, and writes both the live copy and the
    // setting. For example, ticking "Set nodecimate to c match" sets s.NodecimateC and
    // p.NodecimateC to true.
    const auto held = [&s](bool EditorSettings::*field, bool& live) {
        return std::pair<std::function<bool()>, std::function<void(bool)>>{
            [&live] { return live; }, [&s, field, &live](bool on) { live = s.*field = on; }};
    };
    struct Row {
        const char* caption;
        std::pair<std::function<bool()>, std::function<void(bool)>> access;
        bool redraws;
    };
    // redraws marks the boxes that change what is drawn on the frame, so clicking them repaints an
    // open file.
    const Row rows[] = {
        {"Save all override files too (save button)", setting(&EditorSettings::FullSave), false},
        {"Show Metrics", setting(&EditorSettings::ShowMetric), true},
        {"Show Section Info", setting(&EditorSettings::ShowSection), true},
        {"Show Pattern", setting(&EditorSettings::ShowPattern), true},
        {"Show Freezeframes", setting(&EditorSettings::ShowFF), true},
        {"Show Frame Number", setting(&EditorSettings::ShowFrameNumber), true},
        {"Show CL Info", setting(&EditorSettings::ShowCLInfo), false},
        {"Set nodecimate to c match", held(&EditorSettings::NodecimateC, p.NodecimateC), false},
        {"Single click jumps to section", setting(&EditorSettings::Singleclicksectionjump), false},
        {"Jump to current frame when previewing", setting(&EditorSettings::PreviewCurrentFrame), false},
        {"Save relevant overrides on preview", setting(&EditorSettings::SaveOVROnPreview), false},
        {"Pattern guidance with dec.", held(&EditorSettings::PatterguidanceDecimation, e.PatterguidanceDecimation), false},
        {"Show too short warning",
         held(&EditorSettings::PatternGuidanceTooShortWarning, e.PatternGuidanceTooShortWarning), false},
        {"Swap Custom List Entries", held(&EditorSettings::SwapCustomList, e.SwapCustomList), false},
    };
    auto* boxes = new QGroupBox(page);
    auto* grid = new QVBoxLayout(boxes);
    for (const Row& row : rows) {
        auto* box = new QCheckBox(QString::fromLatin1(row.caption), boxes);
        grid->addWidget(box);
        // The stored getter and setter let refresh and checkBox find each box later.
        globalBoxes_.push_back({box, row.access.first, row.access.second});
        // The setter and flag are copied into the slot because rows is a local array that is gone
        // when this method returns.
        const auto set = row.access.second;
        const bool redraws = row.redraws;
        connect(box, &QCheckBox::clicked, this, [this, set, redraws](bool on) {
            set(on);
            if (redraws && main_.project().FFileOpen) main_.redrawFrame();
        });
    }
    layout->addWidget(boxes);
    layout->addStretch();
    return page;
}

QWidget* TForm11::buildKeyPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    keyModel_ = new KeyTableModel(main_.keys(), this);
    keyGrid_ = new KeyGrid(keyModel_, page);
    layout->addWidget(keyGrid_);
    resetAll_ = new QPushButton(QStringLiteral("Reset All"), page);
    connect(resetAll_, &QPushButton::clicked, this, &TForm11::resetKeys);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(resetAll_);
    layout->addLayout(buttons);
    return page;
}

QCheckBox* TForm11::checkBox(const QString& caption) const
{
    // Boxes are looked up by exact caption, Decimate first. Null is returned when no caption
    // matches.
    if (caption == decimate_->text()) return decimate_;
    for (const GlobalBox& b : globalBoxes_)
        if (b.box->text() == caption) return b.box;
    return nullptr;
}

// ---- state ----

void TForm11::refresh()
{
    const Project& p = main_.project();
    const EditorSettings& s = main_.settings();
    const bool open = p.FFileOpen;
    // Order, Cycle and Decimate apply only to an open field-matching project.
    const bool typeOne = open && p.OpenMode == ProjectTypeFieldMatching;

    // Order 0 checks the first button, and any other value checks the second.
    order_->button(p.Order == 0 ? 0 : 1)->setChecked(true);
    // An open project shows its own type; with none, the default for new projects is shown.
    const int type = open ? (p.OpenMode == ProjectTypeFieldMatching ? 1 : 0) : s.DefaultProjectType;
    projectType_->button(type == 1 ? 1 : 0)->setChecked(true);
    decimate_->setChecked(p.WithDecimation);
    // A focused field that already parses to the stored value is left alone, so refresh does not
    // disturb the user's typing. Empty or invalid text never equals a number, so it is replaced.
    if (!cycle_->hasFocus() || fieldInteger(cycle_->text()) != p.Distance) {
        cycle_->setText(QString::number(p.Distance));
        markField(cycle_, true);
    }
    shownDistance_ = p.Distance;
    audio_->setText(q(p.FAudioFile));
    // The delay text is rewritten only when its parsed value differs. For example, "007" stays
    // while the delay is 7.
    if (fieldInteger(delay_->text()) != p.FAudioDelay) {
        delay_->setText(QString::number(p.FAudioDelay));
        markField(delay_, true);
    }
    shownDelay_ = p.FAudioDelay;
    pluginDir_->setText(q(s.PluginDir));
    defaultProject_->setText(q(s.DefaultSettingsProject));
    if (fieldInteger(vThresh_->text()) != p.VThreshold) {
        vThresh_->setText(QString::number(p.VThreshold));
        markField(vThresh_, true);
    }
    // Each global box is read back through its getter, so held settings show their live copy.
    for (const GlobalBox& b : globalBoxes_) b.box->setChecked(b.get());

    orderBox_->setEnabled(typeOne);
    cycle_->setEnabled(typeOne);
    decimate_->setEnabled(typeOne);
    typeBox_->setEnabled(!open);
    audio_->setEnabled(open);
    delay_->setEnabled(open);
}

void TForm11::followProject()
{
    const Project& p = main_.project();
    // With no file open, the fields keep what refresh last wrote.
    if (!p.FFileOpen) return;
    decimate_->setChecked(p.WithDecimation);
    audio_->setText(q(p.FAudioFile));
    // The field is compared to the last shown value, not to its text. Typing already updated
    // shownDistance_, so only a change from outside, such as an undo, rewrites the field.
    if (p.Distance != shownDistance_) {
        cycle_->setText(QString::number(p.Distance));
        markField(cycle_, true);
        shownDistance_ = p.Distance;
    }
    if (p.FAudioDelay != shownDelay_) {
        delay_->setText(QString::number(p.FAudioDelay));
        markField(delay_, true);
        shownDelay_ = p.FAudioDelay;
    }
}

// Each edit is an undo step; the keystrokes of one value undo together.
void TForm11::cycleEdited(const QString& text)
{
    const std::optional<int> cycle = fieldInteger(text);
    // Only 2 to 25 is accepted. For example, "30" or "1" leaves the project unchanged and marks
    // the field invalid.
    const bool valid = cycle && *cycle >= 2 && *cycle <= 25;
    if (valid) {
        Project& p = main_.project();
        EditRecorder edit(p, "Cycle");
        edit.MergeRepeats();
        p.Distance = *cycle;
        shownDistance_ = *cycle;
    }
    markField(cycle_, valid);
}

void TForm11::delayEdited(const QString& text)
{
    const std::optional<int> delay = fieldInteger(text);
    Project& p = main_.project();
    {
        EditRecorder edit(p, "Audio Delay");
        edit.MergeRepeats();
        // Unparsable text such as "" or "-" stores 0 but still marks the field invalid.
        p.FAudioDelay = delay.value_or(0);
    }
    shownDelay_ = p.FAudioDelay;
    markField(delay_, delay.has_value());
}

void TForm11::vThreshEdited(const QString& text)
{
    const std::optional<int> value = fieldInteger(text);
    // A negative threshold is rejected and leaves the old value in place.
    const bool valid = value && *value >= 0;
    if (valid) main_.project().VThreshold = *value;
    markField(vThresh_, valid);
}

void TForm11::chooseAudioFile()
{
    // A cancelled prompt stores an empty file name, recorded as an undo step like a chosen file.
    const std::optional<std::string> file = main_.prompt().askOpenFile("All files|*", main_.project().FAudioFile);
    {
        EditRecorder edit(main_.project(), "Audio File");
        main_.project().FAudioFile = file.value_or("");
    }
    audio_->setText(q(main_.project().FAudioFile));
}

void TForm11::choosePluginDir()
{
    EditorSettings& s = main_.settings();
    // Cancelling keeps the old folder; a chosen folder gets the trailing slash like the stored
    // setting.
    if (const std::optional<std::string> dir = main_.prompt().askDirectory("Plugin Path", s.PluginDir))
        s.PluginDir = withTrailingSlash(*dir);
    // The null check lets this run from the constructor's prompt without depending on the global
    // page's field.
    if (pluginDir_) pluginDir_->setText(q(s.PluginDir));
}

void TForm11::chooseDefaultProject()
{
    EditorSettings& s = main_.settings();
    if (const std::optional<std::string> file = main_.prompt().askOpenFile(OpenFilter, s.DefaultSettingsProject))
        s.DefaultSettingsProject = *file;
    defaultProject_->setText(q(s.DefaultSettingsProject));
}

void TForm11::resetKeys()
{
    // The reset happens only after a Yes, since it overwrites every binding.
    if (main_.prompt().askYesNo("Do you really want to reset all key associations?")) keyModel_->resetAll();
}

bool TForm11::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        // The audio field opens its prompt only while enabled, which is while a file is open; the
        // two global paths always open theirs. The event still passes to the base class
        // afterwards.
        if (watched == audio_ && audio_->isEnabled()) chooseAudioFile();
        else if (watched == pluginDir_) choosePluginDir();
        else if (watched == defaultProject_) chooseDefaultProject();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace velto
