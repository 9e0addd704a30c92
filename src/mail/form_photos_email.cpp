/*
 * Builds the mail dialog from two tables. The recipient table has an editable address column and a
 * fixed name column. The attachment table's size column feeds the byte and upload-time estimate. A
 * send first checks every address, then collects the table rows into a MailMessage. The message
 * either goes to the mail program or is delivered directly through DeliverWithProgress, and only a
 * direct delivery that succeeds emits actionDone. Recipients are cleared on reject, while
 * attachments, subject and body stay.
 */
#include "form_photos_email.h"

#include "address_book_dialog.h"
#include "deliver_with_progress.h"
#include "dialogs.h"
#include "duration_text.h"
#include "mail_program.h"
#include "mail_settings.h"
#include "service_session.h"
#include "text_helpers.h"
#include "translator.h"
#include "upload_estimate.h"
#include "vcard_addresses.h"
#include "wait_cursor.h"
#include "widget_helpers.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QPushButton *namedButton(const char *objectName, const char *caption)
{
    auto *button = new QPushButton(QString::fromLatin1(caption));
    button->setObjectName(QString::fromLatin1(objectName));
    // Without auto-default, a focused button does not become the dialog's default, which Enter
    // would press while a cell is being typed in.
    button->setAutoDefault(false);
    return button;
}

// Tables start read-only with whole-row, multiple selection. The recipient table turns editing
// back on for its address cells.
QTableWidget *reportList(const char *objectName, const QStringList &columns)
{
    auto *list = new QTableWidget(0, int(columns.size()));
    list->setObjectName(QString::fromLatin1(objectName));
    list->setHorizontalHeaderLabels(columns);
    list->verticalHeader()->hide();
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return list;
}

QTableWidgetItem *fixedItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    // Clearing the editable flag keeps the cell fixed even in a table whose triggers allow
    // editing.
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

// Selected rows, highest first, so removing them one by one keeps the others' numbers.
QList<int> selectedRowsDescending(const QTableWidget *list)
{
    QList<int> rows;
    // The selection model gives one index per selected cell, so a two-column row comes twice.
    // After sorting, unique drops the repeats, so {2, 0, 2} becomes {2, 0}.
    for (const QModelIndex &index : list->selectionModel()->selectedIndexes())
        rows << index.row();
    std::sort(rows.begin(), rows.end(), std::greater<>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

}

TFormPhotosEmail::TFormPhotosEmail(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("FormPhotosEmail");
    setWindowTitle("Send E-mail");
    resize(720, 600);
    buildControls();
}

void TFormPhotosEmail::buildControls()
{
    m_editSubject = new QLineEdit;
    m_editSubject->setObjectName("EditSubject");
    m_memoBodyEmail = new QPlainTextEdit;
    m_memoBodyEmail->setObjectName("MemoBodyEmail");

    auto *sendByProgram = namedButton("Button1", "Send e-mail using local mail program");
    auto *sendBySendalix = namedButton("ButtonSendBySendalix", "Send through Sendalix");
    auto *exit = namedButton("BitBtnExitEmail", "E X I T");
    connect(sendByProgram, &QPushButton::clicked, this, &TFormPhotosEmail::Button1Click);
    connect(sendBySendalix, &QPushButton::clicked, this, &TFormPhotosEmail::ButtonSendBySendalixClick);
    connect(exit, &QPushButton::clicked, this, &QWidget::close);
    auto *commands = new QHBoxLayout;
    commands->addWidget(sendByProgram);
    commands->addWidget(sendBySendalix);
    commands->addStretch();
    commands->addWidget(exit);

    auto *layout = new QVBoxLayout(this);
    // The stretch factors share spare height 3 : 2 : 3 between recipients, message and
    // attachments.
    layout->addWidget(buildRecipientPanel(), 3);
    layout->addWidget(NewNamedLabel("LabelSubject", "Subject", this));
    layout->addWidget(m_editSubject);
    layout->addWidget(NewNamedLabel("LabelMessage", "Message", this));
    layout->addWidget(m_memoBodyEmail, 2);
    layout->addWidget(buildAttachmentPanel(), 3);
    layout->addLayout(commands);
}

QWidget *TFormPhotosEmail::buildRecipientPanel()
{
    m_listViewToSendTo = reportList("ListViewToSendTo", { "E-mail", "Name" });
    m_listViewToSendTo->setColumnWidth(AddressColumn, 300);
    m_listViewToSendTo->setColumnWidth(NameColumn, 200);
    // Only address cells open an editor this way, because name cells are made with fixedItem.
    m_listViewToSendTo->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);

    auto *add = namedButton("Button7", "Add");
    auto *remove = namedButton("Button3", "Remove");
    auto *edit = namedButton("Button4", "Edit e-mail address");
    auto *addressBook = namedButton("Button6", "Add from Address Book");
    connect(add, &QPushButton::clicked, this, &TFormPhotosEmail::Button7Click);
    connect(remove, &QPushButton::clicked, this, &TFormPhotosEmail::Button3Click);
    connect(edit, &QPushButton::clicked, this, &TFormPhotosEmail::Button4Click);
    connect(addressBook, &QPushButton::clicked, this, &TFormPhotosEmail::Button6Click);

    auto *buttons = new QVBoxLayout;
    for (QPushButton *button : { add, remove, edit, addressBook })
        buttons->addWidget(button);
    buttons->addStretch();
    auto *panel = new QWidget;
    auto *layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_listViewToSendTo, 1);
    layout->addLayout(buttons);
    return panel;
}

