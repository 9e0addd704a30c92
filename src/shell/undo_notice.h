#pragma once

#include <QLabel>

class UndoHistory;

// The status bar's notice of what can be undone ("5,000 contacts removed — Undo"); its Undo link
// asks for the undo. Empty while there is nothing to undo.
class UndoNotice : public QLabel
{
    Q_OBJECT
public:
    UndoNotice(UndoHistory &history, QWidget *parent = nullptr);

Q_SIGNALS:
    void undoRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    void compose();

    UndoHistory &m_history;
};
