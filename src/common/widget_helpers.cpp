/*
 * Small helpers for Qt widgets: some create a child widget under the given parent with its object
 * name set, and others restyle an existing widget's font, palette or text layout. No state is
 * shared between them.
 */
#include "widget_helpers.h"

#include <QLabel>
#include <QPushButton>
#include <QTextDocument>
#include <QTextEdit>

QLabel *NewNamedLabel(const char *objectName, const QString &caption, QWidget *parent, bool bold)
{
    // When the parent is not null, Qt's object tree owns the label, so the caller never deletes
    // it.
    auto *label = new QLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(objectName));
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

void PaintWhiteBackground(QWidget *window)
{
    QPalette white = window->palette();
    white.setColor(QPalette::Window, Qt::white);
    window->setPalette(white);
    // Without auto-fill, a child widget does not paint its palette's Window colour, so the white
    // would not show.
    window->setAutoFillBackground(true);
}

void ShowCentredLines(QTextEdit *box, std::span<const char *const> lines, Qt::ScrollBarPolicy scrollBar)
{
    box->setReadOnly(true);
    box->setFrameShape(QFrame::NoFrame);
    box->setVerticalScrollBarPolicy(scrollBar);
    // The default text option is set on the document, so every line of the joined text is centred,
    // not only the first.
    box->document()->setDefaultTextOption(QTextOption(Qt::AlignHCenter));
    QStringList texts;
    for (const char *line : lines)
        texts << QString::fromUtf8(line);
    box->setPlainText(texts.join(QLatin1Char('\n')));
}

void StyleAsMailLink(QLabel *label)
{
    label->setWordWrap(true);
    label->setCursor(Qt::PointingHandCursor);
    QFont underlined = label->font();
    underlined.setUnderline(true);
    label->setFont(underlined);
    QPalette navy = label->palette();
    navy.setColor(QPalette::WindowText, QColor(0, 0, 128));
    label->setPalette(navy);
}

QPushButton *NewAssistantButton(const QString &objectName, QWidget *parent)
{
    auto *button = new QPushButton(QStringLiteral("?"), parent);
    button->setObjectName(objectName);
    button->setFixedSize(24, 24);
    button->setToolTip(QStringLiteral("Kibbo, the assistant"));
    return button;
}
