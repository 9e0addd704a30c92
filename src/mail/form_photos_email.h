#pragma once

#include "mail_message.h"

#include <QDialog>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class ServiceSession;

// The image mail window: recipients, subject, message and image attachments, sent through the
// user's mail program or delivered directly through the service's mail exchanger.
class TFormPhotosEmail : public QDialog {
    Q_OBJECT
public:
    enum RecipientColumn { AddressColumn = 0, NameColumn = 1 };
    enum AttachmentColumn { SizeColumn = 0, FileNameColumn, DirectoryColumn, DateColumn, TimeColumn };
    static constexpr const char *sentAction = "Images sent by e-mail";

    explicit TFormPhotosEmail(QWidget *parent = nullptr);

    // The sign-in the direct path needs; without one that path does nothing.
    void setSession(ServiceSession *session) { m_session = session; }

    // Adds these recipients (names, addresses to be typed), shows the window and starts editing
    // the first new address.
    void ShowForRecipients(const QList<MailRecipient> &recipients);

    QTableWidget *recipientList() const { return m_listViewToSendTo; }
    QTableWidget *attachmentList() const { return m_listViewAttachments; }
    void addAttachment(const QString &path);

    void Button7Click();
    void Button3Click();
    void Button4Click();
    void Button6Click();
    void BitBtnAddAttachmentClick();
    void Button5Click();
    void Button1Click();
    void ButtonSendBySendalixClick();
    void RadioGroupUploadSpeedClick();

Q_SIGNALS:
    // A user action an assistant step may wait for.
    void actionDone(const QString &action);

public Q_SLOTS:
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildControls();
    QWidget *buildRecipientPanel();
    QWidget *buildAttachmentPanel();
    void FormShow();
    void FormClose();
    void UpdateEstimate();
    int addRecipientRow(const MailRecipient &recipient);
    void startEditing(int row);
    QList<MailRecipient> recipients() const;
    QStringList attachmentPaths() const;
    qint64 attachmentBytes() const;
    void sendMail(bool throughSendalix);
    bool sendDirectly(MailMessage message);
    bool checkAddresses(bool throughSendalix);
    void sendWithMailProgram(const MailMessage &message);

    ServiceSession *m_session = nullptr;
    QTableWidget *m_listViewToSendTo = nullptr;
    QLineEdit *m_editSubject = nullptr;
    QPlainTextEdit *m_memoBodyEmail = nullptr;
    QTableWidget *m_listViewAttachments = nullptr;
    QLabel *m_labelBytes = nullptr;
    QLabel *m_labelUploadTime = nullptr;
    QGroupBox *m_radioGroupUploadSpeed = nullptr;
    QButtonGroup *m_uploadSpeeds = nullptr;
    QString m_lastFolder;
};
