#include "form_login_sendalix.h"

#include "send_sms_page.h"
#include "service_session.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// A modal sign-in dialog that keeps no account of its own. It copies its boxes into the bound
// SendSmsPage's user name and password boxes and calls that page's handlers. It then reads the
// page's session to decide whether to close. Every handler does nothing until bindTo has given it
// a page. The widgets are created without a parent and are taken over by this dialog when the grid
// layout adds them.
TFormLoginSendalix::TFormLoginSendalix(QWidget *parent)
    : QDialog(parent)
    , m_editUserSendalix(new QLineEdit)
    , m_editPasswordSendalix(new QLineEdit)
    , m_button8(new QPushButton(QStringLiteral("Login to Sendalix")))
    , m_button42(new QPushButton(QStringLiteral("New User")))
    , m_button51(new QPushButton(QStringLiteral("Forgot Password")))
    , m_bitBtn1(new QPushButton(QStringLiteral("EXIT")))
{
    setObjectName(QStringLiteral("FormLoginSendalix"));
    setWindowTitle(QStringLiteral("Sendalix Login"));
    setModal(true);
    m_editUserSendalix->setObjectName(QStringLiteral("EditUserSendalix"));
    m_editPasswordSendalix->setObjectName(QStringLiteral("EditPasswordSendalix"));
    m_editPasswordSendalix->setEchoMode(QLineEdit::Password);
    m_button8->setObjectName(QStringLiteral("Button8"));
    m_button42->setObjectName(QStringLiteral("Button42"));
    m_button51->setObjectName(QStringLiteral("Button51"));
    m_bitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // Enter in a box means the password box's Enter, never a default button.
    for (QPushButton *b : { m_button8, m_button42, m_button51, m_bitBtn1 })
        b->setAutoDefault(false);

    auto *layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Secure connection")), 0, 0, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("User Name")), 1, 0);
    layout->addWidget(m_editUserSendalix, 1, 1);
    layout->addWidget(new QLabel(QStringLiteral("Password")), 2, 0);
    layout->addWidget(m_editPasswordSendalix, 2, 1);
    layout->addWidget(m_button8, 3, 0, 1, 2);
    layout->addWidget(m_button42, 4, 0);
    layout->addWidget(m_button51, 4, 1);
    layout->addWidget(m_bitBtn1, 5, 0, 1, 2);

    connect(m_button8, &QPushButton::clicked, this, &TFormLoginSendalix::Button8Click);
    // Enter in the password box signs in exactly as the Login button does.
    connect(m_editPasswordSendalix, &QLineEdit::returnPressed, this, &TFormLoginSendalix::Button8Click);
    connect(m_button42, &QPushButton::clicked, this, &TFormLoginSendalix::Button42Click);
    connect(m_button51, &QPushButton::clicked, this, &TFormLoginSendalix::Button51Click);
    // EXIT closes the dialog as rejected without touching the page.
    connect(m_bitBtn1, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormLoginSendalix::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Each time the dialog appears it takes the page's current user name, starts with an empty
    // password, and puts the cursor in the first box still to fill.
    if (!m_page)
        return;
    m_editUserSendalix->setText(m_page->userNameEdit()->text());
    m_editPasswordSendalix->clear();
    if (m_editUserSendalix->text().isEmpty())
        m_editUserSendalix->setFocus();
    else
        m_editPasswordSendalix->setFocus();
}

void TFormLoginSendalix::Button8Click()
{
    if (!m_page)
        return;
    m_page->userNameEdit()->setText(m_editUserSendalix->text());
    m_page->passwordEdit()->setText(m_editPasswordSendalix->text());
    m_page->ButtonLoginToSendalixClick();
    // The typed password is cleared whether or not sign-in worked; on failure the cursor goes back
    // for another try.
    m_editPasswordSendalix->clear();
    // Success is judged only by the page's session, not by any value the handler returns.
    if (m_page->session().signedIn())
        accept();
    else
        m_editPasswordSendalix->setFocus();
}

void TFormLoginSendalix::Button42Click()
{
    if (!m_page)
        return;
    // Registration is left wholly to the page; the dialog closes only if that leaves the session
    // signed in.
    m_page->ButtonNewUserClick();
    if (m_page->session().signedIn())
        accept();
}

void TFormLoginSendalix::Button51Click()
{
    if (!m_page)
        return;
    // Only the user name typed here is passed on before the page's forgotten-password handler
    // runs.
    m_page->userNameEdit()->setText(m_editUserSendalix->text());
    m_page->Button51Click();
}
