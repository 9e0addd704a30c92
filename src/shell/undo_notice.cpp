/*
 * Shows a label rebuilt by compose from UndoHistory: at construction, on each changed signal and
 * on each language change. Clicking its link emits undoRequested. The history is held by reference
 * and must outlive the label.
 */
#include "undo_notice.h"

#include "translator.h"
#include "undo_history.h"

#include <QEvent>

UndoNotice::UndoNotice(UndoHistory &history, QWidget *parent) : QLabel(parent), m_history(history)
{
    setObjectName(QStringLiteral("LabelUndo"));
    // Composed of a count and words: the window translation leaves it to compose() again.
    setProperty("Composed", true);
    setTextFormat(Qt::RichText);
    connect(&m_history, &UndoHistory::changed, this, &UndoNotice::compose);
    connect(this, &QLabel::linkActivated, this, &UndoNotice::undoRequested);
    compose();
}

void UndoNotice::compose()
{
    // Nothing to undo leaves the label empty.
    if (!m_history.canUndo()) {
        clear();
        return;
    }
    // Both parts are escaped, so characters such as < or & in the description show as text instead
    // of markup.
    setText(m_history.undoText().toHtmlEscaped() + QStringLiteral(" \u2014 <a href=\"undo\">") +
            Translate(QStringLiteral("Undo")).toHtmlEscaped() + QStringLiteral("</a>"));
}

void UndoNotice::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        compose();
    QLabel::changeEvent(event);
}
