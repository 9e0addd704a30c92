/*
 * Shows the address-book entries in a read-only two-column table, one row per entry in the given
 * order, and lets the user select several whole rows. OK or a double-click accepts, and picked
 * maps the selected rows back to the entries by row index.
 */
#include "address_book_dialog.h"

#include "translator.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

AddressBookDialog::AddressBookDialog(const QList<MailRecipient> &entries, QWidget *parent)
    : QDialog(parent)
    , m_all(entries)
    , m_entries(new QTableWidget(int(entries.size()), 2, this))
{
    setObjectName(QStringLiteral("AddressBookDialog"));
    setWindowTitle(Translate(QStringLiteral("Place people in the recipients list and press OK")));
    resize(560, 400);

    m_entries->setObjectName(QStringLiteral("ListViewAddressBook"));
    m_entries->setHorizontalHeaderLabels(
        { Translate(QStringLiteral("Name")), Translate(QStringLiteral("E-mail")) });
    m_entries->setColumnWidth(0, 220);
    m_entries->horizontalHeader()->setStretchLastSection(true);
    m_entries->verticalHeader()->hide();
    m_entries->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_entries->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_entries->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // picked relies on row i holding entry i to map the selection back to m_all.
    for (int row = 0; row < entries.size(); ++row) {
        m_entries->setItem(row, 0, new QTableWidgetItem(entries[row].name));
        m_entries->setItem(row, 1, new QTableWidgetItem(entries[row].address));
    }

    auto *ok = new QPushButton(Translate(QStringLiteral("OK")));
    auto *cancel = new QPushButton(Translate(QStringLiteral("Cancel")));
    ok->setObjectName(QStringLiteral("ButtonOK"));
    cancel->setObjectName(QStringLiteral("ButtonCancel"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Double-clicking a cell accepts the dialog with the current selection.
    connect(m_entries, &QTableWidget::cellDoubleClicked, this, &QDialog::accept);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_entries);
    layout->addLayout(buttons);
}

QList<MailRecipient> AddressBookDialog::picked() const
{
    QList<MailRecipient> result;
    for (int row = 0; row < m_all.size(); ++row) {
        // The selection always covers whole rows, so the name column's item shows whether its row
        // is selected.
        if (m_entries->item(row, 0)->isSelected())
            result << m_all[row];
    }
    return result;
}
