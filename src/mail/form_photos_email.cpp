#include "form_photos_email.h"

TFormPhotosEmail::TFormPhotosEmail(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("FormPhotosEmail");
    setWindowTitle("Send E-mail");
    resize(640, 560);
}
