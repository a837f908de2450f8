// The launcher starts programs from argument lists, detached in a session of
// their own, so they outlive the app and read no text as shell syntax.
#include "Platform/AppLauncher.h"

#include "TempDir.h"

#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <unistd.h>

TEST(LinuxAppLauncher, StartsDetachedInItsOwnSessionWithArgumentsAsGiven)
{
    corvel::test::TempDir dir;
    // A file name a shell would take apart: spaces, a separator, a substitution.
    const QString target = QString::fromStdString((dir / "a b; $(touch pwned) `x`").string());
    LinuxAppLauncher launcher;
    // The helper program is the shell only to report what it was given.
    ASSERT_TRUE(launcher.start({QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                                QStringLiteral("cut -d' ' -f6 /proc/$$/stat > \"$1\"; pwd >> \"$1\""),
                                QStringLiteral("sh"), target},
                               QString::fromStdString(dir.path().string())));
    const auto text = [&] {
        std::ifstream in(target.toStdString());
        std::stringstream all;
        all << in.rdbuf();
        return QByteArray::fromStdString(all.str());
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return text().count('\n') == 2; }, 10000));
    const QList<QByteArray> lines = text().split('\n');
    EXPECT_NE(lines[0].toLong(), long(::getsid(0))) << "a session of its own";
    EXPECT_EQ(lines[1].toStdString(), dir.path().string()) << "in the working directory asked for";
    EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));

    EXPECT_FALSE(launcher.start({}));
    EXPECT_FALSE(launcher.start({QStringLiteral("/nonexistent/program")}));
}
