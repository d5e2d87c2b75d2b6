#include "set_time_dialog.h"
#include "actions.h"
#include "captions.h"

#include "window_common.h"
#include "layout.h"
#include "window_words.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>

#include <utility>

namespace offtide::qt {

namespace place = offtide::layout;

SetTimeDialog::SetTimeDialog(offtide::Countdown& countdown, QWidget* parent)
    : QDialog(parent, kDialogFlags), countdown_(countdown)
{
    SetUpDialog(this, "SetTimeDialog", offtide::kSetTimeTitle, QStringLiteral("question"), place::kSetTimeClient);

    okButton_ = new QPushButton(FromUtf8(offtide::kOkCaption), this);
    okButton_->setObjectName(QStringLiteral("okButton"));
    okButton_->setGeometry(ToRect(place::kSetTimeOk));
    okButton_->setDefault(true);
    connect(okButton_, &QPushButton::clicked, this, &SetTimeDialog::OnOk);

    cancelButton_ = new QPushButton(FromUtf8(offtide::kCancelCaption), this);
    cancelButton_->setObjectName(QStringLiteral("cancelButton"));
    cancelButton_->setGeometry(ToRect(place::kSetTimeCancel));
    connect(cancelButton_, &QPushButton::clicked, this, &SetTimeDialog::OnCancel);

    whenFrame_ = new QGroupBox(FromUtf8(offtide::kWhenCaption), this);
    whenFrame_->setObjectName(QStringLiteral("whenFrame"));
    whenFrame_->setGeometry(ToRect(place::kWhenFrame));

    hoursLabel_ = new QLabel(FromUtf8(offtide::kHoursCaption), whenFrame_);
    hoursLabel_->setObjectName(QStringLiteral("hoursLabel"));
    hoursLabel_->setGeometry(ToRect(place::kHoursLabel));

    minutesLabel_ = new QLabel(FromUtf8(offtide::kMinutesCaption), whenFrame_);
    minutesLabel_->setObjectName(QStringLiteral("minutesLabel"));
    minutesLabel_->setGeometry(ToRect(place::kMinutesLabel));

    hoursEdit_ = new QLineEdit(whenFrame_);
    hoursEdit_->setObjectName(QStringLiteral("hoursEdit"));
    hoursEdit_->setGeometry(ToRect(place::kHoursEdit));
    hoursEdit_->setToolTip(FromUtf8(offtide::kHoursHint));
    // Named by its label, not by the frame's title.
    hoursEdit_->setAccessibleName(FromUtf8(offtide::FieldName(offtide::kHoursCaption)));
    hoursLabel_->setBuddy(hoursEdit_);

    minutesEdit_ = new QLineEdit(whenFrame_);
    minutesEdit_->setObjectName(QStringLiteral("minutesEdit"));
    minutesEdit_->setGeometry(ToRect(place::kMinutesEdit));
    minutesEdit_->setToolTip(FromUtf8(offtide::kMinutesHint));
    minutesEdit_->setAccessibleName(FromUtf8(offtide::FieldName(offtide::kMinutesCaption)));
    minutesLabel_->setBuddy(minutesEdit_);

    // Only a frame and caption: the radio buttons below belong to the dialog.
    whatFrame_ = new QGroupBox(FromUtf8(offtide::kWhatCaption), this);
    whatFrame_->setObjectName(QStringLiteral("whatFrame"));
    whatFrame_->setGeometry(ToRect(place::kWhatFrame));

    // Siblings created after the frame are drawn over it, and as children of
    // one parent they are exclusive: exactly one is checked.
    for (const offtide::ActionFacts& facts : offtide::kActions) {
        auto* radio = new QRadioButton(FromUtf8(facts.radioCaption), this);
        radio->setObjectName(FromUtf8(facts.keyword) + QStringLiteral("Radio"));
        radio->setGeometry(ToRect(
            place::Grown(place::ActionRadio(facts.action), radio->sizeHint().width(), place::kWhatFrame, place::kWhatFrameInset)));
        connect(radio, &QRadioButton::toggled, this, [this, action = facts.action](bool checked) {
            if (checked)
                countdown_.SetChoice(action);
        });
        radios_[static_cast<std::size_t>(facts.action)] = radio;
    }
    ShowChoice();

    setTabOrder(okButton_, cancelButton_);
    setTabOrder(cancelButton_, hoursEdit_);
    setTabOrder(hoursEdit_, minutesEdit_);
    QWidget* previous = minutesEdit_;
    for (QRadioButton* radio : radios_)
        setTabOrder(std::exchange(previous, radio), radio);
    okButton_->setFocus();
}

void SetTimeDialog::OnOk()
{
    const QByteArray hours = hoursEdit_->text().toUtf8();
    const QByteArray minutes = minutesEdit_->text().toUtf8();
    switch (countdown_.ConfirmTime(std::string_view(hours.constData(), std::size_t(hours.size())),
                                   std::string_view(minutes.constData(),
                                                    std::size_t(minutes.size())))) {
    case offtide::ConfirmOutcome::Rejected:
        // Stay open with the texts as typed, so the user can correct them.
        ShowMessage(this, {std::string(offtide::kRangeMessage), {}});
        return;
    case offtide::ConfirmOutcome::Armed:
    case offtide::ConfirmOutcome::Unchanged:
        break;
    }
    emit timeConfirmed();
    accept();
}

void SetTimeDialog::OnCancel()
{
    reject();
}

void SetTimeDialog::showEvent(QShowEvent* event)
{
    if (!event->spontaneous()) {
        // The command line's keyword may have chosen the action meanwhile.
        ShowChoice();
        if (!shownOnce_) {
            shownOnce_ = true;
            CentreOnScreen(this);
        }
    }
    QDialog::showEvent(event);
}

void SetTimeDialog::ShowChoice()
{
    RadioFor(countdown_.Choice())->setChecked(true);
}

QRadioButton* SetTimeDialog::RadioFor(offtide::PowerAction action) const
{
    return radios_[static_cast<std::size_t>(action)];
}

}  // namespace offtide::qt
