/*
 * Builds the Help page of the main window and hands its controls out through accessors for other
 * code to connect. The constructor creates every control in its initializer list, so the accessors
 * are valid as soon as construction ends. It then calls the four section builders, which name,
 * style and lay out those members. The colour section pairs a grid of plain swatches with a picker
 * combo whose items carry their QColor as data.
 */
#include "help_page.h"

#include "app_settings.h"
#include "drawn_pictures.h"
#include "picture_box.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <iterator>

namespace {

// Both flags are drawn at this size, and PictureBox fixes its widget to the pixmap's size, so this
// sets how much room the flag column takes.
const QSize flagSize(54, 30);
constexpr int kibboSide = 72;
constexpr int logoSide = 64;
// A lower bound only, so a longer translated caption can still widen a button.
constexpr int buttonWidth = 230;

// One picker entry: the name becomes the item text, and the colour becomes both its chip and its
// item data.
struct NamedColor {
    const char *name;
    QColor color;
};

// The colours a user can pick in the colour chooser.
const NamedColor pickerColors[] = {
    { "Black", QColor(0, 0, 0) },          { "Maroon", QColor(128, 0, 0) },
    { "Green", QColor(0, 128, 0) },        { "Olive", QColor(128, 128, 0) },
    { "Navy", QColor(0, 0, 128) },         { "Purple", QColor(128, 0, 128) },
    { "Teal", QColor(0, 128, 128) },       { "Gray", QColor(128, 128, 128) },
    { "Silver", QColor(192, 192, 192) },   { "Red", QColor(255, 0, 0) },
    { "Lime", QColor(0, 255, 0) },         { "Yellow", QColor(255, 255, 0) },
    { "Blue", QColor(0, 0, 255) },         { "Fuchsia", QColor(255, 0, 255) },
    { "Aqua", QColor(0, 255, 255) },       { "White", QColor(255, 255, 255) },
    { "Money Green", QColor(192, 220, 192) }, { "Sky Blue", QColor(166, 202, 240) },
    { "Cream", QColor(255, 251, 240) },    { "Medium Gray", QColor(160, 160, 164) },
};
// Named once because it must compare equal to the picker's Money Green entry: findData looks it up
// to preselect index 16, and a mismatch would give -1 and leave the combo with no selection.
const QColor moneyGreen(192, 220, 192);

// The swatches of the colour box, in design order; the invalid colour stands for the
// system's own background colour.
const QColor swatchColors[] = {
    QColor(255, 255, 0), QColor(128, 128, 128), QColor(0, 128, 128), QColor(255, 0, 255),
    QColor(0, 255, 0),   QColor(),              QColor(0, 128, 0),   QColor(192, 192, 192),
    QColor(128, 128, 0), QColor(255, 255, 255), moneyGreen,          QColor(166, 202, 240),
};
// Twelve swatches over six columns give two rows: index i sits at row i / 6, column i % 6, so
// index 7 lands at row 1, column 1, and column 6 is left for the picker.
constexpr int swatchColumns = 6;

QPixmap colorChip(const QColor &color)
{
    QPixmap chip(16, 12);
    chip.fill(color);
    QPainter painter(&chip);
    painter.setPen(Qt::black);
    // The outline is drawn on the rectangle shrunk by one pixel so its right and bottom edges fall
    // inside the 16x12 pixmap instead of just past it.
    painter.drawRect(chip.rect().adjusted(0, 0, -1, -1));
    return chip;
}

QFrame *newPanel(const char *name, QWidget *parent)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Raised);
    return panel;
}

QPushButton *newButton(const char *name, const char *caption, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setMinimumWidth(buttonWidth);
    return button;
}

} // namespace

HelpPage::HelpPage(QWidget *parent)
    : QWidget(parent)
    , m_speedButtonKibbo(new QToolButton(this))
    , m_comboBoxKibbo(new QComboBox(this))
    , m_bitBtn2(newButton("BitBtn2", "Help window", this))
    , m_image6(new PictureBox(DrawEnglishFlag(flagSize), this))
    , m_image5(new PictureBox(DrawPortugueseFlag(flagSize), this))
    , m_radioButtonEnglish(new QRadioButton("English", this))
    , m_radioButtonPortuguese(new QRadioButton(QString::fromUtf8("Português"), this))
    , m_bitBtnSyncML(newButton("BitBtnSyncML", "Synchronize using SyncML", this))
    , m_bitBtnCopyExeFilesToDirectory(newButton("BitBtnCopyExeFilesToDirectory", "Copy program and data", this))
    , m_colorBox1(new QComboBox(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);
    // The sections share the free height evenly.
    layout->addWidget(newAssistantRow());
    layout->addStretch(1);
    auto *middle = new QHBoxLayout;
    // The language panel takes the spare width, while the tool column keeps its natural width, set
    // by the button minimum.
    middle->addWidget(newLanguagePanel(), 1);
    auto *tools = new QVBoxLayout;
    tools->addWidget(m_bitBtn2);
    tools->addWidget(m_bitBtnSyncML);
    tools->addWidget(m_bitBtnCopyExeFilesToDirectory);
    tools->addStretch(1);
    middle->addLayout(tools);
    layout->addLayout(middle);
    layout->addStretch(1);
    layout->addWidget(newColorBox());
    layout->addStretch(1);
    layout->addWidget(newInformationPanel());
}

