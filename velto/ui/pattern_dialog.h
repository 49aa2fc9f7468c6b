#pragma once
#include "velto/core/project.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;

namespace velto {

// "Set Pattern" (TForm6): edits the project's four patterns and its "Don't
// ask on Try Pattern" switch. OK takes every edit that is not empty, as
// typed; Cancel changes nothing.
class PatternDialog : public QDialog {
    Q_OBJECT
public:
    PatternDialog(Project& project, QWidget* parent = nullptr);

    QLineEdit* matches() const { return matches_; }
    QLineEdit* decimation() const { return decimation_; }
    QLineEdit* postprocessing() const { return postprocessing_; }
    QLineEdit* freezeFraming() const { return freezeFraming_; }
    QCheckBox* dontAsk() const { return dontAsk_; }

    void accept() override;

private:
    Project& project_;
    QLineEdit* matches_;
    QLineEdit* decimation_;
    QLineEdit* postprocessing_;
    QLineEdit* freezeFraming_;
    QCheckBox* dontAsk_;
};

using TForm6 = PatternDialog;

} // namespace velto
