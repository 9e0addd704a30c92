#pragma once

#include <QMainWindow>
#include <functional>

class ListPage;
class QTabWidget;
class SendSmsPage;

// The program's main window: a tab book of four pages, the main menu and the list's context menu.
class TFormContactManager : public QMainWindow
{
    Q_OBJECT
public:
    explicit TFormContactManager(QWidget *parent = nullptr);

    QTabWidget *pageControl() const { return m_pageControl; }
    SendSmsPage *sendSmsPage() const { return m_sendSmsPage; }
    ListPage *listPage() const { return m_listPage; }

    // Run when the window closes, before it goes (the program's shutdown steps).
    void setCloseHandler(std::function<void()> handler) { m_closeHandler = std::move(handler); }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QTabWidget *m_pageControl;
    SendSmsPage *m_sendSmsPage;
    ListPage *m_listPage;
    std::function<void()> m_closeHandler;
};
