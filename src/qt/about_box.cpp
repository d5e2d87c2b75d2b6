#include "about_box.h"

#include "captions.h"
#include "countdown.h"
#include "window_common.h"
#include "image_widget.h"
#include "layout.h"
#include "version.h"

#include <QImageReader>
#include <QLabel>
#include <QtMath>

#include <QPushButton>
#include <QShowEvent>

#include <algorithm>
#include <tuple>

namespace offtide::qt {

namespace place = offtide::layout;

namespace {

// The program's icon at the About box's size, from the smallest of the
// drawn sizes that has a pixel for every device pixel: at 2x the 64-px
// picture, not the 32-px one blown up.
QImage AboutIcon(qreal ratio)
{
    const int wanted = qCeil(place::kAboutIconSize * ratio);
    int size = place::kAboutIconSize;
    for (const int drawn : {32, 48, 64, 128}) {
        size = drawn;
        if (drawn >= wanted)
            break;
    }
    // Read as PNG, which Qt has built in: a reader free to look at the
    // contents first loads every image plugin there is to ask it.
    QImageReader reader(QStringLiteral(":/offtide-%1.png").arg(size), "png");
    reader.setAutoDetectImageFormat(false);
    QImage icon = reader.read();
    if (size != wanted)
        icon = icon.scaled(wanted, wanted, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    icon.setDevicePixelRatio(ratio);
    return icon;
}

}  // namespace

AboutBox::AboutBox(QWidget* parent)
    : QDialog(parent, kDialogFlags)
{
    SetUpDialog(this, "AboutBox", offtide::kAboutTitle, QStringLiteral("info"), place::kAboutClient);

    icon_ = new ImageWidget(AboutIcon(devicePixelRatioF()), this);
    icon_->setObjectName(QStringLiteral("icon"));
    icon_->setGeometry(ToRect(place::kAboutIcon));

    versionLabel_ = AddLabel("versionLabel",
                      FromUtf8(offtide::kVersionText) + u' ' + FromUtf8(offtide::kAboutCredit),
                      place::kVersionLine);
    copyrightLabel_ = AddLabel("copyrightLabel", FromUtf8(offtide::AboutCopyrightText()), place::kCopyrightLine);
    licenceLabel_ = AddLabel("licenceLabel", FromUtf8(offtide::kAboutLicence), place::kLicenceLine);
    webCaption_ = AddLabel("webCaption", FromUtf8(offtide::kAboutWebLabel), place::kWebCaption);
    webLabel_ = AddLabel("webLabel", FromUtf8(offtide::kAboutWeb), place::kWebLine);
    mailCaption_ = AddLabel("mailCaption", FromUtf8(offtide::kAboutMailLabel), place::kMailCaption);
    mailLabel_ = AddLabel("mailLabel", FromUtf8(offtide::kAboutMail), place::kMailLine);
    for (auto [caption, at, line] : {std::tuple(webCaption_, place::kWebCaption, place::kWebLine),
                                     std::tuple(mailCaption_, place::kMailCaption, place::kMailLine)}) {
        const place::Point moved = place::CaptionBefore(at, line, caption->width());
        caption->move(moved.x, moved.y);
    }

    okButton_ = new QPushButton(FromUtf8(offtide::kOkButtonCaption), this);
    okButton_->setObjectName(QStringLiteral("okButton"));
    NameAfterCaption(okButton_, offtide::kOkButtonCaption);
    const int linesRight = std::max(webLabel_->geometry().right(), mailLabel_->geometry().right()) + 1;
    okButton_->setGeometry(ToRect(place::AboutOkBeside(linesRight)));
    okButton_->setDefault(true);
    connect(okButton_, &QPushButton::clicked, this, &AboutBox::OnOk);
    okButton_->setFocus();
}

void AboutBox::OnOk()
{
    accept();
}

void AboutBox::showEvent(QShowEvent* event)
{
    if (!shownOnce_ && !event->spontaneous()) {
        shownOnce_ = true;
        CentreOnScreen(this);
    }
    QDialog::showEvent(event);
}

QLabel* AboutBox::AddLabel(const char* name, const QString& text, offtide::layout::Point at)
{
    auto* label = new QLabel(text, this);
    label->setObjectName(QString::fromLatin1(name));
    label->move(at.x, at.y);
    label->adjustSize();  // labels take the size of their text
    return label;
}

}  // namespace offtide::qt
