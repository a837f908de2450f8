// Display sleep read through DPMS, and LinuxDisplayPower's choice between the
// compositor's power-save mode and DPMS.
#include "Platform/DisplayPower.h"
#include "X11TestServer.h"

#include <QTest>

#include <gtest/gtest.h>

TEST(DpmsDisplayPower, SaysWhyItCannotRead)
{
    struct Case {
        const char* name;
        QByteArray display;
        const char* reason;
    } const cases[] = {
        {"no display", QByteArray(), "DISPLAY is not set"},
        {"no server there", QByteArrayLiteral(":4093"), "cannot be reached"},
        // Debian's Xvfb has no DPMS (no screen of it can sleep).
        {"a server without DPMS", X11TestServer::display(), "no DPMS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.display.isEmpty() && c.reason[0] == 'n')
            continue;
        DpmsDisplayPower power(c.display);
        EXPECT_FALSE(power.available());
        EXPECT_EQ(power.state(), DisplayPower::State::unknown);
        EXPECT_TRUE(power.unavailableReason().contains(QLatin1String(c.reason)))
            << power.unavailableReason().toStdString();
    }
}
