#pragma once

#include <QDialog>
#include <QList>

class ClickableLabel;
class QButtonGroup;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class ServiceSession;

// The registration window: asks in turn for the wanted user name, a password and the password
// again, checks the name with the service, shows its price and addresses, and creates the account.
class TFormNewUser : public QDialog {
    Q_OBJECT
public:
    static constexpr int priceRows = 10;
    static constexpr int priceColumns = 3;

    explicit TFormNewUser(QWidget *parent = nullptr);

    void setSession(ServiceSession *session) { m_session = session; }

    int newUserStep() const { return m_newUserStep; }
    QString newUserName() const { return m_newUserName; }
    QString newUserPassword() const { return m_newUserPassword; }
    QString newUserDomain() const { return m_newUserDomain; }
    bool newUserCreated() const { return m_newUserCreated; }
    // A cell of the price table (row 0 is the title row).
    QLabel *priceCell(int row, int column) const { return m_priceCells.at(row * priceColumns + column); }

    void ButtonEnterEmNewUserClick();
    void Edit1Change();
    void RadioGroup1Click(int index);
    void LabelNew3Click();

Q_SIGNALS:
    // The window is being shown: the assistant makes way for it.
    void opened();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void FormCreate();
    QWidget *buildPriceTable();
    void refresh();
    void acceptName(const QString &name);
    void createAccount(const QString &confirmation);
    void recordAction(const QString &action);

    ServiceSession *m_session = nullptr;
    int m_newUserStep = 0;
    QString m_newUserName;
    QString m_newUserPassword;
    QString m_newUserDomain;
    bool m_newUserCreated = false;

    QFrame *m_panel2;
    QLabel *m_labelUserName;
    QLabel *m_labelPassword;
    QLabel *m_labelConfirmPassword;
    QLineEdit *m_edit1;
    QPushButton *m_buttonEnterEmNewUser;
    QPushButton *m_button2;
    QFrame *m_panelPrecos;
    QList<QLabel *> m_priceCells;
    QLabel *m_labelNew1;
    QLabel *m_labelPressEnter;
    QLabel *m_labelNew2;
    ClickableLabel *m_labelNew3;
    QLabel *m_labelSite1;
    QLabel *m_labelSite2;
    QLabel *m_labelSite3;
    QGroupBox *m_radioGroup1;
    QButtonGroup *m_domainButtons;
};
