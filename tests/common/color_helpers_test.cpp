/*
 * Tests InvertColor on plain colours, colours given in other specs or with alpha, and palette
 * roles.
 */
#include "color_helpers.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

TEST(InvertColor, SwapsBlackAndWhiteAndInvertsEachByte)
{
    EXPECT_EQ(InvertColor(QColor(Qt::black)), QColor(Qt::white));
    EXPECT_EQ(InvertColor(QColor(Qt::white)), QColor(Qt::black));
    // Each channel becomes 255 minus itself: 10, 200 and 255 give 245, 55 and 0.
    EXPECT_EQ(InvertColor(QColor(10, 200, 255)), QColor(245, 55, 0));
}

TEST(InvertColor, TwiceGivesTheResolvedPlainColour)
{
    // An HSV colour and a translucent colour both come back after two inversions as opaque Rgb
    // colours with the same RGB value.
    const QColor colours[] = { QColor(192, 220, 192), QColor::fromHsv(300, 128, 77), QColor(1, 2, 3, 40) };
    for (const QColor &colour : colours) {
        const QColor twice = InvertColor(InvertColor(colour));
        EXPECT_EQ(twice.spec(), QColor::Rgb);
        EXPECT_EQ(twice.rgb(), colour.rgb()) << colour.name().toStdString();
        EXPECT_EQ(twice.alpha(), 255);
    }
}

TEST(InvertColor, LooksSystemColoursUpInThePalette)
{
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    // The palette-role overload inverts the colour the application palette holds for that role.
    EXPECT_EQ(InvertColor(QPalette::Window), InvertColor(window));
}
