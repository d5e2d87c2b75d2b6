// Small pieces the three windows share.
#pragma once

#include "from_utf8.h"
#include "layout.h"
#include "messages.h"

#include <QFont>
#include <QIcon>
#include <Qt>
#include <QRect>
#include <QString>

#include <string_view>

class QDialog;
class QMessageBox;
class QTranslator;
class QWidget;

namespace offtide::qt {

QRect ToRect(const offtide::layout::Box& box);

// Chinese: "宋体" at 12 pixels, falling back to an installed CJK font;
// another language: the desktop's font at 12 pixels.
QFont CaptionFont();

// A window icon at 16 and 32 pixels from the resources' icon file, e.g.
// "offtide" for :/offtide.ico, without an image plugin or PNG decoder.
QIcon ResourceIcon(const QString& name);

// The set-time dialog's and the About box's frame: a title bar with a
// minimise and a close button, nothing to resize.
inline constexpr Qt::WindowFlags kDialogFlags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                                Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                                Qt::WindowCloseButtonHint;

// What both dialogs are: named, titled, with their icon (as ResourceIcon
// takes it), a fixed client size, the main font, and no say in when the
// program ends (only the main window's closing ends it).
void SetUpDialog(QDialog* dialog, const char* name, std::string_view title, const QString& icon,
                 const offtide::layout::Size& client);

// Puts a window's client area in the middle of its screen.
void CentreOnScreen(QWidget* window);

// Shows a window, or brings it forward as it is, restored if minimised.
void ShowAndRaise(QWidget* window);

// The name a screen reader says for a control with this caption: its
// words without the blanks that place them (offtide::AccessibleName).
void NameAfterCaption(QWidget* control, std::string_view caption);

// On Wayland, where a window cannot raise itself: asks the compositor to
// activate it (with activationToken where the user's action elsewhere
// handed us one) and marks it as wanting attention. Nothing elsewhere.
void AskForAttention(QWidget* window, const QString& activationToken = {});

// A message that blocks nothing, so the countdown and the other windows go
// on while it is up. Text from outside (the system's
// reason) is shown as plain text, never as markup or links. It deletes
// itself when closed.
QMessageBox* ShowMessage(QWidget* parent, const offtide::Message& message);

// Qt's own words in our windows (a message box's "Show Details...", a
// field's context menu) in the program's language, from Qt's catalogue
// (Debian's qt6-translations-l10n); false where there is none, and they
// stay English. translator must outlive the windows that show them.
bool TranslateQtsOwnTexts(QTranslator& translator);

}  // namespace offtide::qt
