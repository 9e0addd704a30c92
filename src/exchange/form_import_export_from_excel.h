#pragma once

#include <QDialog>

// The import window: maps the columns of a spreadsheet or text file to contact fields.
class TFormImportExportFromExcel : public QDialog
{
    Q_OBJECT
public:
    explicit TFormImportExportFromExcel(QWidget *parent = nullptr);
};