QWidget *TFormPhotosEmail::buildAttachmentPanel()
{
    m_listViewAttachments
        = reportList("ListViewAttachments", { "Size", "Name", "Directory", "Date", "Time" });
    const std::pair<AttachmentColumn, int> widths[] = { { SizeColumn, 70 }, { FileNameColumn, 140 },
        { DirectoryColumn, 190 }, { DateColumn, 50 }, { TimeColumn, 50 } };
    for (const auto &[column, width] : widths)
        m_listViewAttachments->setColumnWidth(column, width);

    auto *add = namedButton("BitBtnAddAttachment", "Add Attachment(s)");
    auto *remove = namedButton("Button5", "Remove Attachment");
    connect(add, &QPushButton::clicked, this, &TFormPhotosEmail::BitBtnAddAttachmentClick);
    connect(remove, &QPushButton::clicked, this, &TFormPhotosEmail::Button5Click);

    m_radioGroupUploadSpeed = new QGroupBox("Bandwidth");
    m_radioGroupUploadSpeed->setObjectName("RadioGroupUploadSpeed");
    m_uploadSpeeds = new QButtonGroup(this);
    auto *speeds = new QVBoxLayout(m_radioGroupUploadSpeed);
    int index = 0;
    // Ids 0, 1 and 2 follow this order, and UpdateEstimate casts the checked id straight to
    // UploadSpeed.
    for (const char *speed : { "56k modem", "128k upload", "512k upload" }) {
        auto *choice = new QRadioButton(QString::fromLatin1(speed), m_radioGroupUploadSpeed);
        speeds->addWidget(choice);
        m_uploadSpeeds->addButton(choice, index++);
    }
    // A choice is checked from the start, so the exclusive group always has a checked id for the
    // estimate.
    m_uploadSpeeds->button(int(UploadSpeed::Modem56k))->setChecked(true);
    connect(m_uploadSpeeds, &QButtonGroup::idClicked, this, &TFormPhotosEmail::RadioGroupUploadSpeedClick);

    // Both labels stay empty until the first UpdateEstimate, which showEvent brings about.
    m_labelBytes = NewNamedLabel("LabelBytes", QString(), this);
    m_labelUploadTime = NewNamedLabel("LabelUploadTime", QString(), this);
    // Composed again on a language change: see changeEvent.
    for (QLabel *estimate : { m_labelBytes, m_labelUploadTime })
        estimate->setProperty("Composed", true);

    auto *side = new QVBoxLayout;
    side->addWidget(add);
    side->addWidget(remove);
    side->addWidget(m_radioGroupUploadSpeed);
    side->addWidget(m_labelBytes);
    side->addWidget(m_labelUploadTime);
    side->addStretch();
    auto *panel = new QWidget;
    auto *layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_listViewAttachments, 1);
    layout->addLayout(side);
    return panel;
}

