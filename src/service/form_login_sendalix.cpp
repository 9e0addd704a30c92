#include "form_login_sendalix.h"

TFormLoginSendalix::TFormLoginSendalix(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("FormLoginSendalix");
}
