// The set-time dialog: hours and minutes to arm the countdown with, and the
// action to take when it runs out. Non-modal; closing it only hides it, so
// what the user typed and chose stays for the next time.
#pragma once

#include "countdown.h"

#include <QDialog>

#include <array>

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

signals:
    // OK went through: the countdown may have been re-armed.
    void timeConfirmed();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QRadioButton* RadioFor(offtide::PowerAction action) const;

    offtide::Countdown& countdown_;
    bool shownOnce_ = false;

    QPushButton* okButton_;
    QPushButton* cancelButton_;
    QGroupBox* whenFrame_;
    QLabel* hoursLabel_;
    QLabel* minutesLabel_;
    QLineEdit* hoursEdit_;
    QLineEdit* minutesEdit_;
    QGroupBox* whatFrame_;
    // In PowerAction order.
    std::array<QRadioButton*, offtide::kPowerActionCount> radios_{};
};

}  // namespace offtide::qt
