// Small pieces the three windows share.
#pragma once

#include <QFont>
#include <QString>

#include <string_view>

class QWidget;

// The core's texts are UTF-8.
QString FromUtf8(std::string_view text);

// "宋体" at 12 pixels, falling back to an installed CJK font.
QFont CaptionFont();

// Puts a window's client area in the middle of its screen.
void CentreOnScreen(QWidget* window);

// A message that leaves the event loop running, so the countdown and the
// other windows go on while it is up. It deletes itself when closed.
void ShowMessage(QWidget* parent, const QString& text);
