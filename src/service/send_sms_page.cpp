#include "send_sms_page.h"

#include <QLineEdit>
#include <QVBoxLayout>

SendSmsPage::SendSmsPage(QWidget *parent)
    : QWidget(parent)
    , m_editYourIdNumber(new QLineEdit(this))
    , m_editCountryPrefix(new QLineEdit(this))
    , m_editUserSendalix(new QLineEdit(this))
{
    m_editYourIdNumber->setObjectName("EditYourIdNumber");
    m_editCountryPrefix->setObjectName("EditCountryPrefix");
    m_editUserSendalix->setObjectName("EditUserSendalix");
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_editYourIdNumber);
    layout->addWidget(m_editCountryPrefix);
    layout->addWidget(m_editUserSendalix);
}
