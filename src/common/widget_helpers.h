#pragma once

#include <QString>
#include <Qt>
#include <span>

class QLabel;
class QPushButton;
class QTextEdit;
class QWidget;

// A label with its object name, optionally in bold.
QLabel *NewNamedLabel(const char *objectName, const QString &caption, QWidget *parent, bool bold = false);
// Gives a window the white background its pictures and banners are drawn for.
void PaintWhiteBackground(QWidget *window);
// Shows the lines centred in a frameless read-only text box.
void ShowCentredLines(QTextEdit *box, std::span<const char *const> lines, Qt::ScrollBarPolicy scrollBar);
// Underlined navy text with a pointing hand: a label the user clicks to write to us.
void StyleAsMailLink(QLabel *label);
// The small round "?" button that starts the assistant.
QPushButton *NewAssistantButton(const QString &objectName, QWidget *parent = nullptr);
