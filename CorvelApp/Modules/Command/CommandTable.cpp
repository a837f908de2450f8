// The palette's built-in commands: their table and keywords.
#include "Base/KeyNames.h"
#include "Base/PanelColors.h"
#include "Modules/Command/CommandState.h"

#include <QPointer>

namespace {

// Turns UTF-8 literals into a QStringList in the given order; an empty list gives an empty result.
// The words are kept exactly as written, so the table must spell its keywords in lower case, as
// Command requires.
QStringList words(std::initializer_list<const char*> list)
{
    QStringList result;
    for (const char* word : list)
        result << QString::fromUtf8(word);
    return result;
}

// One entry of the page table below: the page to show, its title, glyph, tile colour and
// lower-case keywords. Each entry becomes a "page.<key>" command.
struct PageRow {
    CorvelPage page;
    const char* title;
    const char* symbol;
    QColor color;
    std::initializer_list<const char*> keywords;
};

} // namespace

// Builds the table anew from the snapshot, so each switch's title and glyph describe what running
// it will do. For example, with wifiOn true the row reads "Turn Wi-Fi Off". The cancel-timer,
// media, meeting, routine and connect rows appear only when their condition holds. The other rows
// always appear in this order, with the page rows last.
QList<CommandState::Command> CommandState::commands(const CommandSnapshot& s) const
{
    // Actions are looked up when a row runs.
    const QPointer<CommandState> self(const_cast<CommandState*>(this));
    // Wraps a CommandActions member pointer in a row action that reads the member from the live
    // object when it runs, so entries assigned after the table was built still take effect.
    const auto run = [self](std::function<void()> CommandActions::*member) {
        return [self, member] {
            // Both checks matter: the QPointer is null once this CommandState is destroyed, and
            // calling an empty std::function would throw std::bad_function_call.
            if (self && self->actions.*member)
                (self->actions.*member)();
        };
    };
    QList<Command> table;
    // Appends one command. By default the subtitle is empty, so Command::item falls back to its
    // rule, and keepOpen is false. The C strings are read as UTF-8 and copied at once, so a
    // temporary such as focusLength.constData() only needs to outlive this call.
    const auto add = [&](const char* id, QString title, std::initializer_list<const char*> keywords,
                         const char* symbol, const QColor& color, const char* hint,
                         std::function<void()> action, const char* subtitle = "", bool keepOpen = false) {
        table.push_back({QString::fromUtf8(id), std::move(title), words(keywords), QString::fromUtf8(symbol),
                         color, QString::fromUtf8(hint), QString::fromUtf8(subtitle), keepOpen,
                         std::move(action)});
    };

    add("wifi", s.wifiOn ? QStringLiteral("Turn Wi-Fi Off") : QStringLiteral("Turn Wi-Fi On"),
        {"wifi", "wi-fi", "wireless", "internet", "network"}, "wifi", PanelColors::accent(), "Toggle",
        run(&CommandActions::toggleWifi));
    add("bluetooth",
        s.bluetoothOn ? QStringLiteral("Turn Bluetooth Off") : QStringLiteral("Turn Bluetooth On"),
        {"bluetooth", "airpods"}, "bluetooth", PanelColors::accent(), "Toggle",
        run(&CommandActions::toggleBluetooth));
    add("darkmode",
        s.darkMode ? QStringLiteral("Switch to Light Mode") : QStringLiteral("Switch to Dark Mode"),
        {"dark mode", "light mode", "appearance", "theme"}, "circle.lefthalf.filled", PanelColors::plum(),
        "Toggle", run(&CommandActions::toggleDarkMode));
    add("keepawake",
        s.keepAwake ? QStringLiteral("Stop Keeping Awake") : QStringLiteral("Keep Computer Awake"),
        {"keep awake", "caffeinate", "no sleep", "awake"}, "cup.and.saucer.fill", PanelColors::orange(),
        "Toggle", run(&CommandActions::toggleKeepAwake));
    // The glyph shows the state that running the row leads to: the speaker with waves while muted,
    // the slashed speaker while not.
    add("mute", s.isMuted ? QStringLiteral("Unmute") : QStringLiteral("Mute"),
        {"mute", "unmute", "sound", "silence", "volume"},
        s.isMuted ? "speaker.wave.2.fill" : "speaker.slash.fill", PanelColors::accent(), "Toggle",
        run(&CommandActions::toggleMute));
    add("lock", QStringLiteral("Lock Screen"), {"lock", "lock screen"}, "lock.fill", PanelColors::gray(),
        "Run", run(&CommandActions::lockScreen));
    add("displaysleep", QStringLiteral("Turn Display Off"), {"sleep display", "screen off", "display off"},
        "display", PanelColors::gray(), "Run", run(&CommandActions::sleepDisplay));
    add("screenshot", QStringLiteral("Take a Screenshot"),
        {"screenshot", "screen shot", "capture", "record screen"}, "camera.viewfinder", PanelColors::gray(),
        "Open", run(&CommandActions::takeScreenshot));
    add("settings", QStringLiteral("Settings"), {"settings", "preferences", "system"}, "gearshape.fill",
        PanelColors::gray(), "Open", run(&CommandActions::openSettings));
    // Always asks startTimer, which takes seconds, for 300 seconds (5 × 60).
    add("timer5", QStringLiteral("Start a 5 minute timer"), {"timer", "countdown"}, "timer",
        PanelColors::orange(), "Start", [self] {
            if (self && self->actions.startTimer)
                self->actions.startTimer(300);
        });
    // Listed only while a timer runs; it shares the "timer" keyword with the start row, so that
    // query shows both.
    if (s.timerActive)
        add("timercancel", QStringLiteral("Cancel Timer"), {"cancel timer", "stop timer", "timer"}, "xmark",
            PanelColors::gray(), "Run", run(&CommandActions::cancelTimer));
    // Both media rows need a title from the snapshot; without one, neither play/pause nor next
    // appears.
    if (!s.mediaTitle.isEmpty()) {
        add("playpause", s.isPlaying ? QStringLiteral("Pause Music") : QStringLiteral("Play Music"),
            {"play", "pause", "music", "song"}, s.isPlaying ? "pause.fill" : "play.fill", PanelColors::pink(),
            "Run", run(&CommandActions::playPause));
        add("next", QStringLiteral("Next Track"), {"next", "skip", "song"}, "forward.fill",
            PanelColors::pink(), "Run", run(&CommandActions::nextTrack));
    }
    // The subtitle states the focus length: focusMinutes 25 gives "25 minutes, then a break". The
    // byte array lives to the end of the function, past the add call that copies it.
    const QByteArray focusLength = QByteArray::number(s.focusMinutes) + " minutes, then a break";
    add("focus",
        s.focusRunning ? QStringLiteral("End Focus Session") : QStringLiteral("Start a Focus Session"),
        {"focus", "pomodoro", "deep work", "concentrate"}, "scope", PanelColors::plum(),
        s.focusRunning ? "End" : "Start", run(&CommandActions::toggleFocus), focusLength.constData());
    // Listed only for a meeting that has a link. The link is copied into the action, so the row
    // opens the address it was built with.
    if (s.meeting && s.meeting->link) {
        const QUrl link = *s.meeting->link;
        add("joinmeeting", QStringLiteral("Join ") + s.meeting->title,
            {"join", "meeting", "call", "zoom", "meet"}, "video.fill", PanelColors::green(), "Join",
            [self, link] {
                if (self && self->actions.openUrl)
                    self->actions.openUrl(link);
            });
    }
    // The talk key's display name becomes the voice row's subtitle. It is encoded to UTF-8 because
    // add reads its subtitle as UTF-8.
    const QByteArray talkKey = KeyNames::text(KeyNames::talkKey).toUtf8();
    add("voice", QStringLiteral("Talk to ") + s.assistantName,
        {"voice", "talk", "siri", "assistant", "mascot", "pemble", "speak"}, "waveform",
        PanelColors::purple(), "Talk", run(&CommandActions::talk), talkKey.constData());
    // With the default assistant name the title reads "Listen for “Hey Pemble”", or "Stop
    // Listening for “Hey Pemble”" while the wake word is on.
    add("voicewake",
        (s.wakeEnabled ? QStringLiteral("Stop Listening for “") : QStringLiteral("Listen for “")) +
            QStringLiteral("Hey ") + s.assistantName + QStringLiteral("”"),
        {"hey pemble", "wake word", "voice", "listen", "siri"}, "ear.fill", PanelColors::purple(), "Toggle",
        run(&CommandActions::toggleWake));
    // Routines bypass add because their id and keywords are built at run time. A routine whose
    // name or goal is blank, or only whitespace, is skipped.
    for (const CommandSnapshot::Routine& routine : s.routines) {
        if (routine.name.trimmed().isEmpty() || routine.goal.trimmed().isEmpty())
            continue;
        const QUuid id = routine.id;
        // The id is "routine-" plus the upper-case uuid without braces, so it stays the same
        // across refreshes for the same routine. The keywords include the lower-cased name and
        // trigger. Only the uuid is captured, and runRoutine receives it.
        table.push_back({QStringLiteral("routine-") + routine.id.toString(QUuid::WithoutBraces).toUpper(),
                         QStringLiteral("Run ") + routine.name,
                         {QStringLiteral("routine"), QStringLiteral("run"), routine.name.toLower(),
                          routine.trigger.toLower()},
                         QStringLiteral("play.circle.fill"),
                         PanelColors::accent(),
                         QStringLiteral("Run"),
                         QStringLiteral("Routine"),
                         false,
                         [self, id] {
                             if (self && self->actions.runRoutine)
                                 self->actions.runRoutine(id);
                         }});
    }
    // Shown only while Claude Code is not connected.
    if (!s.claudeConnected)
        add("connect", QStringLiteral("Connect Claude Code"), {"claude", "connect", "agents", "hooks"},
            "link", PanelColors::accent(), "Connect", run(&CommandActions::connectClaude));
    // Shares the "settings" keyword with the Settings row, so that query can match both.
    add("customize", QStringLiteral("Customize Corvel"),
        {"customize", "customise", "layout", "edit", "rearrange", "widgets", "tabs", "tab bar", "reorder",
         "personalize", "settings"},
        "slider.horizontal.3", PanelColors::lime(), "Edit", run(&CommandActions::customize),
        "Pages, closed corvel, behavior");

    // Page rows follow the built-in commands, in this order. Each passes keepOpen true, so close
    // receives true after a page row runs.
    const PageRow pages[] = {
        {CorvelPage::dashboard,
         "Today",
         "calendar.day.timeline.left",
         PanelColors::accent(),
         {"today", "dashboard", "home", "agenda", "meetings", "overview"}},
        {CorvelPage::plan,
         "Tasks",
         "checklist",
         PanelColors::lime(),
         {"tasks", "task", "plan", "plan my day", "to do", "todo", "planner", "inbox", "upcoming"}},
        {CorvelPage::timer,
         "Focus",
         "scope",
         PanelColors::plum(),
         {"focus", "pomodoro", "timer", "countdown"}},
        {CorvelPage::notes,
         "Notes",
         "note.text",
         PanelColors::yellow(),
         {"notes", "note", "capture", "ideas"}},
        {CorvelPage::agents,
         "Claude",
         "sparkle",
         PanelColors::orange(),
         {"agents", "claude", "codex", "progress"}},
        {CorvelPage::shelf,
         "Tray",
         "tray.full.fill",
         PanelColors::accent(),
         {"tray", "shelf", "files", "drop", "airdrop", "clipboard", "copy", "paste", "clips"}},
        {CorvelPage::media,
         "Now Playing",
         "music.note",
         PanelColors::pink(),
         {"music", "now playing", "song"}},
        {CorvelPage::apps,
         "Apps",
         "square.grid.2x2.fill",
         PanelColors::plum(),
         {"apps", "running", "switch app"}},
        {CorvelPage::system,
         "Controls and System",
         "switch.2",
         PanelColors::teal(),
         {"controls", "control center", "wifi", "bluetooth", "system", "cpu", "memory", "ram", "disk",
          "speed", "network", "internet speed"}},
    };
    for (const PageRow& row : pages) {
        const CorvelPage page = row.page;
        // The id is "page." followed by the page's key. The std::string outlives the add call,
        // which copies c_str() into a QString.
        const std::string id = "page." + std::string(corvelPageKey(page));
        add(
            id.c_str(), QString::fromUtf8(row.title), row.keywords, row.symbol, row.color, "Show",
            [self, page] {
                if (self && self->actions.showPage)
                    self->actions.showPage(page);
            },
            "", true);
    }
    // Returned by value and not cached here; every call rebuilds the table from the snapshot it is
    // given.
    return table;
}
