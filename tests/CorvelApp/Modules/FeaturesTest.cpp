#include "Modules/Features.h"
#include "Platform/DemoCaptureDevices.h"

#include "TempDir.h"

#include <QVariant>

#include <gtest/gtest.h>

TEST(Features, ADemonstrationRunWritesNothingAndStartsNoPersona)
{
    corvel::test::TempDir dir;
    DemoCaptureDevices devices;

    Features::Environment demoRun{devices, dir.path()};
    demoRun.keepsFiles = false;
    demoRun.startsAssistant = false;
    demoRun.accountMode = AccountState::Mode::demo(QStringLiteral("demo"));
    Features demo(demoRun);
    EXPECT_FALSE(demo.keepsFiles());
    EXPECT_FALSE(demo.plan().planFile());
    EXPECT_FALSE(demo.pemble().autoStart());
    EXPECT_EQ(&demo.plan().planner(), &demo.planner()) << "the plan reads the holder's own planner";

    Features normal(Features::Environment{devices, dir.path()});
    EXPECT_EQ(normal.plan().planFile(), dir.path() / "plans.json");
    EXPECT_TRUE(normal.pemble().autoStart());
    EXPECT_EQ(normal.pemble().directory(), dir.path() / "pemble");
    EXPECT_EQ(normal.property("media").value<MediaState*>(), &normal.media()) << "views reach the states";
}
