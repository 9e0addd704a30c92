#include "form_contact_manager.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TFormContactManager window;
    window.show();
    return app.exec();
}