void TFormPhotosEmail::ShowForRecipients(const QList<MailRecipient> &recipients)
{
    // Rows are appended, so the first new row is the old row count. With no recipients nothing is
    // put into editing.
    int first = -1;
    for (const MailRecipient &recipient : recipients) {
        const int row = addRecipientRow(recipient);
        if (first < 0)
            first = row;
    }
    show();
    raise();
    activateWindow();
    // Editing starts after the window is shown and activated, so the editor gets the keyboard.
    if (first >= 0)
        startEditing(first);
}

// Appends one row and returns its index. The address item stays editable and the name is fixed.
int TFormPhotosEmail::addRecipientRow(const MailRecipient &recipient)
{
    const int row = m_listViewToSendTo->rowCount();
    m_listViewToSendTo->insertRow(row);
    m_listViewToSendTo->setItem(row, AddressColumn, new QTableWidgetItem(recipient.address));
    m_listViewToSendTo->setItem(row, NameColumn, fixedItem(recipient.name));
    return row;
}

void TFormPhotosEmail::startEditing(int row)
{
    // Making the cell current first puts the selection and scrolling on the row that is edited.
    m_listViewToSendTo->setCurrentCell(row, AddressColumn);
    m_listViewToSendTo->editItem(m_listViewToSendTo->item(row, AddressColumn));
}

// Reads every row in table order. It relies on both items of each row, which addRecipientRow
// always sets.
QList<MailRecipient> TFormPhotosEmail::recipients() const
{
    QList<MailRecipient> result;
    for (int row = 0; row < m_listViewToSendTo->rowCount(); ++row)
        result << MailRecipient { m_listViewToSendTo->item(row, NameColumn)->text(),
            m_listViewToSendTo->item(row, AddressColumn)->text() };
    return result;
}

QStringList TFormPhotosEmail::attachmentPaths() const
{
    QStringList paths;
    for (int row = 0; row < m_listViewAttachments->rowCount(); ++row) {
        // The directory is stored with native separators. QDir accepts them and joins the file
        // name onto it.
        const QDir folder(m_listViewAttachments->item(row, DirectoryColumn)->text());
        paths << folder.filePath(m_listViewAttachments->item(row, FileNameColumn)->text());
    }
    return paths;
}

qint64 TFormPhotosEmail::attachmentBytes() const
{
    qint64 total = 0;
    // A size text that is not a number adds 0.
    for (int row = 0; row < m_listViewAttachments->rowCount(); ++row)
        total += m_listViewAttachments->item(row, SizeColumn)->text().toLongLong();
    return total;
}

void TFormPhotosEmail::Button7Click()
{
    // Adds an empty recipient and opens its address for typing at once.
    startEditing(addRecipientRow({}));
}

void TFormPhotosEmail::Button3Click()
{
    for (const int row : selectedRowsDescending(m_listViewToSendTo))
        m_listViewToSendTo->removeRow(row);
}

void TFormPhotosEmail::Button4Click()
{
    const QList<int> rows = selectedRowsDescending(m_listViewToSendTo);
    if (rows.isEmpty()) {
        ShowMessage(Translate("No recipients selected."), Dialogs::Kind::Error);
        return;
    }
    // The rows come highest first, so the last one is the topmost selected row.
    startEditing(rows.last());
}

