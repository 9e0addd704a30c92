#pragma once

#include <QDialog>

// The image mail window: recipients, subject, message and image attachments.
class TFormPhotosEmail : public QDialog
{
    Q_OBJECT
public:
    explicit TFormPhotosEmail(QWidget *parent = nullptr);
};
