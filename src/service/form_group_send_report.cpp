/*
 * A report dialog with a read-only text box and Copy and Close buttons. showReport fills the box,
 * translates the title and captions, and shows the window or brings it forward. Copy puts the
 * box's whole text on the clipboard.
 */
#include "form_group_send_report.h"

#include "translator.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFormGroupSendReport::TFormGroupSendReport(QWidget *parent)
    : QDialog(parent)
    , m_memoReport(new QPlainTextEdit(this))
    , m_buttonCopy(new QPushButton(this))
    , m_buttonClose(new QPushButton(this))
{
    setObjectName(QStringLiteral("FormGroupSendReport"));
    resize(640, 420);
    m_memoReport->setObjectName(QStringLiteral("MemoGroupSendReport"));
    m_memoReport->setReadOnly(true);
    m_buttonCopy->setObjectName(QStringLiteral("ButtonCopyReport"));
    m_buttonClose->setObjectName(QStringLiteral("ButtonCloseReport"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_buttonCopy);
    buttons->addWidget(m_buttonClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_memoReport, 1);
    layout->addLayout(buttons);

    // Close only hides the dialog, so the same window can later be shown with the next report.
    connect(m_buttonCopy, &QPushButton::clicked, this, &TFormGroupSendReport::ButtonCopyReportClick);
    connect(m_buttonClose, &QPushButton::clicked, this, &QDialog::close);
}

void TFormGroupSendReport::showReport(const QString &report)
{
    // Shown afresh each time, so its texts are in the language of the moment.
    setWindowTitle(Translate(QStringLiteral("Group SMS report")));
    m_buttonCopy->setText(Translate(QStringLiteral("Copy")));
    m_buttonClose->setText(Translate(QStringLiteral("Close")));
    m_memoReport->setPlainText(report);
    show();
    // raise brings an already open report in front of other windows.
    raise();
}

QString TFormGroupSendReport::reportText() const
{
    return m_memoReport->toPlainText();
}

void TFormGroupSendReport::ButtonCopyReportClick()
{
    // Copies the full report, whatever part of it is selected.
    QGuiApplication::clipboard()->setText(m_memoReport->toPlainText());
}
