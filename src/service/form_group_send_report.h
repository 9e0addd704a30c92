#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

// The outcome of a message sent to a whole list: every recipient with the service's answer,
// in a box the user can copy from.
class TFormGroupSendReport : public QDialog {
    Q_OBJECT
public:
    explicit TFormGroupSendReport(QWidget *parent = nullptr);

    void showReport(const QString &report);
    QString reportText() const;

    void ButtonCopyReportClick();

private:
    QPlainTextEdit *m_memoReport;
    QPushButton *m_buttonCopy;
    QPushButton *m_buttonClose;
};
