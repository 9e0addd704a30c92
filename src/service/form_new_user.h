#pragma once

#include <QDialog>

// The new-user registration window.
class TFormNewUser : public QDialog
{
    Q_OBJECT
public:
    explicit TFormNewUser(QWidget *parent = nullptr);
};
