#pragma once

class AppIndex;
class AppLauncher;
class Features;
class SoundKit;

namespace corvel {
struct DesktopEntry;
}

// Wires the palette to the app's feature states: what its built-in commands
// read and what its rows do. Rows whose feature is not there yet (or has no
// such switch) do nothing; the panel controller adds page changes and
// customization. `launcher` starts programs and opens addresses; none: those
// rows do nothing. `sounds` plays the rows' cues; none: they are silent.
void bindCommands(Features& features, AppLauncher* launcher, SoundKit* sounds);

// The desktop's screenshot tool among the installed applications; none when
// there is none.
const corvel::DesktopEntry* screenshotTool(const AppIndex& index);
