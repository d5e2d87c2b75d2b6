// The set-time dialog: when (hours and minutes, or a wait for a program, a
// quiet computer or an absent user) and the action to take then. Non-modal; closing it only hides it, so
// what the user typed and chose stays for the next time.
#pragma once

#include "countdown.h"
#include "layout.h"

#include <QDialog>

#include <array>
#include <optional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace offtide::qt {

class SetTimeDialog : public QDialog {
    Q_OBJECT

public:
    explicit SetTimeDialog(offtide::Countdown& countdown, QWidget* parent = nullptr);

    // Checks the radio button of the countdown's choice of the moment (a
    // command line handed over may have changed it).
    void ShowChoice();

public slots:
    void OnOk();
    void OnCancel();
    // Escape and the title bar's close too: an arming still waiting for
    // the system's word is withdrawn with the dialog.
    void reject() override;

signals:
    // OK went through: the countdown may have been re-armed.
    void timeConfirmed();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QRadioButton* RadioFor(offtide::PowerAction action) const;
    // The row checked in the "什么时候" frame: a wait's kind, or none for a time.
    std::optional<offtide::TriggerKind> Row() const;
    // Only the checked row's fields take input.
    void EnableRowFields();
    // The running programs' names, anew; what is typed stays.
    void RefreshPrograms();
    // An armed wait opens the dialog on its own row and value.
    void ShowArmedWait();
    QString WaitText(offtide::TriggerKind kind) const;
    // What OK came to: at once, or once the system answered.
    void Confirmed(offtide::ConfirmOutcome outcome, const std::string& refusal);

    offtide::Countdown& countdown_;
    bool shownOnce_ = false;
    // The wait the dialog armed or showed last (DialogShowsWait).
    std::optional<offtide::TriggerRequest> waitShown_;

    QPushButton* okButton_;
    QPushButton* cancelButton_;
    QGroupBox* whenFrame_;
    QLabel* hoursLabel_;
    QLabel* minutesLabel_;
    QLineEdit* hoursEdit_;
    QLineEdit* minutesEdit_;
    QRadioButton* timeRadio_;
    // In TriggerKind order; the program's list, then the two minutes fields.
    std::array<QRadioButton*, offtide::layout::kWaitRows.size()> waitRadios_{};
    QComboBox* programBox_;
    std::array<QLineEdit*, 2> waitEdits_{};
    std::array<QLabel*, 2> unitLabels_{};
    QGroupBox* whatFrame_;
    // In PowerAction order.
    std::array<QRadioButton*, offtide::kPowerActionCount> radios_{};
};

}  // namespace offtide::qt
