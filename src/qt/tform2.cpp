/*
 * Builds the dialog that arms the countdown and picks its final action. The two kinds of input
 * travel differently: checking a radio button reaches the countdown at once, while the typed hours
 * and minutes go there only through OK. ConfirmTime judges those texts, and a rejection keeps the
 * dialog open. Cancel hides the dialog without touching the countdown, so an action already picked
 * stays picked. In the other direction, ShowChoice copies the countdown's choice back to the
 * buttons at construction and before each show the program asks for.
 */
#include "tform2.h"
#include "captions.h"

#include "form_common.h"
#include "layout.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>

#include <array>

namespace place = offtide::layout;

TForm2::TForm2(offtide::Countdown& countdown, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      countdown_(countdown)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(FromUtf8(offtide::kSetTimeTitle));
    setWindowIcon(PngIcon(QStringLiteral("question")));
    setFixedSize(place::kForm2Client.width, place::kForm2Client.height);
    setFont(CaptionFont());
    // Only the main window's closing ends the program.
    setAttribute(Qt::WA_QuitOnClose, false);

    Button1 = new QPushButton(FromUtf8(offtide::kOkCaption), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(ToRect(place::kForm2Button1));
    // Enter pressed in either edit triggers OK.
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);

    Button2 = new QPushButton(FromUtf8(offtide::kCancelCaption), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(ToRect(place::kForm2Button2));
    connect(Button2, &QPushButton::clicked, this, &TForm2::Button2Click);

    GroupBox1 = new QGroupBox(FromUtf8(offtide::kWhenCaption), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(ToRect(place::kForm2GroupBox1));

    Label1 = new QLabel(FromUtf8(offtide::kHoursCaption), GroupBox1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(ToRect(place::kForm2Label1));

    Label2 = new QLabel(FromUtf8(offtide::kMinutesCaption), GroupBox1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(ToRect(place::kForm2Label2));

    // Neither edit has a validator: the text goes on as typed, and ConfirmTime decides whether it
    // will do.
    Edit1 = new QLineEdit(GroupBox1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(ToRect(place::kForm2Edit1));
    Edit1->setToolTip(FromUtf8(offtide::kHoursHint));

    Edit2 = new QLineEdit(GroupBox1);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setGeometry(ToRect(place::kForm2Edit2));
    Edit2->setToolTip(FromUtf8(offtide::kMinutesHint));

    // Only a frame and caption: the radio buttons below belong to the dialog.
    RadioGroup1 = new QGroupBox(FromUtf8(offtide::kWhatCaption), this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    RadioGroup1->setGeometry(ToRect(place::kForm2RadioGroup1));

    // Siblings created after the frame are drawn over it, and as children of
    // one parent they are exclusive: exactly one is checked.
    std::array<QRadioButton*, offtide::kPowerActionCount> radios{};
    // The index is also the PowerAction value, so captions, boxes and buttons must all stay in
    // enum order. Only the object names count from one: i = 0 makes RadioButton1.
    for (int i = 0; i < offtide::kPowerActionCount; ++i) {
        auto* radio = new QRadioButton(FromUtf8(offtide::kRadioCaptions[std::size_t(i)]), this);
        radio->setObjectName(QStringLiteral("RadioButton%1").arg(i + 1));
        radio->setGeometry(ToRect(place::kForm2RadioButtons[std::size_t(i)]));
        const auto action = static_cast<offtide::PowerAction>(i);
        // Switching buttons emits toggled twice, once for the button going off and once for the
        // one going on. Only the latter reports, so a change sets the choice once.
        connect(radio, &QRadioButton::toggled, this, [this, action](bool checked) {
            if (checked)
                countdown_.SetChoice(action);
        });
        radios[std::size_t(i)] = radio;
    }
    RadioButton1 = radios[0];
    RadioButton2 = radios[1];
    RadioButton3 = radios[2];
    RadioButton4 = radios[3];
    // Needs the four members assigned above, as RadioFor reads them.
    ShowChoice();

    setTabOrder(Button1, Button2);
    setTabOrder(Button2, Edit1);
    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, RadioButton1);
    setTabOrder(RadioButton1, RadioButton2);
    setTabOrder(RadioButton2, RadioButton3);
    setTabOrder(RadioButton3, RadioButton4);
    Button1->setFocus();
}

void TForm2::Button1Click()
{
    // These byte arrays own the UTF-8 that the string views point into, so they must outlive the
    // ConfirmTime call.
    const QByteArray hours = Edit1->text().toUtf8();
    const QByteArray minutes = Edit2->text().toUtf8();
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
    // Also sent when the outcome is Unchanged. The main window answers by running Follow, which
    // brings its display and timer in line before this dialog hides.
    emit timeConfirmed();
    accept();
}

void TForm2::Button2Click()
{
    reject();
}

void TForm2::showEvent(QShowEvent* event)
{
    // Spontaneous show events come from the window system, for example when a minimized window is
    // restored. They neither reread the choice nor move the window.
    if (!event->spontaneous()) {
        // The command line's keyword may have chosen the action meanwhile.
        ShowChoice();
        if (!shownOnce_) {
            shownOnce_ = true;
            // Only the first show centres the dialog; later ones leave it where the user put it.
            CentreOnScreen(this);
        }
    }
    QDialog::showEvent(event);
}

void TForm2::ShowChoice()
{
    // If the button is already checked nothing is emitted; otherwise its toggled handler sets the
    // countdown to the same choice it already holds.
    RadioFor(countdown_.Choice())->setChecked(true);
}

QRadioButton* TForm2::RadioFor(offtide::PowerAction action) const
{
    // Listed in PowerAction order: value 2 yields RadioButton3. The index is not checked, so the
    // action must be one of the enum's real values.
    const std::array<QRadioButton*, offtide::kPowerActionCount> radios{
        RadioButton1, RadioButton2, RadioButton3, RadioButton4};
    return radios[static_cast<std::size_t>(action)];
}
