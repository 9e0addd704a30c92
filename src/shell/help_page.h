#pragma once

#include <QWidget>

class PictureBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QToolButton;

// The "Help" page of the main window: the assistant and its tour chooser, the help window
// button, the language choice, SyncML, the portable copy, the colour box and the program's
// information panel.
class HelpPage : public QWidget
{
    Q_OBJECT
public:
    explicit HelpPage(QWidget *parent = nullptr);

    QToolButton *kibboButton() const { return m_speedButtonKibbo; }
    QComboBox *kibboCombo() const { return m_comboBoxKibbo; }
    QPushButton *helpWindowButton() const { return m_bitBtn2; }
    PictureBox *englishFlag() const { return m_image6; }
    PictureBox *portugueseFlag() const { return m_image5; }
    QRadioButton *englishRadio() const { return m_radioButtonEnglish; }
    QRadioButton *portugueseRadio() const { return m_radioButtonPortuguese; }
    QPushButton *syncMLButton() const { return m_bitBtnSyncML; }
    QPushButton *copyProgramButton() const { return m_bitBtnCopyExeFilesToDirectory; }
    QComboBox *colorBox() const { return m_colorBox1; }

private:
    QWidget *newAssistantRow();
    QWidget *newLanguagePanel();
    QGroupBox *newColorBox();
    QWidget *newInformationPanel();

    QToolButton *m_speedButtonKibbo;
    QComboBox *m_comboBoxKibbo;
    QPushButton *m_bitBtn2;
    PictureBox *m_image6;
    PictureBox *m_image5;
    QRadioButton *m_radioButtonEnglish;
    QRadioButton *m_radioButtonPortuguese;
    QPushButton *m_bitBtnSyncML;
    QPushButton *m_bitBtnCopyExeFilesToDirectory;
    QComboBox *m_colorBox1;
};
