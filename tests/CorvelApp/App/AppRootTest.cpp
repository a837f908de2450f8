#include "App/AppRoot.h"
#include "Panel/CorvelPanel.h"

#include <QRegion>

#include <gtest/gtest.h>

namespace {

std::unique_ptr<AppRoot> host(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), "quelby");
    return std::make_unique<AppRoot>(LaunchOptions::parse(arguments));
}

} // namespace

TEST(PanelHost, WindowShapeFollowsTheDrawnPanel)
{
    // Off screen there is no compositor, so the settled shape is the outline itself.
    ASSERT_FALSE(CorvelPanel::compositing());

    const auto compact = host({"--pin", "--demo", "--state=compact"});
    ASSERT_NE(compact->panel(), nullptr);
    const QRegion closed = compact->panel()->mask();
    ASSERT_FALSE(closed.isEmpty());
    EXPECT_TRUE(closed.contains(QPoint(300, 10))) << "the body is part of the window";
    EXPECT_FALSE(closed.contains(QPoint(300, 200))) << "below the closed body clicks fall through";
    EXPECT_FALSE(closed.contains(QPoint(5, 5)));
    const QRect box = closed.boundingRect();
    EXPECT_FALSE(closed.contains(QPoint(box.left() + 8, box.bottom())))
        << "the rounded lower corner is cut from the shape, not left as a black square";

    const auto expanded = host({"--pin", "--demo", "--state=expanded", "--page=agents"});
    EXPECT_TRUE(expanded->panel()->mask().contains(QPoint(300, 200))) << "the open panel takes its whole body";
}
