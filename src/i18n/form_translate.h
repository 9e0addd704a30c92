#pragma once

#include <QDialog>

// The translation editor.
class TFormTranslate : public QDialog
{
    Q_OBJECT
public:
    explicit TFormTranslate(QWidget *parent = nullptr);
};