QWidget *HelpPage::newAssistantRow()
{
    QFrame *panel = newPanel("PanelKibbo", this);
    m_speedButtonKibbo->setObjectName("SpeedButtonKibbo");
    m_speedButtonKibbo->setIcon(DrawKibbo(kibboSide));
    m_speedButtonKibbo->setIconSize({ kibboSide, kibboSide });
    // Auto-raise draws the button flat until the pointer is over it, so only the assistant picture
    // shows.
    m_speedButtonKibbo->setAutoRaise(true);
    m_speedButtonKibbo->setToolTip("Kibbo");

    // A fixed list whose entries (the tour titles) are translated with the window.
    m_comboBoxKibbo->setObjectName("ComboBoxKibbo");
    m_comboBoxKibbo->setProperty("Tag", 1);
    // Sized from the minimum contents length rather than from the longest title, so a long
    // translated title cannot widen the panel; the chooser gets its width from its stretch in the
    // row.
    m_comboBoxKibbo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    auto *caption = new QLabel("Choose what you want", panel);
    caption->setObjectName("LabelChooseWizard");

    auto *chooser = new QVBoxLayout;
    chooser->addWidget(caption);
    chooser->addWidget(m_comboBoxKibbo);
    // Installing the row on the panel reparents the members, which were created on the page, into
    // the panel.
    auto *row = new QHBoxLayout(panel);
    row->addWidget(m_speedButtonKibbo);
    row->addLayout(chooser, 1);
    return panel;
}

QWidget *HelpPage::newLanguagePanel()
{
    QFrame *panel = newPanel("PanelLanguage", this);
    m_image6->setObjectName("Image6");
    // The pointing cursor marks the flags as clickable; PictureBox emits clicked on a left-button
    // release.
    m_image6->setCursor(Qt::PointingHandCursor);
    m_image5->setObjectName("Image5");
    m_image5->setCursor(Qt::PointingHandCursor);
    m_radioButtonEnglish->setObjectName("RadioButtonEnglish");
    // Radio buttons are auto-exclusive among siblings, and both end up in this panel, so checking
    // one unchecks the other; English starts checked.
    m_radioButtonEnglish->setChecked(true);
    m_radioButtonPortuguese->setObjectName("RadioButtonPortuguese");

    auto *grid = new QGridLayout(panel);
    grid->setHorizontalSpacing(12);
    grid->addWidget(m_image6, 0, 0);
    grid->addWidget(m_radioButtonEnglish, 0, 1);
    grid->addWidget(m_image5, 1, 0);
    grid->addWidget(m_radioButtonPortuguese, 1, 1);
    grid->setColumnStretch(1, 1);
    return panel;
}

QGroupBox *HelpPage::newColorBox()
{
    auto *box = new QGroupBox("Color", this);
    box->setObjectName("GroupBoxColors");
    auto *grid = new QGridLayout(box);
    for (int i = 0; i < int(std::size(swatchColors)); ++i) {
        auto *swatch = new QFrame(box);
        swatch->setObjectName(QString("Shape%1").arg(i + 1));
        swatch->setFrameShape(QFrame::Box);
        swatch->setFixedSize(40, 22);
        swatch->setAutoFillBackground(true);
        QPalette fill = swatch->palette();
        // The invalid entry leaves the inherited Window colour in place, so that swatch shows the
        // system background.
        if (swatchColors[i].isValid())
            fill.setColor(QPalette::Window, swatchColors[i]);
        swatch->setPalette(fill);
        grid->addWidget(swatch, i / swatchColumns, i % swatchColumns);
    }

    m_colorBox1->setObjectName("ColorBox1");
    // The colour names follow the language like any other list of words.
    m_colorBox1->setProperty("Tag", 1);
    for (const NamedColor &entry : pickerColors)
        m_colorBox1->addItem(colorChip(entry.color), entry.name, entry.color);
    m_colorBox1->setCurrentIndex(m_colorBox1->findData(moneyGreen));
    // The picker spans both swatch rows in column 6, centred vertically; the stretch on that
    // column gives it all spare width while the fixed-size swatches keep theirs.
    grid->addWidget(m_colorBox1, 0, swatchColumns, 2, 1, Qt::AlignVCenter);
    grid->setColumnStretch(swatchColumns, 1);
    return box;
}

QWidget *HelpPage::newInformationPanel()
{
    QFrame *panel = newPanel("PanelInformation", this);
    auto *logo = new PictureBox(DrawProgramLogo(logoSide), panel);
    logo->setObjectName("ImageLogo");
    auto *title = new QLabel("Sendalix Contact Manager", panel);
    title->setObjectName("LabelProgramName");
    QFont bold = title->font();
    bold.setBold(true);
    // 1.3 times the inherited size: a 10-point label font becomes 13 points.
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    title->setFont(bold);
    auto *invitation = new QLabel("Questions and ideas are welcome:", panel);
    invitation->setObjectName("LabelContact");
    auto *address = new QLabel(AppSettings::text("SupportMailAddress", "support@sendalix.example"), panel);
    address->setObjectName("LabelContactAddress");
    // Selectable so the address can be copied; it is not a link.
    address->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *text = new QVBoxLayout;
    text->addWidget(title);
    text->addWidget(invitation);
    text->addWidget(address);
    auto *row = new QHBoxLayout(panel);
    row->addWidget(logo);
    row->addLayout(text, 1);
    return panel;
}
