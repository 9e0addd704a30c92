/*
 * Gathers the named, visible controls of a shown page and checks them. The page's layout must not
 * be smaller than its minimum size. Every control must lie inside the page. Buttons and
 * non-wrapping labels must get their size hint. No two controls may overlap unless one contains
 * the other.
 */
#include "tidy_check.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLayout>
#include <gtest/gtest.h>

namespace {

// The named controls a user sees on a page (Qt's own inner widgets excluded).
QList<QWidget *> namedVisibleControls(QWidget *page)
{
    QList<QWidget *> controls;
    for (QWidget *child : page->findChildren<QWidget *>()) {
        // Names starting with qt_ belong to Qt's inner widgets, and separate windows do not sit on
        // the page, so both are skipped.
        if (!child->objectName().isEmpty() && !child->objectName().startsWith("qt_") && child->isVisible()
            && !child->isWindow())
            controls << child;
    }
    return controls;
}

QRect rectIn(QWidget *page, QWidget *control)
{
    return QRect(control->mapTo(page, QPoint(0, 0)), control->size());
}

} // namespace

void expectTidy(QWidget *page)
{
    ASSERT_TRUE(page->isVisible());
    const QList<QWidget *> controls = namedVisibleControls(page);
    ASSERT_FALSE(controls.isEmpty());
    // A page of the main window holds its layout on a panel kept at the design size.
    QWidget *laidOut = page->layout()
        ? page
        : page->findChild<QWidget *>(QStringLiteral("DesignSizePanel"), Qt::FindDirectChildrenOnly);
    if (laidOut && laidOut->layout()) {
        const QSize least = laidOut->layout()->minimumSize();
        // boundedTo returns least unchanged only when the actual size is at least least in both
        // width and height.
        EXPECT_EQ(least.boundedTo(laidOut->size()), least) << "page squeezed below its minimum size";
    }
    for (QWidget *control : controls) {
        const std::string name = control->objectName().toStdString();
        EXPECT_TRUE(page->rect().contains(rectIn(page, control))) << name << " leaves the page";
        auto *label = qobject_cast<QLabel *>(control);
        // Wrapping labels are exempt from the size-hint check, since their hint does not give the
        // room they need once wrapped.
        const bool wraps = label && label->wordWrap();
        if ((qobject_cast<QAbstractButton *>(control) || label) && !wraps) {
            EXPECT_GE(control->width(), control->sizeHint().width()) << name << " is cut";
            EXPECT_GE(control->height(), control->sizeHint().height()) << name << " is cut";
        }
        for (QWidget *other : controls) {
            // A container always overlaps the controls it holds, so pairs where one holds the
            // other are skipped.
            if (other == control || control->isAncestorOf(other) || other->isAncestorOf(control))
                continue;
            EXPECT_FALSE(rectIn(page, control).intersects(rectIn(page, other)))
                << name << " overlaps " << other->objectName().toStdString();
        }
    }
}
