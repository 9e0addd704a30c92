#include "form_contact_manager.h"

#include "list_page.h"
#include "send_sms_page.h"

#include <QCloseEvent>
#include <QTabWidget>

TFormContactManager::TFormContactManager(QWidget *parent)
    : QMainWindow(parent)
    , m_pageControl(new QTabWidget(this))
    , m_sendSmsPage(new SendSmsPage)
    , m_listPage(new ListPage)
{
    setObjectName("FormContactManager");
    m_pageControl->setObjectName("PageControl1");
    m_pageControl->addTab(m_sendSmsPage, "Send SMS");
    m_pageControl->addTab(m_listPage, "List");
    setCentralWidget(m_pageControl);
}

void TFormContactManager::closeEvent(QCloseEvent *event)
{
    if (m_closeHandler)
        m_closeHandler();
    event->accept();
}
