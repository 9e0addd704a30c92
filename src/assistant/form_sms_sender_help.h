#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QTabWidget;
class QTextEdit;

// The help window: an introduction to the program and one button per assistant tour.
class TFormSMSsenderHelp : public QDialog
{
    Q_OBJECT
public:
    enum Page { IntroductionPage = 0, WizardsPage = 1 };

    explicit TFormSMSsenderHelp(QWidget *parent = nullptr);

    QTabWidget *pageControl() const { return m_pageControl; }
    // The tour buttons are placed on this page at run time, at fixed positions.
    QWidget *wizardsPage() const { return m_tabSheetBasicWizards; }
    QTextEdit *introduction() const { return m_richEdit1; }
    QLabel *contactLine() const { return m_label8; }

    // Turns to the page and shows the window without making it modal.
    void showPage(int page);

    // A button for tour number tag on the "Wizards" page, in the tag's row; it spans the
    // page's width less a margin on each side.
    QPushButton *addTourButton(const QString &title, int tag);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitTourButtons();

    QTabWidget *m_pageControl;
    QWidget *m_tabSheetIntroduction;
    QWidget *m_tabSheetBasicWizards;
    QTextEdit *m_richEdit1;
    QLabel *m_label8;
};
