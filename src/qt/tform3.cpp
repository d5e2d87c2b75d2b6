/*
 * Builds the About box from fixed positions: a picture, six text labels and an OK button. The
 * constructor does all the filling in, with AddLabel placing each text, and nothing changes
 * afterwards. OK only hides the box, so the main window can show the same object again.
 */
#include "tform3.h"

#include "captions.h"
#include "countdown.h"
#include "form_common.h"
#include "image_widget.h"
#include "layout.h"
#include "version.h"

#include <QLabel>

#include <QPushButton>
#include <QShowEvent>

namespace place = offtide::layout;

TForm3::TForm3(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(FromUtf8(offtide::kAboutTitle));
    setWindowIcon(PngIcon(QStringLiteral("info")));
    setFixedSize(place::kForm3Client.width, place::kForm3Client.height);
    setFont(CaptionFont());
    // Closing this box never counts towards Qt's quitting after the last window closes.
    setAttribute(Qt::WA_QuitOnClose, false);

    // The size is part of the resource name, so changing kForm3IconSize needs a picture of that
    // size in the resources.
    Image1 = new ImageWidget(QImage(QStringLiteral(":/offtide-%1.png").arg(place::kForm3IconSize)), this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(ToRect(place::kForm3Image1));

    // Version and credit share one label, joined by a space. The dialog's font is set before this,
    // since AddLabel measures the text with the font the label inherits.
    Label1 = AddLabel("Label1",
                      FromUtf8(offtide::kVersionText) + u' ' + FromUtf8(offtide::kAboutCredit),
                      place::kForm3Label1);
    Label3 = AddLabel("Label3", FromUtf8(offtide::kAboutCopyright), place::kForm3Label3);
    Label5 = AddLabel("Label5", FromUtf8(offtide::kAboutWebLabel), place::kForm3Label5);
    Label7 = AddLabel("Label7", FromUtf8(offtide::kAboutWeb), place::kForm3Label7);
    Label6 = AddLabel("Label6", FromUtf8(offtide::kAboutMailLabel), place::kForm3Label6);
    Label8 = AddLabel("Label8", FromUtf8(offtide::kAboutMail), place::kForm3Label8);

    Button1 = new QPushButton(FromUtf8(offtide::kOkButtonCaption), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(ToRect(place::kForm3Button1));
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &TForm3::Button1Click);
    Button1->setFocus();
}

void TForm3::Button1Click()
{
    accept();
}

void TForm3::showEvent(QShowEvent* event)
{
    // Centred once, on the first show the program asks for; after that the box keeps the place the
    // user gave it.
    if (!shownOnce_ && !event->spontaneous()) {
        shownOnce_ = true;
        CentreOnScreen(this);
    }
    QDialog::showEvent(event);
}

QLabel* TForm3::AddLabel(const char* name, const QString& text, offtide::layout::Point at)
{
    auto* label = new QLabel(text, this);
    label->setObjectName(QString::fromLatin1(name));
    label->move(at.x, at.y);
    label->adjustSize();  // labels take the size of their text
    return label;
}
