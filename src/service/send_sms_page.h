#pragma once

#include <QWidget>

class QLineEdit;

// The "Send SMS" page of the main window: the send form and the sign-in panel.
class SendSmsPage : public QWidget
{
    Q_OBJECT
public:
    explicit SendSmsPage(QWidget *parent = nullptr);

    // The fields the settings file remembers.
    QLineEdit *yourIdNumberEdit() const { return m_editYourIdNumber; }
    QLineEdit *countryPrefixEdit() const { return m_editCountryPrefix; }
    QLineEdit *userNameEdit() const { return m_editUserSendalix; }

private:
    QLineEdit *m_editYourIdNumber;
    QLineEdit *m_editCountryPrefix;
    QLineEdit *m_editUserSendalix;
};
