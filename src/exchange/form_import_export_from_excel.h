#pragma once

#include "contact_import.h"
#include "field_suggester.h"
#include "read_failure.h"
#include "sheet_table.h"
#include "vcard_exchange.h"
#include "workbook_reader.h"

#include <QDialog>
#include <QPointer>
#include <memory>

class ContactStore;
class QComboBox;
class QLabel;
class QPushButton;
class QTableView;
class QTableWidget;
class SheetTableModel;
class TextImportOptionsPanel;
class TextTableReader;

// The import window: maps the columns of a spreadsheet or text file to contact fields and
// appends one contact per row. It also runs the two exports of the contact list.
class TFormImportExportFromExcel : public QDialog {
    Q_OBJECT
public:
    explicit TFormImportExportFromExcel(QWidget *parent = nullptr);
    ~TFormImportExportFromExcel() override;

    // The store imports go into, and the list grid whose rows and columns the exports write.
    void setContactList(ContactStore *store, QTableView *listGrid);

    // Prepares the window for the file and shows it; false (window not shown) when the file
    // cannot be read.
    bool ImportFromFile(const QString &path);
    // The same for a vCard file: a name and a mobile number per card, already mapped.
    bool ImportFromCards(const QString &path);
    // The vCard codec the card commands use; without one they do nothing.
    void setCardCodec(VcardExchange::CardReader reader, VcardExchange::CardWriter writer);
    bool hasCardCodec() const { return m_cardReader && m_cardWriter; }
    // Writes the grid's visible columns and its rows into a new workbook at path.
    bool ExportGridToExcel(QTableView *grid, const QString &path, const QString &sheetName);

    QTableWidget *mappingList() const { return m_listView1; }

public Q_SLOTS:
    void BitBtnFromTextFileClick();
    void BitBtnImportFromExcelClick();
    void BitBtnExportToCVSClick();
    void BitBtnExportToExcelClick();
    void BitBtnFromVCardFileClick();
    void BitBtnExportToVCardClick();
    void BitBtn1Click();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void showSpreadsheetControls(bool spreadsheet);
    void rebuildTargetList();
    void startFile(const QString &path);
    // Tells the user why the file cannot be imported; false when it can.
    bool refuseFile(ReadFailure failure, const QString &path);
    void showCentred();
    void suggestColumns();
    void addMappingRow(const QString &columnName, const QString &englishLabel);
    void clearMapping();
    bool OpenWorkbook();
    void ReadSheet();
    void ReadTextPreview();
    void showTextPreview();
    void ListView1Change();
    void ComboBoxFieldsContactManagerChange(const QString &text);
    // Counts the rows matching a contact present or an earlier row, noting what it saw in counted.
    int presentInFile(const ContactImport::Settings &settings, const ImportDuplicates &present,
        ContactImport::CountedRows &counted);
    QStringList mappingLabels() const;
    void setImporting(bool importing);
    void FormClose();

    ContactStore *m_store = nullptr;
    QPointer<QTableView> m_listGrid;
    FieldSuggester m_suggester;
    std::unique_ptr<WorkbookReader> m_workbook;
    SheetTable m_table;
    // A text file is read again from the top for each preview and import.
    std::unique_ptr<TextTableReader> m_textReader;
    QString m_sheetRead;
    // The entries of the target chooser, in English.
    QStringList m_targetWords;
    VcardExchange::CardReader m_cardReader;
    VcardExchange::CardWriter m_cardWriter;
    bool m_importing = false;

    QLabel *m_label1;
    QComboBox *m_comboBox1;
    QLabel *m_label2;
    QTableWidget *m_listView1;
    QLabel *m_label3;
    QComboBox *m_fields;
    QLabel *m_label4;
    QComboBox *m_groupName;
    QPushButton *m_bitBtn1;
    QPushButton *m_bitBtn2;
    QTableView *m_dbGrid;
    QTableView *m_stringGrid1;
    SheetTableModel *m_rowsModel;
    TextImportOptionsPanel *m_textOptions;
};
