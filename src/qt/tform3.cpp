#include "tform3.h"

#include "captions.h"
#include "countdown.h"
#include "form_common.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>

TForm3::TForm3(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(FromUtf8(offtide::kAboutTitle));
    setWindowIcon(QIcon(QStringLiteral(":/info.ico")));
    setFixedSize(270, 173);
    setFont(CaptionFont());
    setAttribute(Qt::WA_QuitOnClose, false);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(8, 16, 33, 33);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setPixmap(QIcon(QStringLiteral(":/offtide.ico")).pixmap(32, 32));

    Label1 = AddLabel("Label1",
                      FromUtf8(offtide::kVersionText) + u' ' + FromUtf8(offtide::kAboutCredit), 56, 16);
    Label3 = AddLabel("Label3", FromUtf8(offtide::kAboutCopyright), 56, 40);
    Label5 = AddLabel("Label5", FromUtf8(offtide::kAboutWebLabel), 20, 128);
    Label7 = AddLabel("Label7", FromUtf8(offtide::kAboutWeb), 56, 128);
    Label6 = AddLabel("Label6", FromUtf8(offtide::kAboutMailLabel), 16, 144);
    Label8 = AddLabel("Label8", FromUtf8(offtide::kAboutMail), 56, 144);

    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(167, 130, 61, 25);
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
    if (!shownOnce_ && !event->spontaneous()) {
        shownOnce_ = true;
        CentreOnScreen(this);
    }
    QDialog::showEvent(event);
}

QLabel* TForm3::AddLabel(const char* name, const QString& text, int x, int y)
{
    auto* label = new QLabel(text, this);
    label->setObjectName(QString::fromLatin1(name));
    label->move(x, y);
    label->adjustSize();  // labels take the size of their text
    return label;
}