void TFormPhotosEmail::Button6Click()
{
    const QString path = Dialogs::instance().chooseOpenFile(
        Translate("Add from Address Book"), QString(), QStringLiteral("vCard (*.vcf *.vcard)"));
    // An empty path means the file dialog was cancelled.
    if (path.isEmpty())
        return;
    const QList<MailRecipient> entries = ReadVCardAddresses(path);
    if (entries.isEmpty()) {
        ShowMessage(Translate("No e-mail addresses were found in this file."), Dialogs::Kind::Error);
        return;
    }
    AddressBookDialog book(entries, this);
    if (book.exec() != QDialog::Accepted)
        return;
    // Only what NewRecipients returns for the picked entries, checked against the rows already
    // listed, is appended.
    for (const MailRecipient &recipient : NewRecipients(recipients(), book.picked()))
        addRecipientRow(recipient);
}

void TFormPhotosEmail::BitBtnAddAttachmentClick()
{
    const QString path = Dialogs::instance().chooseOpenFile(Translate("Add Attachment(s)"), m_lastFolder,
        Translate("Images") + QStringLiteral(" (*.jpg *.jpeg *.png *.gif *.bmp *.tif *.tiff);;")
            + Translate("All files") + QStringLiteral(" (*)"));
    if (path.isEmpty())
        return;
    // The next attachment dialog opens in this file's folder.
    m_lastFolder = QFileInfo(path).absolutePath();
    addAttachment(path);
}

void TFormPhotosEmail::addAttachment(const QString &path)
{
    const QFileInfo file(path);
    const int row = m_listViewAttachments->rowCount();
    m_listViewAttachments->insertRow(row);
    // Date and time get empty fixed items, so every column of the row has an item for the code
    // that reads cells.
    m_listViewAttachments->setItem(row, SizeColumn, fixedItem(QString::number(FileSizeOf(path))));
    m_listViewAttachments->setItem(row, FileNameColumn, fixedItem(file.fileName()));
    m_listViewAttachments->setItem(
        row, DirectoryColumn, fixedItem(QDir::toNativeSeparators(file.absolutePath())));
    m_listViewAttachments->setItem(row, DateColumn, fixedItem(QString()));
    m_listViewAttachments->setItem(row, TimeColumn, fixedItem(QString()));
    // The total on show would otherwise stay behind the list until the next show.
    UpdateEstimate();
}

void TFormPhotosEmail::Button5Click()
{
    // Removing the highest rows first keeps the remaining indexes valid, and the estimate follows
    // the shortened list.
    for (const int row : selectedRowsDescending(m_listViewAttachments))
        m_listViewAttachments->removeRow(row);
    UpdateEstimate();
}

void TFormPhotosEmail::RadioGroupUploadSpeedClick()
{
    UpdateEstimate();
}

void TFormPhotosEmail::UpdateEstimate()
{
    // Recomputed from the table each time rather than kept as a running total, so additions,
    // removals and speed changes all agree.
    const qint64 total = attachmentBytes();
    m_labelBytes->setText(SizeText(total, Translate("bytes")));
    // A valid cast, because the group always has a checked button whose id matches the radio
    // order.
    const auto speed = static_cast<UploadSpeed>(m_uploadSpeeds->checkedId());
    m_labelUploadTime->setText(Translate("Time = ") + DurationText(UploadSeconds(total, speed)));
}

void TFormPhotosEmail::showEvent(QShowEvent *event)
{
    // The base handler runs first, then the estimate is brought up to date.
    QDialog::showEvent(event);
    FormShow();
}

// The size and time are composed from words; the walk of a language switch cannot translate them.
void TFormPhotosEmail::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        UpdateEstimate();
    QDialog::changeEvent(event);
}

void TFormPhotosEmail::FormShow()
{
    UpdateEstimate();
}

void TFormPhotosEmail::reject()
{
    // Clearing the rows first means the dialog opens next time with only the recipients it is
    // given then.
    FormClose();
    QDialog::reject();
}

void TFormPhotosEmail::FormClose()
{
    // Only recipients are cleared. The subject, body and attachments survive between showings.
    m_listViewToSendTo->setRowCount(0);
}

void TFormPhotosEmail::Button1Click()
{
    sendMail(false);
}

void TFormPhotosEmail::ButtonSendBySendalixClick()
{
    // Without a session, or when the sign-in is not completed, nothing is sent and no message
    // appears.
    if (m_session && m_session->EnsureSignedIn())
        sendMail(true);
}

