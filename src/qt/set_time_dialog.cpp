#include "set_time_dialog.h"
#include "actions.h"
#include "captions.h"

#include "window_common.h"
#include "layout.h"
#include "trigger_rules.h"
#include "window_words.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>

#include <algorithm>

#include <utility>

namespace offtide::qt {

namespace place = offtide::layout;

namespace {

using offtide::TriggerKind;

std::size_t Index(TriggerKind kind)
{
    return static_cast<std::size_t>(kind);
}

// The minutes fields come after the program's list, in TriggerKind order.
std::size_t MinutesIndex(TriggerKind kind)
{
    return Index(kind) - Index(TriggerKind::Quiet);
}

std::string_view View(const QByteArray& bytes)
{
    return {bytes.constData(), std::size_t(bytes.size())};
}

}  // namespace

SetTimeDialog::SetTimeDialog(offtide::Countdown& countdown, QWidget* parent)
    : QDialog(parent, kDialogFlags), countdown_(countdown)
{
    SetUpDialog(this, "SetTimeDialog", offtide::kSetTimeTitle, QStringLiteral("question"), place::kSetTimeClient);

    okButton_ = new QPushButton(FromUtf8(offtide::kOkCaption), this);
    okButton_->setObjectName(QStringLiteral("okButton"));
    NameAfterCaption(okButton_, offtide::kOkCaption);
    okButton_->setGeometry(ToRect(place::kSetTimeOk));
    okButton_->setDefault(true);
    connect(okButton_, &QPushButton::clicked, this, &SetTimeDialog::OnOk);

    cancelButton_ = new QPushButton(FromUtf8(offtide::kCancelCaption), this);
    cancelButton_->setObjectName(QStringLiteral("cancelButton"));
    NameAfterCaption(cancelButton_, offtide::kCancelCaption);
    cancelButton_->setGeometry(ToRect(place::kSetTimeCancel));
    connect(cancelButton_, &QPushButton::clicked, this, &SetTimeDialog::OnCancel);

    whenFrame_ = new QGroupBox(FromUtf8(offtide::kWhenCaption), this);
    whenFrame_->setObjectName(QStringLiteral("whenFrame"));
    NameAfterCaption(whenFrame_, offtide::kWhenCaption);
    whenFrame_->setGeometry(ToRect(place::kWhenFrame));

    // Siblings in the frame: the rows' buttons are exclusive among
    // themselves, apart from the actions' below.
    const auto makeRadio = [this](std::string_view caption, const char* name, const place::Box& box,
                                  const place::Box& field) {
        auto* radio = new QRadioButton(FromUtf8(caption), whenFrame_);
        radio->setObjectName(QString::fromLatin1(name));
        NameAfterCaption(radio, caption);
        radio->setGeometry(ToRect(place::WhenRadio(box, field, place::kWhenFrame.width, radio->sizeHint().width())));
        connect(radio, &QRadioButton::toggled, this, [this](bool checked) {
            if (checked)
                EnableRowFields();
        });
        return radio;
    };
    timeRadio_ = makeRadio(offtide::kTimeRowCaption, "timeRadio", place::kTimeRadio, place::kHoursEdit);

    hoursLabel_ = new QLabel(FromUtf8(offtide::kHoursCaption), whenFrame_);
    hoursLabel_->setObjectName(QStringLiteral("hoursLabel"));
    NameAfterCaption(hoursLabel_, offtide::kHoursCaption);
    hoursLabel_->setGeometry(
        ToRect(place::GrownLeft(place::kHoursLabel, hoursLabel_->sizeHint().width(), place::kWhenFrameInset)));

    minutesLabel_ = new QLabel(FromUtf8(offtide::kMinutesCaption), whenFrame_);
    minutesLabel_->setObjectName(QStringLiteral("minutesLabel"));
    NameAfterCaption(minutesLabel_, offtide::kMinutesCaption);
    minutesLabel_->setGeometry(
        ToRect(place::GrownLeft(place::kMinutesLabel, minutesLabel_->sizeHint().width(), place::kWhenFrameInset)));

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

    const offtide::Text captions[] = {offtide::kProgramRowCaption, offtide::kQuietRowCaption,
                                      offtide::kAwayRowCaption};
    const char* const names[] = {"programRadio", "quietRadio", "awayRadio"};
    for (const place::WaitPlace& row : place::kWaitRows) {
        const std::size_t i = Index(row.kind);
        waitRadios_[i] = makeRadio(captions[i], names[i], row.radio, row.field);
    }
    const place::Box programField = place::WaitRow(TriggerKind::After).field;
    programBox_ = new QComboBox(whenFrame_);
    programBox_->setObjectName(QStringLiteral("programBox"));
    programBox_->setEditable(true);
    // A name typed is what OK reads; it is not added to the list.
    programBox_->setInsertPolicy(QComboBox::NoInsert);
    programBox_->setGeometry(ToRect(programField));
    programBox_->setToolTip(FromUtf8(offtide::kProgramHint));
    programBox_->setAccessibleName(FromUtf8(offtide::FieldName(offtide::kProgramRowCaption)));
    const char* const editNames[] = {"quietEdit", "awayEdit"};
    const char* const unitNames[] = {"quietUnit", "awayUnit"};
    const QString minutesHint = FromUtf8(offtide::WaitMinutesHintText());
    for (TriggerKind kind : {TriggerKind::Quiet, TriggerKind::Away}) {
        const std::size_t i = MinutesIndex(kind);
        const place::Box field = place::WaitRow(kind).field;
        auto* edit = new QLineEdit(whenFrame_);
        edit->setObjectName(QString::fromLatin1(editNames[i]));
        edit->setGeometry(ToRect(field));
        edit->setToolTip(minutesHint);
        edit->setAccessibleName(FromUtf8(offtide::FieldName(captions[Index(kind)])));
        waitEdits_[i] = edit;
        auto* unit = new QLabel(FromUtf8(offtide::kWaitMinutesUnit), whenFrame_);
        unit->setObjectName(QString::fromLatin1(unitNames[i]));
        NameAfterCaption(unit, offtide::kWaitMinutesUnit);
        unit->setGeometry(ToRect(place::UnitAfter(field)));
        unitLabels_[i] = unit;
    }
    timeRadio_->setChecked(true);
    EnableRowFields();

    // Only a frame and caption: the radio buttons below belong to the dialog.
    whatFrame_ = new QGroupBox(FromUtf8(offtide::kWhatCaption), this);
    whatFrame_->setObjectName(QStringLiteral("whatFrame"));
    NameAfterCaption(whatFrame_, offtide::kWhatCaption);

    // Siblings created after the frame are drawn over it, and as children of
    // one parent they are exclusive: exactly one is checked.
    int widest = 0;
    for (const offtide::ActionFacts& facts : offtide::kActions) {
        auto* radio = new QRadioButton(FromUtf8(facts.radioCaption), this);
        radio->setObjectName(FromUtf8(facts.keyword) + QStringLiteral("Radio"));
        NameAfterCaption(radio, facts.radioCaption);
        widest = std::max(widest, radio->sizeHint().width());
        connect(radio, &QRadioButton::toggled, this, [this, action = facts.action](bool checked) {
            if (checked)
                countdown_.SetChoice(action);
        });
        radios_[static_cast<std::size_t>(facts.action)] = radio;
    }
    // The frame and the dialog as wide as the widest caption needs.
    const place::Box frame = place::WhatFrameFor(widest);
    whatFrame_->setGeometry(ToRect(frame));
    for (const offtide::ActionFacts& facts : offtide::kActions) {
        QRadioButton* radio = radios_[static_cast<std::size_t>(facts.action)];
        radio->setGeometry(ToRect(
            place::Grown(place::ActionRadio(facts.action), radio->sizeHint().width(), frame, place::kWhatFrameInset)));
    }
    const place::Size client = place::SetTimeClientBeside(frame);
    setFixedSize(client.width, client.height);
    ShowChoice();

    // Each row's button, then its fields, down the frame; then the actions.
    QWidget* const order[] = {cancelButton_,  timeRadio_,     hoursEdit_,     minutesEdit_,
                              waitRadios_[0], programBox_,    waitRadios_[1], waitEdits_[0],
                              waitRadios_[2], waitEdits_[1]};
    QWidget* previous = okButton_;
    for (QWidget* next : order)
        setTabOrder(std::exchange(previous, next), next);
    for (QRadioButton* radio : radios_)
        setTabOrder(std::exchange(previous, radio), radio);
    okButton_->setFocus();
}

void SetTimeDialog::OnOk()
{
    // The answer may come later, once the system has said whether it can
    // do the sleep; a dialog gone by then hears nothing.
    const auto later = [self = QPointer<SetTimeDialog>(this)](const offtide::ArmAnswer& answer) {
        if (self)
            self->Confirmed(answer.armed ? offtide::ConfirmOutcome::Armed : offtide::ConfirmOutcome::Rejected,
                            answer.refusal);
    };
    std::string refusal;
    offtide::ConfirmOutcome outcome;
    if (const std::optional<TriggerKind> kind = Row()) {
        const QByteArray text = WaitText(*kind).toUtf8();
        outcome = countdown_.ConfirmTrigger(*kind, View(text), &refusal, later);
    } else {
        const QByteArray hours = hoursEdit_->text().toUtf8();
        const QByteArray minutes = minutesEdit_->text().toUtf8();
        outcome = countdown_.ConfirmTime(View(hours), View(minutes), &refusal, later);
    }
    if (outcome == offtide::ConfirmOutcome::Checking) {
        // Until the system has said whether it can: one OK is one arming.
        okButton_->setEnabled(false);
        return;
    }
    Confirmed(outcome, refusal);
}

void SetTimeDialog::Confirmed(offtide::ConfirmOutcome outcome, const std::string& refusal)
{
    okButton_->setEnabled(true);
    switch (outcome) {
    case offtide::ConfirmOutcome::Rejected:
        // Stay open with the texts as typed, so the user can correct them;
        // an arming overtaken by another has nothing to say.
        if (!refusal.empty())
            ShowMessage(this, {refusal, {}});
        return;
    case offtide::ConfirmOutcome::Armed:
        if (countdown_.Trigger())
            waitShown_ = countdown_.Trigger();
        break;
    case offtide::ConfirmOutcome::Unchanged:
    case offtide::ConfirmOutcome::Checking:
        break;
    }
    emit timeConfirmed();
    accept();
}

void SetTimeDialog::OnCancel()
{
    reject();
}

void SetTimeDialog::reject()
{
    if (!okButton_->isEnabled())
        countdown_.DropPendingArm();
    QDialog::reject();
}

void SetTimeDialog::showEvent(QShowEvent* event)
{
    if (!event->spontaneous()) {
        // The command line's keyword may have chosen the action meanwhile,
        // or armed a wait; the programs running are the ones of now.
        ShowChoice();
        RefreshPrograms();
        ShowArmedWait();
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

std::optional<TriggerKind> SetTimeDialog::Row() const
{
    for (const place::WaitPlace& row : place::kWaitRows)
        if (waitRadios_[Index(row.kind)]->isChecked())
            return row.kind;
    return std::nullopt;
}

void SetTimeDialog::EnableRowFields()
{
    const std::optional<TriggerKind> row = Row();
    for (QWidget* w : {static_cast<QWidget*>(hoursLabel_), static_cast<QWidget*>(hoursEdit_),
                       static_cast<QWidget*>(minutesLabel_), static_cast<QWidget*>(minutesEdit_)})
        w->setEnabled(!row);
    programBox_->setEnabled(row == TriggerKind::After);
    for (TriggerKind kind : {TriggerKind::Quiet, TriggerKind::Away}) {
        waitEdits_[MinutesIndex(kind)]->setEnabled(row == kind);
        unitLabels_[MinutesIndex(kind)]->setEnabled(row == kind);
    }
}

void SetTimeDialog::RefreshPrograms()
{
    const QString typed = programBox_->currentText();
    programBox_->clear();
    for (const std::string& name : countdown_.ProgramChoicesNow())
        programBox_->addItem(FromUtf8(name));
    programBox_->setEditText(typed);
}

void SetTimeDialog::ShowArmedWait()
{
    const std::optional<offtide::TriggerRequest>& armed = countdown_.Trigger();
    if (!offtide::DialogShowsWait(armed, waitShown_))
        return;
    waitShown_ = armed;
    const QString text = FromUtf8(offtide::TriggerValueText(*armed));
    if (armed->kind == TriggerKind::After)
        programBox_->setEditText(text);
    else
        waitEdits_[MinutesIndex(armed->kind)]->setText(text);
    waitRadios_[Index(armed->kind)]->setChecked(true);
}

QString SetTimeDialog::WaitText(TriggerKind kind) const
{
    return kind == TriggerKind::After ? programBox_->currentText() : waitEdits_[MinutesIndex(kind)]->text();
}

QRadioButton* SetTimeDialog::RadioFor(offtide::PowerAction action) const
{
    return radios_[static_cast<std::size_t>(action)];
}

}  // namespace offtide::qt
