#include "list_page.h"
#include "send_sms_page.h"

#include <QApplication>
#include <QTabWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTabWidget window;
    window.addTab(new SendSmsPage, "Send SMS");
    window.addTab(new ListPage, "List");
    window.show();
    return app.exec();
}
