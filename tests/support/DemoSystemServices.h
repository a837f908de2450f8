#pragma once

#include "Modules/System/SystemState.h"
#include "Platform/Backlight.h"
#include "Platform/BluetoothRadio.h"
#include "Platform/ColorScheme.h"
#include "Platform/DesktopActions.h"
#include "Platform/PowerSource.h"
#include "Platform/SessionControl.h"
#include "Platform/SoundOutput.h"
#include "Platform/WifiRadio.h"

namespace corvel::test {

// Every service of the system state as its demonstration layer, driven by the
// test's hand, and the set a SystemState takes.
struct DemoSystemServices {
    DemoSoundOutput audio;
    DemoPowerSource power;
    DemoWifiRadio wifi;
    DemoBluetoothRadio bluetooth;
    DemoColorScheme scheme;
    DemoSessionControl session;
    DemoBacklight backlight;
    DemoDesktopActions desktop;
    SystemState::Services services{&audio,  &power,   &wifi,      &bluetooth,
                                   &scheme, &session, &backlight, &desktop};
};

} // namespace corvel::test