void TFormPhotosEmail::sendMail(bool throughSendalix)
{
    MailMessage message;
    {
        // The wait cursor covers only the checks and the collecting. Its scope ends before any
        // dialog or delivery.
        const WaitCursor wait;
        if (!checkAddresses(throughSendalix))
            return;
        message.recipients = recipients();
        message.subject = m_editSubject->text();
        message.body = m_memoBodyEmail->toPlainText();
        message.attachments = attachmentPaths();
    }
    // The mail program's path only opens a message for the user to send: it is no sending.
    if (!throughSendalix)
        sendWithMailProgram(message);
    else if (sendDirectly(message))
        Q_EMIT actionDone(QString::fromLatin1(sentAction));
}

// An empty address is opened for typing; one that cannot be used is named.
bool TFormPhotosEmail::checkAddresses(bool throughSendalix)
{
    // The first bad row stops the check. Direct delivery accepts anything IsUsableAddress allows,
    // while the mail program needs IsPlainAddress's narrower form.
    for (int row = 0; row < m_listViewToSendTo->rowCount(); ++row) {
        const QString address = m_listViewToSendTo->item(row, AddressColumn)->text();
        if (address.trimmed().isEmpty()) {
            startEditing(row);
            return false;
        }
        // The mail program gets its addresses as a link, which must not carry anything else.
        if (!(throughSendalix ? IsUsableAddress(address) : IsPlainAddress(address))) {
            m_listViewToSendTo->setCurrentCell(row, AddressColumn);
            ShowMessage(Translate("The e-mail address in row %1 cannot be used: %2").arg(row + 1).arg(address)
                    + u'\n' + Translate("Correct it and send again."),
                Dialogs::Kind::Error);
            return false;
        }
    }
    return true;
}

void TFormPhotosEmail::sendWithMailProgram(const MailMessage &message)
{
    // SendWithMailProgram reports success as 0, and any other value is turned into text by
    // MailProgramFailureText.
    int result = 0;
    {
        const WaitCursor wait;
        result = SendWithMailProgram(message);
    }
    // A success without attachments shows no box at all.
    if (result == 0 && !message.attachments.isEmpty())
        ShowMessage(
            Translate("Your mail program now shows the message. Check that the %1 images are attached "
                      "before you send it: not every mail program takes the files handed to it.")
                .arg(message.attachments.size()),
            Dialogs::Kind::Information);
    else if (result != 0)
        ShowMessage(MailProgramFailureText(result), Dialogs::Kind::Error);
}

// The message is taken by value because the sender is filled in here.
bool TFormPhotosEmail::sendDirectly(MailMessage message)
{
    if (message.recipients.isEmpty()) {
        ShowMessage(Translate("No recipients indicated. Mail was not sent."), Dialogs::Kind::Error);
        // After the box, a new empty row is opened for typing.
        Button7Click();
        return false;
    }
    // A user name that already contains @ is used as the sender unchanged, and an empty one makes
    // the delivery report NoSender.
    message.sender = SenderAddress(m_session->userName(), MailSettings::mailDomain());
    std::optional<DeliveryReport> report;
    {
        const WaitCursor wait;
        // Only the progress window takes input while the message goes out.
        setEnabled(false);
        report = DeliverWithProgress(MailDelivery(MailDelivery::fromSettings()), message, attachmentBytes());
        setEnabled(true);
    }
    // The program is ending: the delivery was cancelled and nobody is left to read a box.
    if (!report)
        return false;
    // An error when nothing was sent, information when every recipient took it, and a warning when
    // some were refused.
    const Dialogs::Kind kind = !report->sent() ? Dialogs::Kind::Error
        : report->refused.isEmpty()            ? Dialogs::Kind::Information
                                               : Dialogs::Kind::Warning;
    ShowMessage(report->text(), kind);
    // Only a sent message, even one with some recipients refused, counts for actionDone.
    return report->sent();
}
