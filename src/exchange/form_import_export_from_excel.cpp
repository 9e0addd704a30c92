#include "form_import_export_from_excel.h"

TFormImportExportFromExcel::TFormImportExportFromExcel(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
{
    setObjectName("FormImportExportFromExcel");
    setWindowTitle("Import contacts from file");
    resize(560, 480);
}
