#include "window_common.h"

#include "captions.h"
#include "language.h"
#include "countdown.h"
#include "ports/attention/wayland_attention.h"
#include "resource_pictures.h"
#include "window_words.h"

#include <QApplication>
#include <QGuiApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QLibraryInfo>
#include <QTranslator>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace offtide::qt {

QRect ToRect(const offtide::layout::Box& box)
{
    return {box.x, box.y, box.width, box.height};
}

QFont CaptionFont()
{
    // The application's: the desktop's. A CJK face draws Latin text with
    // its own punctuation ("…" as a mid-line dot), so only Chinese takes
    // one; without SimSun the whole text should still come from one CJK
    // font: its Latin letters are narrow enough for the fixed layouts,
    // where the default sans would push labels into each other.
    QFont font;
    if (offtide::WrittenInChinese(offtide::CurrentLanguage()))
        font.setFamilies({FromUtf8(offtide::kCaptionFace), QStringLiteral("SimSun"),
                          QStringLiteral("WenQuanYi Zen Hei Sharp"), QStringLiteral("WenQuanYi Zen Hei"),
                          QStringLiteral("Noto Sans CJK SC")});
    font.setPixelSize(offtide::layout::kFontPixels);
    return font;
}

QIcon ResourceIcon(const QString& name)
{
    // Read by the core's picture reader: Qt's image reading would first
    // look through the image plugins' folder, and PNG costs a decoder.
    QIcon icon;
    for (int size : {16, 32})
        icon.addPixmap(QPixmap::fromImage(ResourceIconPicture(QStringLiteral(":/%1.ico").arg(name), size)));
    return icon;
}

void SetUpDialog(QDialog* dialog, const char* name, std::string_view title, const QString& icon,
                 const offtide::layout::Size& client)
{
    dialog->setObjectName(QString::fromLatin1(name));
    dialog->setWindowTitle(FromUtf8(title));
    NameAfterCaption(dialog, title);
    dialog->setWindowIcon(ResourceIcon(icon));
    dialog->setFixedSize(client.width, client.height);
    dialog->setFont(CaptionFont());
    dialog->setAttribute(Qt::WA_QuitOnClose, false);
}

void NameAfterCaption(QWidget* control, std::string_view caption)
{
    control->setAccessibleName(FromUtf8(offtide::AccessibleName(caption)));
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

void ShowAndRaise(QWidget* window)
{
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

void AskForAttention(QWidget* window, const QString& activationToken)
{
    // X11: the window raised itself, without taking the keyboard.
    WaylandAttention* attention = WaylandAttention::For(window);
    if (!attention)
        return;
    // Wayland lets no client raise itself: the compositor is asked through
    // xdg-activation, and may refuse; alert marks the window as wanting
    // attention (the task bar's urgency) where Qt can say so.
    attention->Activate(window->windowHandle(), activationToken);
    QApplication::alert(window);
}

QMessageBox* ShowMessage(QWidget* parent, const offtide::Message& message)
{
    auto* box = new QMessageBox(QMessageBox::Warning, FromUtf8(offtide::kProgramTitle),
                                FromUtf8(message.text), QMessageBox::Ok, parent);
    box->setTextFormat(Qt::PlainText);
    if (!message.details.empty())
        box->setDetailedText(FromUtf8(message.details));  // always plain text
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Not modal at all, and without a nested event loop: the countdown
    // window's menu keeps working while the message is up.
    box->setWindowModality(Qt::NonModal);
    box->show();
    return box;
}

bool TranslateQtsOwnTexts(QTranslator& translator)
{
    const std::string_view tag = offtide::kLanguageTags[offtide::CurrentLanguage()];
    if (!translator.load(QStringLiteral("qtbase_") + QString::fromLatin1(tag.data(), qsizetype(tag.size())),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(&translator);
    return true;
}

}  // namespace offtide::qt
