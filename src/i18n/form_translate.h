#pragma once

#include "translation_editor.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

// The translation editor: asks the developer for the Portuguese text of a text that has none.
// While it exists it is the editor that translation mode opens.
class TFormTranslate : public QDialog, public TranslationEditor {
    Q_OBJECT
public:
    explicit TFormTranslate(QWidget *parent = nullptr);
    ~TFormTranslate() override;

    bool isShowing() const override;
    QString askTranslation(const QString &componentName, const QString &sourceText) override;

    void ButtonAcceptTranslationClick();
    void Button2Click();
    void Button1Click();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void keepOneLine(const QString &text);

    QString m_sourceText;
    QScrollArea *m_scrollOriginal;
    QLabel *m_labelOriginal;
    QLineEdit *m_editTranslation;
    QPushButton *m_buttonAccept;
    QPushButton *m_buttonSame;
    QPushButton *m_buttonNoMore;
};
