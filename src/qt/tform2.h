// The set-time dialog: hours and minutes to arm the countdown with, and the
// action to take when it runs out. Non-modal; closing it only hides it, so
// what the user typed and chose stays for the next time.
#pragma once

#include "countdown.h"

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TForm2 : public QDialog {
    Q_OBJECT

public:
    explicit TForm2(offtide::Countdown& countdown, QWidget* parent = nullptr);

    // Checks the radio button of the countdown's choice of the moment (a
    // command line handed over may have changed it).
    void ShowChoice();

public slots:
    void Button1Click();
    void Button2Click();

signals:
    // OK went through: the countdown may have been re-armed.
    void timeConfirmed();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QRadioButton* RadioFor(offtide::PowerAction action) const;

    offtide::Countdown& countdown_;
    bool shownOnce_ = false;

    QPushButton* Button1;
    QPushButton* Button2;
    QGroupBox* GroupBox1;
    QLabel* Label1;
    QLabel* Label2;
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QGroupBox* RadioGroup1;
    QRadioButton* RadioButton1;
    QRadioButton* RadioButton2;
    QRadioButton* RadioButton3;
    QRadioButton* RadioButton4;
};
