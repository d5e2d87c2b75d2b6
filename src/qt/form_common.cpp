#include "form_common.h"

#include "captions.h"
#include "countdown.h"

#include <QMessageBox>
#include <QScreen>
#include <QWidget>

QString FromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QFont CaptionFont()
{
    // Without SimSun the whole text should still come from one CJK font:
    // its Latin letters are narrow enough for the fixed layouts, where the
    // default sans would push labels into each other.
    QFont font;
    font.setFamilies({FromUtf8(offtide::kCaptionFace), QStringLiteral("SimSun"),
                      QStringLiteral("WenQuanYi Zen Hei Sharp"), QStringLiteral("WenQuanYi Zen Hei"),
                      QStringLiteral("Noto Sans CJK SC")});
    font.setPixelSize(12);
    return font;
}

void CentreOnScreen(QWidget* window)
{
    const QScreen* screen = window->screen();
    if (!screen)
        return;
    QRect client = window->geometry();
    client.moveCenter(screen->geometry().center());
    window->setGeometry(client);
}

void ShowMessage(QWidget* parent, const QString& text)
{
    auto* box = new QMessageBox(QMessageBox::Warning, FromUtf8(offtide::kProgramTitle), text,
                                QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Modal to its own window only, and without a nested event loop.
    box->open();
}
