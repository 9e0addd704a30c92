#pragma once

#include <QMainWindow>
#include <QPointer>
#include <functional>

class ChatController;
class ChatPage;
class HelpPage;
class ListPage;
class QAction;
class QMenu;
class QTabWidget;
class SendSmsPage;
class TFormKibbo;
class TFormSMSsenderHelp;
class UndoHistory;
class WizardTours;

// The program's main window: a tab book of four pages, the main menu and the list's context menu.
class TFormContactManager : public QMainWindow {
    Q_OBJECT
public:
    enum Page { SendSmsPageIndex = 0, ListPageIndex = 1, ChatPageIndex = 2, HelpPageIndex = 3 };

    explicit TFormContactManager(QWidget *parent = nullptr);

    QTabWidget *pageControl() const { return m_pageControl; }
    SendSmsPage *sendSmsPage() const { return m_sendSmsPage; }
    ListPage *listPage() const { return m_listPage; }
    ChatPage *chatPage() const { return m_chatPage; }
    HelpPage *helpPage() const { return m_helpPage; }
    ChatController *chatController() const { return m_chatController; }

    // The context menu of the contact list (PopupMenuPhoto).
    QMenu *contactMenu() const { return m_popupMenuPhoto; }

    // Menu entries whose commands other features connect.
    QAction *importFromTextFileAction() const { return entry("Fromtextfile1"); }
    QAction *importFromExcelAction() const { return entry("FromExcelfile1"); }
    QAction *exportToExcelAction() const { return entry("ExporttoExcel1"); }
    QAction *exportToCsvAction() const { return entry("ExporttoCSV1"); }
    QAction *importFromVCardAction() const { return entry("FromvCardfile1"); }
    QAction *exportToVCardAction() const { return entry("ExporttovCard1"); }
    QAction *clearAllSearchCriteriaAction() const { return entry("Clearallsearchcriteria1"); }
    QAction *searchWizardAction() const { return entry("Wizard1"); }
    QAction *englishAction() const { return entry("English1"); }
    QAction *portugueseAction() const { return entry("Portugus1"); }
    QAction *joinToGroupAction() const { return entry("Jointoalbum1"); }
    QAction *removeAction() const { return entry("Remove1"); }
    QAction *backupAllContactsAction() const { return entry("Allcontacts1"); }
    QAction *mailThisContactAction() const { return entry("Tothiscontact1"); }
    QAction *mailAllContactsAction() const { return entry("Toallcontacts1"); }

    // The help window the Help commands show; created by the start-up with the other windows.
    void setHelpWindow(TFormSMSsenderHelp *helpWindow);
    // The assistant the tour commands start, and its tours, which go with it.
    void setAssistant(TFormKibbo *kibbo, const WizardTours *tours);

    // The window's size, place and maximised state, kept between runs in the program's own settings.
    void restorePlacement();
    void savePlacement() const;

    // Run when the window is asked to close, before it goes (the program's shutdown steps); the
    // window stays when the handler says it cannot close yet.
    void setCloseHandler(std::function<bool()> handler) { m_closeHandler = std::move(handler); }
    // Writes the settings in use to a file (a portable copy takes them along).
    void setSettingsWriter(std::function<bool(const QString &path)> writer)
    {
        m_settingsWriter = std::move(writer);
    }

public Q_SLOTS:
    void Exit1Click();
    void About1Click();
    void BitBtn2Click();
    void Main1Click();
    void N7Click();
    void SpeedButtonKibboClick();
    void ComboBoxKibboChange(int index);
    void Wizard1Click();
    void BitBtn5Click();
    void BitBtn6Click();
    void BitBtnCopyExeFilesToDirectoryClick();
    void Maximize1Click();
    void Undo1Click();
    void Redo1Click();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QAction *entry(const char *name) const;
    void buildMenus();
    void connectFrameCommands();
    // The pages talk to each other only through the main window.
    void connectPages();
    void startTour(int wizard);
    void buildUndo();
    void replayStep(bool (UndoHistory::*replay)());

    QTabWidget *m_pageControl;
    SendSmsPage *m_sendSmsPage;
    ListPage *m_listPage;
    ChatPage *m_chatPage;
    HelpPage *m_helpPage;
    ChatController *m_chatController;
    QMenu *m_popupMenuPhoto;
    QPointer<TFormSMSsenderHelp> m_helpWindow;
    QPointer<TFormKibbo> m_kibbo;
    const WizardTours *m_tours = nullptr;
    std::function<bool()> m_closeHandler;
    std::function<bool(const QString &path)> m_settingsWriter;
};
