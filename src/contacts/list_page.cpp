/*
 * Builds the contact list page: a grid and navigator over the store's groups table, an editing
 * panel bound to its photos table, a group picker with join and remove buttons, and a search box.
 * Widget values are copied into the store's list state by captureListState before each
 * RefreshList, and the store signals back when editing, the visible set or the group picker
 * change. Long join and remove loops walk the groups table by cursor, writing through
 * BatchedWrites so rows are committed in batches of 500 and the window repaints every 50.
 */
#include "list_page.h"

#include "contact_store.h"
#include "data_set_model.h"
#include "db_combo_box.h"
#include "db_edit.h"
#include "db_navigator.h"
#include "dialogs.h"
#include "group_value.h"
#include "status_line.h"
#include "translator.h"
#include "undo_history.h"
#include "widget_helpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

namespace {
constexpr int batchRows = 500;      // rows written per transaction in long loops
constexpr int askEveryRows = 100;   // the continue question of a range join
constexpr int breatheEveryRows = 50; // the window repaints this often during long loops

// Long loops group their writes; a crash loses at most the open batch.
class BatchedWrites
{
public:
    // The constructor opens the first batch and the destructor commits the last, so scoping the
    // object around a loop brackets all its writes.
    explicit BatchedWrites(ContactStore &store) : m_store(store) { m_store.beginBulk(); }
    ~BatchedWrites() { m_store.endBulk(); }
    void step()
    {
        // At every 500th step the batch is committed and reopened; every 50th step also pumps
        // events without user input, so the window repaints but no click runs mid-loop. Step 500
        // does both.
        if (++m_rows % batchRows == 0) {
            m_store.endBulk();
            m_store.beginBulk();
        }
        if (m_rows % breatheEveryRows == 0)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }

private:
    ContactStore &m_store;
    int m_rows = 0;
};

// Caption and object name are set from Latin-1 literals; the given parent owns the button.
QPushButton *button(const char *name, const char *caption, QWidget *parent)
{
    auto *b = new QPushButton(QString::fromLatin1(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QLineEdit *searchField(const char *name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

// Field whose value identifies a row in the groups table; the range loops compare it to find the
// row the cursor was on.
const QString orderField = QStringLiteral("Order");
} // namespace

// Without a given store the page creates one as its own child.
ListPage::ListPage(ContactStore *store, QWidget *parent)
    : QWidget(parent), m_store(store ? store : new ContactStore(this))
{
    // Reuses an existing UndoHistory for this store, creating one only when UndoHistory::of finds
    // none.
    m_undo = UndoHistory::of(*m_store);
    if (!m_undo)
        m_undo = new UndoHistory(*m_store);
    // Controls come first: connectStore ends in updatePanelAccess, which uses the editors.
    buildControls();
    connectStore();
}

ListPage::~ListPage()
{
    m_store->ClientDataSetNamesGroups().removeObserver(this);
    // The bound controls leave their tables before a store owned here goes.
    qDeleteAll(findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
    // The model is deleted here too, after the widgets, instead of by QObject's child cleanup.
    delete m_model;
}

void ListPage::buildControls()
{
    // Grid, navigator and remove-all button all work on the groups table; the editing panel uses
    // the photos table.
    DataSet &groups = m_store->ClientDataSetNamesGroups();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);

    auto *top = new QHBoxLayout;
    m_navigator = new DBNavigator(groups, this);
    m_navigator->setObjectName(QStringLiteral("DBNavigator2"));
    m_removeAll = button("BitBtn14", "Remove all", this);
    top->addWidget(m_navigator, 1);
    top->addWidget(m_removeAll);
    layout->addLayout(top);

    auto *listRow = new QHBoxLayout;
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("DBGridListaFotos"));
    // Cells are not edited in place; edits go through the panel, and the event filter catches the
    // Delete key.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    m_grid->installEventFilter(this);
    // Widths: 200 for Name, the grid's standard width for Country, 55 for Prefix, 90 for Number;
    // all but Name centred.
    m_model = new DataSetModel(groups,
                               {{QStringLiteral("Name"), QStringLiteral("Name"), 200, false},
                                {QStringLiteral("Country"), QStringLiteral("countryName"), -1, true},
                                {QStringLiteral("Prefix"), QStringLiteral("countryPrefix"), 55, true},
                                {QStringLiteral("Number"), QStringLiteral("PhoneMobile"), 90, true}},
                               this);
    m_model->attachView(m_grid);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // A separate scroll bar whose value is mirrored into the list state rather than the grid's
    // own.
    m_scrollBar = new QScrollBar(Qt::Vertical, this);
    m_scrollBar->setObjectName(QStringLiteral("ScrollBar1"));
    listRow->addWidget(m_grid, 1);
    listRow->addWidget(m_scrollBar);
    layout->addLayout(listRow, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(buildEditingPanel(), 1);
    bottom->addWidget(buildGroupPanel(), 1);
    layout->addLayout(bottom);
    layout->addWidget(buildSearchPanel());

    connect(m_removeAll, &QPushButton::clicked, this, &ListPage::BitBtn14Click);
    connect(m_grid, &QTableView::doubleClicked, this, &ListPage::DBGridListaFotosDblClick);
    connect(m_scrollBar, &QScrollBar::valueChanged, this, [this](int value) {
        m_store->listState().scrollPosition = value;
    });

    // Owner actions replace the defaults for every button but the four movement ones; Insert does
    // nothing while the photos table is editing.
    m_navigator->setAction(DBNavigator::Insert, [this] {
        if (!m_store->ClientDataSetPhotos().isEditing())
            BitBtnNewContactClick();
    });
    m_navigator->setAction(DBNavigator::Delete, [this] { deleteRowAsked(); });
    m_navigator->setAction(DBNavigator::Edit, [this] { m_store->EditCurrentRow(); });
    m_navigator->setAction(DBNavigator::Post, [this] { m_store->SaveEditing(); });
    m_navigator->setAction(DBNavigator::Cancel, [this] { m_store->CancelEditing(); });
    m_navigator->setAction(DBNavigator::Refresh, [this] { RefreshList(); });
}

QWidget *ListPage::buildEditingPanel()
{
    DataSet &photos = m_store->ClientDataSetPhotos();
    auto *panel = new QGroupBox(this);
    panel->setObjectName(QStringLiteral("GroupBoxContact"));
    auto *form = new QFormLayout(panel);
    form->setContentsMargins(6, 6, 6, 6);
    m_editName = new DBEdit(photos, QStringLiteral("Name"), panel);
    m_editName->setObjectName(QStringLiteral("DBEditNameOriginal"));
    m_comboCountry = new DBComboBox(photos, QStringLiteral("countryName"), panel);
    m_comboCountry->setObjectName(QStringLiteral("DBComboBoxCountryName"));
    m_editPrefix = new DBEdit(photos, QStringLiteral("countryPrefix"), panel);
    m_editPrefix->setObjectName(QStringLiteral("DBEditCountryPrefix"));
    m_editNumber = new DBEdit(photos, QStringLiteral("PhoneMobile"), panel);
    m_editNumber->setObjectName(QStringLiteral("DBEditNumber"));
    form->addRow(new QLabel(QStringLiteral("Name"), panel), m_editName);
    form->addRow(new QLabel(QStringLiteral("Country"), panel), m_comboCountry);
    form->addRow(new QLabel(QStringLiteral("Prefix"), panel), m_editPrefix);
    form->addRow(new QLabel(QStringLiteral("Number"), panel), m_editNumber);
    auto *buttons = new QHBoxLayout;
    m_newContact = button("BitBtnNewContact", "Add contact", panel);
    m_cancelContact = button("BitBtnCancelContact", "Delete contact", panel);
    buttons->addWidget(m_newContact);
    buttons->addWidget(m_cancelContact);
    form->addRow(buttons);

    connect(m_newContact, &QPushButton::clicked, this, &ListPage::BitBtnNewContactClick);
    connect(m_cancelContact, &QPushButton::clicked, this, &ListPage::BitBtnCancelContactClick);
    connect(m_comboCountry, &DBComboBox::itemChosen, this, &ListPage::DBComboBoxCountryNameSelect);
    // Typing in any of these fills an empty prefix from the country box.
    for (DBEdit *edit : {m_editName, m_editPrefix, m_editNumber})
        connect(edit, &QLineEdit::textEdited, this, &ListPage::fillPrefixWhenEmpty);
    return panel;
}

QWidget *ListPage::buildGroupPanel()
{
    auto *panel = new QWidget(this);
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    m_albums = new QComboBox(panel);
    m_albums->setObjectName(QStringLiteral("ComboBoxAlbums"));
    // Editable so a new group name can be typed; NoInsert keeps typed names out of the list.
    m_albums->setEditable(true);
    m_albums->setInsertPolicy(QComboBox::NoInsert);
    m_showAlbum = new QCheckBox(QStringLiteral("Show selected group"), panel);
    m_showAlbum->setObjectName(QStringLiteral("CheckBoxShowAlbum"));
    m_newAlbum = button("BitBtnNewAlbum", "New Group", panel);
    m_deleteAlbum = button("ButtonDeleteAlbum", "Delete Group", panel);
    m_addRemove = new QGroupBox(QStringLiteral("Add"), panel);
    m_addRemove->setObjectName(QStringLiteral("GroupBoxAddRemove"));
    // Two rows, so the Portuguese captions fit the half-page width.
    auto *addRemove = new QGridLayout(m_addRemove);
    addRemove->setContentsMargins(4, 4, 4, 4);
    m_addSelected = button("BitBtnAddSelectedToAlbum", "Selected", m_addRemove);
    m_addUntilCursor = button("BitBtnAddUntilCursor", "Until cursor", m_addRemove);
    m_joinFromCursor = button("BitBtnJuntarTodas", "From cursor", m_addRemove);
    addRemove->addWidget(m_addSelected, 0, 0, 1, 2);
    addRemove->addWidget(m_addUntilCursor, 1, 0);
    addRemove->addWidget(m_joinFromCursor, 1, 1);
    m_bitBtn5 = NewAssistantButton(QStringLiteral("BitBtn5"), panel);
    auto *picker = new QHBoxLayout;
    picker->addWidget(m_albums, 1);
    picker->addWidget(m_bitBtn5);
    grid->addLayout(picker, 0, 0, 1, 2);
    grid->addWidget(m_showAlbum, 1, 0, 1, 2);
    grid->addWidget(m_newAlbum, 2, 0);
    grid->addWidget(m_deleteAlbum, 2, 1);
    grid->addWidget(m_addRemove, 3, 0, 1, 2);
    enableGroupButtons();

    // Typing and picking both react; editTextChanged, which also fires on programmatic changes,
    // only keeps button enablement current.
    connect(m_albums->lineEdit(), &QLineEdit::textEdited, this, &ListPage::ComboBoxAlbumsChange);
    connect(m_albums, &QComboBox::activated, this, &ListPage::ComboBoxAlbumsChange);
    connect(m_albums, &QComboBox::editTextChanged, this, &ListPage::enableGroupButtons);
    connect(m_albums->lineEdit(), &QLineEdit::returnPressed, this, [this] { m_addSelected->setFocus(); });
    connect(m_showAlbum, &QCheckBox::toggled, this, &ListPage::CheckBoxShowAlbumClick);
    connect(m_newAlbum, &QPushButton::clicked, this, &ListPage::BitBtnNewAlbumClick);
    connect(m_deleteAlbum, &QPushButton::clicked, this, &ListPage::ButtonDeleteAlbumClick);
    connect(m_bitBtn5, &QPushButton::clicked, this, &ListPage::wizardRequested);
    connect(m_addSelected, &QPushButton::clicked, this, &ListPage::BitBtnAddSelectedToAlbumClick);
    // Both range buttons share one handler; the flag says whether the range runs from the cursor
    // to the end.
    connect(m_addUntilCursor, &QPushButton::clicked, this, [this] { BitBtnJuntarTodasClick(false); });
    connect(m_joinFromCursor, &QPushButton::clicked, this, [this] { BitBtnJuntarTodasClick(true); });
    return panel;
}

QWidget *ListPage::buildSearchPanel()
{
    auto *box = new QGroupBox(QStringLiteral("Search"), this);
    box->setObjectName(QStringLiteral("GroupBox1"));
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(6, 4, 6, 4);
    m_searchName = searchField("editSearchName", box);
    m_searchCountry = searchField("EditSearchCountryName", box);
    m_searchPrefix = searchField("EditSearchCountryPrefix", box);
    m_searchPhone = searchField("EditSearchPhoneMobile", box);
    m_filter = new QCheckBox(QStringLiteral("Filter"), box);
    m_filter->setObjectName(QStringLiteral("CheckBoxSearches"));
    const std::pair<const char *, QLineEdit *> fields[] = {
        {"Name", m_searchName}, {"Country", m_searchCountry}, {"prefix", m_searchPrefix}, {"Phone", m_searchPhone}};
    int column = 0;
    for (const auto &[label, edit] : fields) {
        grid->addWidget(new QLabel(QString::fromLatin1(label), box), 0, column);
        grid->addWidget(edit, 1, column);
        // textChanged fires for programmatic changes too, including clear().
        connect(edit, &QLineEdit::textChanged, this, &ListPage::ApplySearchChange);
        ++column;
    }
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(2, 1);
    grid->setColumnStretch(3, 2);
    // After the loop column is 4, so the filter box sits right of the phone field.
    grid->addWidget(m_filter, 1, column);
    connect(m_filter, &QCheckBox::toggled, this, [this](bool on) {
        m_store->listState().filterOn = on;
        UpdateStatusLine();
    });
    return box;
}

void ListPage::connectStore()
{
    // Lets the store ask for the widgets' current values before it reads the list state.
    m_store->listStateProvider = [this](ListState &) { captureListState(); };
    connect(m_store, &ContactStore::editingChanged, this, [this](bool editing) {
        setEditingCaptions(editing);
        updatePanelAccess();
    });
    connect(m_store, &ContactStore::statusLineNeeded, this, &ListPage::UpdateStatusLine);
    connect(m_store, &ContactStore::visibleSetBuilt, this, [this] {
        UpdateScrollRange();
        UpdateStatusLine();
    });
    connect(m_store, &ContactStore::groupPickerFillNeeded, this, &ListPage::FillGroupPicker);
    // Keeps the typed picker text across clearing the list.
    connect(m_store, &ContactStore::groupPickerCleared, this, [this] {
        const QString text = m_albums->currentText();
        m_albums->clear();
        m_albums->setEditText(text);
    });
    m_store->ClientDataSetNamesGroups().addObserver(this);
    updatePanelAccess();
}

bool ListPage::eventFilter(QObject *watched, QEvent *event)
{
    // Delete in the grid is consumed here so it asks before deleting.
    if (watched == m_grid && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        deleteRowAsked();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ListPage::deleteRowAsked()
{
    // Nothing is asked on an empty list; a declined question deletes nothing.
    if (!m_store->ClientDataSetNamesGroups().isEmpty() && AskYesNo(Translate("Delete record?"))) {
        // The Removal guard spans the deletion and ends with this block.
        UndoHistory::Removal removal(m_undo);
        m_store->DeleteCurrentRow();
    }
}

void ListPage::captureListState()
{
    // Copies every filter, search and scroll widget into the store's list state; callers run it
    // before store operations that use that state.
    ListState &state = m_store->listState();
    state.showGroup = m_showAlbum->isChecked();
    state.pickerText = m_albums->currentText();
    state.filterOn = m_filter->isChecked();
    state.searchName = m_searchName->text();
    state.searchCountry = m_searchCountry->text();
    state.searchPrefix = m_searchPrefix->text();
    state.searchPhone = m_searchPhone->text();
    state.scrollPosition = m_scrollBar->value();
}

// Contact editing panel.

void ListPage::setEditingCaptions(bool editing)
{
    m_newContact->setText(Translate(editing ? "Validate" : "New contact"));
    m_cancelContact->setText(Translate(editing ? "Cancel" : "Delete contact"));
}

void ListPage::BitBtnNewContactClick()
{
    // While editing, the button reads Validate and posts instead of adding.
    if (m_store->isEditing()) {
        m_store->SaveEditing();
        return;
    }
    captureListState();
    // The new row is appended to the groups table; the Name editor then gets focus for typing.
    m_store->ClientDataSetNamesGroups().append();
    m_editName->setFocus();
}

void ListPage::BitBtnCancelContactClick()
{
    // Three cases: cancel an open edit, otherwise delete the current row and rebuild the contact
    // cache, or report that the list is empty.
    if (m_store->isEditing()) {
        m_store->CancelEditing();
    } else if (!m_store->ClientDataSetNamesGroups().isEmpty()) {
        UndoHistory::Removal removal(m_undo);
        m_store->DeleteCurrentRow();
        m_store->BuildContactCache();
    } else {
        ShowMessage(Translate("No contact selected!"));
    }
}

void ListPage::DBComboBoxCountryNameSelect(int index)
{
    DataSet &photos = m_store->ClientDataSetPhotos();
    // Rejects -1 from a failed findText, out-of-range indexes and any call while photos isn't
    // editing, so browsing never writes the prefix.
    if (index < 0 || index >= m_comboCountry->count() || !photos.isEditing())
        return;
    photos.setValue(QStringLiteral("countryPrefix"),
                    m_comboCountry->itemData(index).value<TmeuStringTobject>().text);
}

void ListPage::fillPrefixWhenEmpty()
{
    // MatchFixedString ignores case, so typing france still finds France; no match gives -1.
    if (m_editPrefix->text().isEmpty())
        DBComboBoxCountryNameSelect(m_comboCountry->findText(m_comboCountry->currentText(), Qt::MatchFixedString));
}

void ListPage::LoadCountryList()
{
    m_countries = CountryList::load();
    // clear() would drop the typed country, so the text is saved and put back.
    const QString text = m_comboCountry->currentText();
    m_comboCountry->clear();
    for (const CountryList::Country &country : m_countries.countries())
        m_comboCountry->addItem(country.name, QVariant::fromValue(country.prefix));
    m_comboCountry->setEditText(text);
}

// Groups.

QString ListPage::trimmedPicker()
{
    // Writes the trimmed text back into the picker, e.g. "  Friends " is shown and returned as
    // "Friends".
    const QString text = m_albums->currentText().trimmed();
    if (text != m_albums->currentText())
        m_albums->setEditText(text);
    return text;
}

void ListPage::FillGroupPicker()
{
    // Group names come from the contact cache, so a stale cache is rebuilt first.
    if (m_store->contactCacheStale)
        m_store->BuildContactCache();
    const QString text = m_albums->currentText();
    m_albums->clear();
    m_albums->addItems(m_store->groupNameList());
    m_albums->setEditText(text);
    UpdateScrollRange();
}

void ListPage::enableGroupButtons()
{
    // A name of only spaces counts as none and disables the four buttons.
    const bool named = !m_albums->currentText().trimmed().isEmpty();
    for (QPushButton *b : {m_deleteAlbum, m_addSelected, m_addUntilCursor, m_joinFromCursor})
        b->setEnabled(named);
}

void ListPage::ComboBoxAlbumsChange()
{
    // While a group is shown a new name reloads the list; otherwise a name matching an item,
    // ignoring case, checks the box, whose handler refreshes.
    if (m_showAlbum->isChecked())
        RefreshList();
    else if (m_albums->findText(m_albums->currentText(), Qt::MatchFixedString) >= 0)
        m_showAlbum->setChecked(true);
    enableGroupButtons();
}

void ListPage::CheckBoxShowAlbumClick(bool checked)
{
    // Returns when the state equals the last one handled, so repeated calls refresh only once.
    if (checked == m_lastShowGroupState)
        return;
    m_lastShowGroupState = checked;
    // The title says what the range buttons do: Remove while a group is shown, Add otherwise.
    m_addRemove->setTitle(Translate(checked ? "Remove" : "Add"));
    // Showing a group with an empty picker picks the first listed group.
    if (m_albums->currentText().isEmpty() && m_albums->count() > 0)
        m_albums->setCurrentIndex(0);
    enableGroupButtons();
    RefreshList();
}

void ListPage::showGroup(const QString &pickerText, bool shown)
{
    m_albums->setEditText(pickerText);
    m_showAlbum->setChecked(shown);
    enableGroupButtons();
}

void ListPage::BitBtnNewAlbumClick()
{
    Q_EMIT actionDone(QStringLiteral("Clicked New Album Button"));
    m_showAlbum->setChecked(false);
    m_albums->setEditText(QString());
    enableGroupButtons();
    // The hint is skipped when m_assistantShowing() returns true.
    if (!m_assistantShowing())
        ShowMessage(Translate("Enter the name for the new group.  Then, join contacts."));
    m_albums->setFocus();
}

bool ListPage::JoinRowToGroup()
{
    // Three failures return false: no group name (with a message), no current row, or a row with
    // no OrderPhotos value.
    const QString name = trimmedPicker();
    if (name.isEmpty()) {
        ShowMessage(Translate("No group defined"));
        m_albums->setFocus();
        return false;
    }
    DataSet &groups = m_store->ClientDataSetNamesGroups();
    const DataSet::Bookmark row = groups.bookmark();
    const QVariant contact = groups.value(QStringLiteral("OrderPhotos"));
    if (row == DataSet::noBookmark || contact.isNull())
        return false;
    const bool joined = m_store->AddMembership(contact.toLongLong(), GroupValue::ofPickedName(name));
    // The cursor is put back on the saved row after the membership is added.
    groups.gotoBookmark(row);
    return joined;
}

void ListPage::BitBtnAddSelectedToAlbumClick()
{
    // With a group shown the button deletes the current row; otherwise it joins it to the picked
    // group.
    if (m_showAlbum->isChecked())
        m_store->DeleteCurrentRow();
    else
        JoinRowToGroup();
    FillGroupPicker();
}

void ListPage::BitBtnJuntarTodasClick(bool fromCursor)
{
    if (m_showAlbum->isChecked()) {
        RemoveRowsFromGroup(fromCursor ? RemoveMode::FromCursor : RemoveMode::UntilCursor);
    } else {
        DataSet &groups = m_store->ClientDataSetNamesGroups();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The cursor row and its Order value mark where the walk stops.
        const DataSet::Bookmark cursorRow = groups.bookmark();
        const QVariant cursorOrder = groups.value(orderField);
        // Controls are disabled for the walk and enabled only after the cursor row is restored.
        groups.disableControls();
        {
            BatchedWrites batch(*m_store);
            // From cursor walks back from the last row, until cursor walks forward from the first;
            // both end on the cursor row. With the cursor at position 3 of 10, from cursor joins
            // positions 9 down to 3 (7 rows), until cursor joins 0 to 3 (4 rows).
            fromCursor ? groups.last() : groups.first();
            int count = 0;
            // A null cursorOrder means there was no current row, so nothing is joined.
            while (!cursorOrder.isNull() && !groups.isEmpty()) {
                const QVariant order = groups.value(orderField);
                if (!JoinRowToGroup())
                    break;
                batch.step();
                ++count;
                // Every 100 joins the user may stop; rows joined so far stay joined.
                if (count % askEveryRows == 0 &&
                    !AskYesNo(Translate("Already ") + QString::number(count) + Translate(" contacts. Continue?")))
                    break;
                if (order == cursorOrder)
                    break;
                // If moving does not change position the end was reached without meeting the
                // cursor row, so the loop stops.
                const int before = groups.position();
                fromCursor ? groups.prior() : groups.next();
                if (groups.position() == before)
                    break;
            }
        }
        // The batch closed at the end of the block above, before the cursor is moved back.
        groups.gotoBookmark(cursorRow);
        groups.enableControls();
        QApplication::restoreOverrideCursor();
    }
    FillGroupPicker();
    RefreshList();
}

void ListPage::RemoveRowsFromGroup(RemoveMode mode)
{
    // Nothing runs without a group name; trimmedPicker also tidies the picker text.
    if (trimmedPicker().isEmpty()) {
        ShowMessage(Translate("No Album selected"));
        return;
    }
    // Rows are deleted from the list as shown with the group checked and the filter off.
    if (!m_showAlbum->isChecked())
        m_showAlbum->setChecked(true);
    m_filter->setChecked(false);
    DataSet &groups = m_store->ClientDataSetNamesGroups();
    UndoHistory::Removal removal(m_undo);
    BatchedWrites batch(*m_store);
    if (mode == RemoveMode::All) {
        // All mode deletes the current row until the list is empty or a delete fails.
        while (!groups.isEmpty() && m_store->DeleteCurrentRow())
            batch.step();
        return;
    }
    const QVariant cursorOrder = groups.value(orderField);
    // Each pass jumps to the far end again since deletion moves the cursor; the row whose Order
    // equals the cursor's is deleted too, then the loop ends. Cursor at 3 of 10, until cursor: the
    // first row is deleted four times, taking positions 0 to 3.
    while (!cursorOrder.isNull()) {
        mode == RemoveMode::FromCursor ? groups.last() : groups.first();
        const QVariant order = groups.value(orderField);
        if (!m_store->DeleteCurrentRow() || order == cursorOrder)
            break;
        batch.step();
    }
}

void ListPage::ButtonDeleteAlbumClick()
{
    // After every listed row is removed the group is unshown and its name leaves the picker;
    // findText here matches case exactly.
    RemoveRowsFromGroup(RemoveMode::All);
    m_showAlbum->setChecked(false);
    const int item = m_albums->findText(m_albums->currentText());
    if (item >= 0)
        m_albums->removeItem(item);
    m_albums->setEditText(QString());
    enableGroupButtons();
}

void ListPage::Jointoalbum1Click()
{
    // Same as the add-selected button, including deleting when a group is shown.
    BitBtnAddSelectedToAlbumClick();
}

void ListPage::Remove1Click()
{
    UndoHistory::Removal removal(m_undo);
    m_store->DeleteCurrentRow();
}

void ListPage::BitBtn14Click()
{
    // A click while the loop runs only asks it to stop; processEvents in the loop delivers that
    // click.
    if (m_removeAllRunning) {
        m_removeAllStopRequested = true;
        return;
    }
    const QString caption = m_removeAll->text();
    m_removeAll->setText(Translate("STOP"));
    m_removeAllRunning = true;
    m_removeAllStopRequested = false;
    UndoHistory::Removal removal(m_undo);
    {
        BatchedWrites batch(*m_store);
        for (;;) {
            // Unlike BatchedWrites' pumping, this admits user input so the STOP click can arrive.
            QCoreApplication::processEvents();
            if (m_removeAllStopRequested || !m_store->DeleteCurrentRow())
                break;
            batch.step();
        }
    }
    m_removeAllRunning = false;
    // The batch is committed before the table is reopened, the caption restored and the cache
    // rebuilt.
    m_store->ReopenTable(m_store->ClientDataSetNamesGroups());
    m_removeAll->setText(caption);
    m_store->BuildContactCache();
}

// Search, list and status line.

void ListPage::RefreshList()
{
    // Widget values are copied into the list state before the store refreshes.
    captureListState();
    m_store->RefreshList();
}

void ListPage::ApplySearchChange()
{
    // Typing a search leaves group view; with the filter already on the list reloads, otherwise
    // checking it records filterOn and updates the status line.
    if (m_showAlbum->isChecked())
        m_showAlbum->setChecked(false);
    if (m_filter->isChecked())
        RefreshList();
    else
        m_filter->setChecked(true);
}

void ListPage::Clearallsearchcriteria1Click()
{
    // Each clear() fires ApplySearchChange, which may check the filter again; the counter is
    // raised around the clears, the filter unchecked after them, and one RefreshList follows.
    ++m_store->refreshSuspended;
    for (QLineEdit *edit : {m_searchName, m_searchCountry, m_searchPrefix, m_searchPhone})
        edit->clear();
    m_filter->setChecked(false);
    --m_store->refreshSuspended;
    RefreshList();
}

void ListPage::UpdateScrollRange()
{
    const int count = m_store->ClientDataSetNamesGroups().recordCount();
    m_rangeCount = count;
    const int rowHeight = std::max(1, m_grid->verticalHeader()->defaultSectionSize());
    // The page is the rows that fit the viewport, kept between 1 and count - 1 (at least 1). E.g.
    // 100 rows, a 300-pixel viewport and 30-pixel rows give page 10 and maximum 108.
    const int page = std::clamp(m_grid->viewport()->height() / rowHeight, 1, std::max(1, count - 1));
    m_scrollBar->setEnabled(false);
    // The value is read before the range changes and set again after.
    const int position = m_scrollBar->value();
    m_scrollBar->setMinimum(0);
    m_scrollBar->setPageStep(page);
    m_scrollBar->setSingleStep(1);
    m_scrollBar->setMaximum(std::max(2, count + page - 2));
    m_scrollBar->setValue(position);
    m_scrollBar->setEnabled(true);
}

// The scroll bar follows the list's current row, so the status line tells where it is.
void ListPage::followRows()
{
    // Reentry guard: calls made below cannot start another pass.
    if (m_followingRows)
        return;
    m_followingRows = true;
    const DataSet &groups = m_store->ClientDataSetNamesGroups();
    // The range is rebuilt only when the row count differs from the one it was built for.
    if (groups.recordCount() != m_rangeCount)
        UpdateScrollRange();
    if (groups.position() >= 0 && groups.position() != m_scrollBar->value())
        m_scrollBar->setValue(groups.position());
    UpdateStatusLine();
    updatePanelAccess();
    m_followingRows = false;
}

// With no row listed the panel shows no contact, so nothing unseen can be changed.
void ListPage::updatePanelAccess()
{
    // An empty list leaves the editors open while the store is editing, so a new contact can still
    // be typed.
    const bool noRow = m_store->ClientDataSetNamesGroups().isEmpty() && !m_store->isEditing();
    m_editName->setNoRow(noRow);
    m_comboCountry->setNoRow(noRow);
    m_editPrefix->setNoRow(noRow);
    m_editNumber->setNoRow(noRow);
}

void ListPage::UpdateStatusLine()
{
    ListState &state = m_store->listState();
    // The scroll bar is set from the stored position before captureListState reads it back, so the
    // stored value is kept.
    if (m_scrollBar->value() != state.scrollPosition)
        m_scrollBar->setValue(state.scrollPosition);
    captureListState();
    Q_EMIT captionChanged(StatusLineText(state, m_store->ClientDataSetNamesGroups().recordCount()));
    m_store->SyncContactToRow();
}

// The caption is composed of translated words: composed again when the language changes.
void ListPage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        // Only the caption is recomposed; the list itself is not refreshed.
        const int count = m_store->ClientDataSetNamesGroups().recordCount();
        Q_EMIT captionChanged(StatusLineText(m_store->listState(), count));
    }
    QWidget::changeEvent(event);
}

void ListPage::DBGridListaFotosDblClick()
{
    const DataSet &groups = m_store->ClientDataSetNamesGroups();
    // An empty list sends nothing; otherwise the current row's country name, prefix and mobile
    // number go out with sendFormRequested.
    if (groups.isEmpty())
        return;
    Q_EMIT sendFormRequested(groups.value(QStringLiteral("countryName")).toString(),
                             groups.value(QStringLiteral("countryPrefix")).toString(),
                             groups.value(QStringLiteral("PhoneMobile")).toString());
}
