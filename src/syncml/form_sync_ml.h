#pragma once

#include <QDialog>

class QLineEdit;

// The synchronisation window.
class TFormSyncML : public QDialog
{
    Q_OBJECT
public:
    explicit TFormSyncML(QWidget *parent = nullptr);

    // The server values the settings file remembers.
    QLineEdit *hostEdit() const { return m_editSyncMLhost; }
    QLineEdit *userEdit() const { return m_editSyncMLuser; }
    QLineEdit *passwordEdit() const { return m_editSyncMLpassword; }
    QLineEdit *databaseEdit() const { return m_editSyncMLdatabase; }

private:
    QLineEdit *m_editSyncMLhost;
    QLineEdit *m_editSyncMLuser;
    QLineEdit *m_editSyncMLpassword;
    QLineEdit *m_editSyncMLdatabase;
};
