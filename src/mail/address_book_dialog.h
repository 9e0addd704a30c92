#pragma once

#include "mail_message.h"

#include <QDialog>

class QTableWidget;

// Lists the names and addresses of an address-book file for the user to pick recipients from.
class AddressBookDialog : public QDialog {
    Q_OBJECT
public:
    explicit AddressBookDialog(const QList<MailRecipient> &entries, QWidget *parent = nullptr);

    QTableWidget *entryList() const { return m_entries; }
    // The selected entries in list order.
    QList<MailRecipient> picked() const;

private:
    QList<MailRecipient> m_all;
    QTableWidget *m_entries;
};
