#include "form_sync_ml.h"

#include <QFormLayout>
#include <QLineEdit>

TFormSyncML::TFormSyncML(QWidget *parent)
    : QDialog(parent)
    , m_editSyncMLhost(new QLineEdit(this))
    , m_editSyncMLuser(new QLineEdit(this))
    , m_editSyncMLpassword(new QLineEdit(this))
    , m_editSyncMLdatabase(new QLineEdit(this))
{
    setObjectName("FormSyncML");
    m_editSyncMLhost->setObjectName("EditSyncMLhost");
    m_editSyncMLuser->setObjectName("EditSyncMLuser");
    m_editSyncMLpassword->setObjectName("EditSyncMLpassword");
    m_editSyncMLpassword->setEchoMode(QLineEdit::Password);
    m_editSyncMLdatabase->setObjectName("EditSyncMLdatabase");
    auto *layout = new QFormLayout(this);
    layout->addRow("Server", m_editSyncMLhost);
    layout->addRow("User", m_editSyncMLuser);
    layout->addRow("Password", m_editSyncMLpassword);
    layout->addRow("Database", m_editSyncMLdatabase);
}
