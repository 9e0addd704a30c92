#include "form_translate.h"

TFormTranslate::TFormTranslate(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("FormTranslate");
}
