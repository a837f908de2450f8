/*
 * Checks the panel under the offscreen platform: it builds as an object, explains why it cannot
 * show, starts at 600 by 520 refusing focus, and setAllowsKey clears the no-focus flag.
 */
#include "Panel/CorvelPanel.h"

#include <gtest/gtest.h>

TEST(CorvelPanelOffscreen, WorksAsAnObjectAndSaysWhyItCannotShow)
{
    CorvelPanel panel;
    EXPECT_FALSE(CorvelPanel::canShowOnScreen());
    EXPECT_TRUE(CorvelPanel::unavailableReason().contains(QStringLiteral("offscreen")));
    EXPECT_EQ(panel.size(), QSize(600, 520));
    EXPECT_FALSE(panel.allowsKey());
    EXPECT_TRUE(panel.flags() & Qt::WindowDoesNotAcceptFocus);
    panel.setAllowsKey(true);
    EXPECT_FALSE(panel.flags() & Qt::WindowDoesNotAcceptFocus);
    panel.orderFrontRegardless();
    EXPECT_TRUE(panel.isVisible());
}
