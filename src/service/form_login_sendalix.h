#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class SendSmsPage;

// The sign-in window that operations needing an account open first. It works through the
// main window's sign-in panel, whose boxes every request reads.
class TFormLoginSendalix : public QDialog {
    Q_OBJECT
public:
    explicit TFormLoginSendalix(QWidget *parent = nullptr);

    // The page whose sign-in panel this window drives.
    void bindTo(SendSmsPage *page) { m_page = page; }

    void Button8Click();
    void Button42Click();
    void Button51Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    SendSmsPage *m_page = nullptr;
    QLineEdit *m_editUserSendalix;
    QLineEdit *m_editPasswordSendalix;
    QPushButton *m_button8;
    QPushButton *m_button42;
    QPushButton *m_button51;
    QPushButton *m_bitBtn1;
};
