#pragma once

#include "country_list.h"
#include "data_set.h"

#include <QWidget>
#include <functional>

class ContactStore;
class DataSetModel;
class DBComboBox;
class DBEdit;
class DBNavigator;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QTableView;
class UndoHistory;

// The "List" page of the main window: the contact list, its editing panel, search and groups.
// Its handlers delegate to the contact store.
class ListPage : public QWidget, private DataSetObserver
{
    Q_OBJECT
public:
    enum class RemoveMode { All, FromCursor, UntilCursor };

    // Without a store the page makes and owns one.
    // A store passed in must outlive the page.
    explicit ListPage(ContactStore *store = nullptr, QWidget *parent = nullptr);
    ~ListPage() override;

    ContactStore &store() const { return *m_store; }
    // The undo history of the page's removals (and of the store's imports).
    UndoHistory &undoHistory() const { return *m_undo; }
    // Whether the assistant window is showing (the "New Group" hint is shown only when not).
    void setAssistantShowing(std::function<bool()> showing) { m_assistantShowing = std::move(showing); }

    // Reads the country list into the panel's country picker; countryList() then holds it
    // for the other pickers of the program.
    void LoadCountryList();
    const CountryList &countryList() const { return m_countries; }

    void FillGroupPicker();
    void RefreshList();
    void UpdateStatusLine();
    void UpdateScrollRange();
    bool JoinRowToGroup();
    void RemoveRowsFromGroup(RemoveMode mode);
    // Sets the group picker and "Show selected group" (used by synchronisation).
    void showGroup(const QString &pickerText, bool shown);

public Q_SLOTS:
    void Jointoalbum1Click();
    void Remove1Click();
    void Clearallsearchcriteria1Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

Q_SIGNALS:
    // The status line: the main window shows it as its caption.
    void captionChanged(const QString &caption);
    // A row was double-clicked: fill the send form with these and turn to "Send SMS".
    void sendFormRequested(const QString &countryName, const QString &countryPrefix, const QString &number);
    // A user action an assistant step may wait for.
    void actionDone(const QString &action);
    // The assistant button beside the group controls (BitBtn5).
    void wizardRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    void buildControls();
    QWidget *buildEditingPanel();
    QWidget *buildGroupPanel();
    QWidget *buildSearchPanel();
    void connectStore();
    void captureListState();

    // The list's rows changed: the scroll bar, the status line and the panel follow.
    void dataSetReset() override { followRows(); }
    void dataSetRowInserted(int) override { followRows(); }
    void dataSetRowRemoved(int) override { followRows(); }
    void dataSetRowChanged(int) override {}
    void dataSetCurrentChanged(int) override { followRows(); }
    void dataSetStateChanged() override {}
    void followRows();
    void updatePanelAccess();
    void deleteRowAsked();

    void BitBtnNewContactClick();
    void BitBtnCancelContactClick();
    void DBComboBoxCountryNameSelect(int index);
    void fillPrefixWhenEmpty();
    void setEditingCaptions(bool editing);

    void ComboBoxAlbumsChange();
    void enableGroupButtons();
    void CheckBoxShowAlbumClick(bool checked);
    void BitBtnNewAlbumClick();
    void BitBtnAddSelectedToAlbumClick();
    void BitBtnJuntarTodasClick(bool fromCursor);
    void ButtonDeleteAlbumClick();
    void BitBtn14Click();
    void ApplySearchChange();
    void DBGridListaFotosDblClick();
    QString trimmedPicker();

    ContactStore *m_store;
    UndoHistory *m_undo; // a child of the store
    CountryList m_countries;
    std::function<bool()> m_assistantShowing = [] { return false; };
    bool m_lastShowGroupState = false;
    bool m_removeAllRunning = false;
    bool m_removeAllStopRequested = false;
    bool m_followingRows = false;
    int m_rangeCount = -1; // the row count the scroll range was last set for

    DataSetModel *m_model = nullptr;
    DBNavigator *m_navigator = nullptr;
    QPushButton *m_removeAll = nullptr;
    QTableView *m_grid = nullptr;
    QScrollBar *m_scrollBar = nullptr;
    DBEdit *m_editName = nullptr;
    DBComboBox *m_comboCountry = nullptr;
    DBEdit *m_editPrefix = nullptr;
    DBEdit *m_editNumber = nullptr;
    QPushButton *m_newContact = nullptr;
    QPushButton *m_cancelContact = nullptr;
    QComboBox *m_albums = nullptr;
    QCheckBox *m_showAlbum = nullptr;
    QPushButton *m_newAlbum = nullptr;
    QPushButton *m_deleteAlbum = nullptr;
    QPushButton *m_bitBtn5 = nullptr;
    QGroupBox *m_addRemove = nullptr;
    QPushButton *m_addSelected = nullptr;
    QPushButton *m_addUntilCursor = nullptr;
    QPushButton *m_joinFromCursor = nullptr;
    QLineEdit *m_searchName = nullptr;
    QLineEdit *m_searchCountry = nullptr;
    QLineEdit *m_searchPrefix = nullptr;
    QLineEdit *m_searchPhone = nullptr;
    QCheckBox *m_filter = nullptr;
};
