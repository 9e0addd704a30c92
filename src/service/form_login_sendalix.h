#pragma once

#include <QDialog>

// The sign-in window.
class TFormLoginSendalix : public QDialog
{
    Q_OBJECT
public:
    explicit TFormLoginSendalix(QWidget *parent = nullptr);
};
