#include "form_new_user.h"

TFormNewUser::TFormNewUser(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("FormNewUser");
}
