/*
 * Describes the program's command line: its name, version, help text and the options it accepts.
 * The two helpers build each entry as either a switch or an option that takes a value. `program`
 * gathers these into one `StartupGate::Program` value for its caller to use.
 */
#include "App/AppOptions.h"

namespace AppOptions {

namespace {

// A switch that takes no value. The name is read as Latin-1 and the help text as UTF-8, so help
// text may hold characters outside ASCII.
QCommandLineOption flag(const char* name, const char* text)
{
    return QCommandLineOption(QString::fromLatin1(name), QString::fromUtf8(text));
}

// An option that takes a value. `value` is the value's name as help shows it, for instance "N" in
// --day-offset=N. Giving a value name is what makes a QCommandLineOption expect a value.
QCommandLineOption valued(const char* name, const char* value, const char* text)
{
    return QCommandLineOption(QString::fromLatin1(name), QString::fromUtf8(text), QString::fromLatin1(value));
}

} // namespace

// Builds a new Program on each call. `version` is stored exactly as given.
StartupGate::Program program(const QString& version)
{
    StartupGate::Program p;
    p.name = QStringLiteral("quelby");
    p.version = version;
    p.description = QStringLiteral("A desktop panel at the top of the screen.\n"
                                   "A value follows its option after an equals sign: --day-offset=2.\n"
                                   "A copy installed under /usr/ or /opt/ ignores the development options\n"
                                   "(--render, --demo, ...); options it does not know are ignored.");
    // Names are written without leading dashes, since QCommandLineOption adds them. The list keeps
    // its written order, so switches and valued options stay mixed as they are here. A new option
    // needs only one entry in this list, using `flag` or `valued` depending on whether it takes a
    // value.
    p.options = {
        flag("allow-second", "Runs beside a copy that already runs."),
        flag("launch-trace", "Prints start-up timing marks on standard error."),
        valued("day-offset", "N", "Shifts the day by N days 3 s after launch."),
        flag("check-permissions", "Prints what the desktop allows, and exits."),
        valued("trigger", "commands", "Runs panel commands on a timer (hub:plan@2.5)."),
        flag("connect-claude", "Installs Claude Code's hooks, and exits."),
        flag("pin", "Holds the panel as set and keeps no files."),
        flag("demo", "Shows demonstration data and keeps no files."),
        valued("render", "file.png", "Draws the panel to a PNG and exits."),
        valued("state", "state", "Opens the panel compact, expanded or alert."),
        valued("page", "page", "The open panel's page (notes, agents, plan...)."),
        flag("peek", "Opens the panel peeking."),
        valued("compact", "activity", "The closed panel's activity (media, agent...)."),
        valued("activity", "activity", "Opens a live activity: media, meeting or focus."),
        valued("secondary", "activity", "The closed panel's second activity (timer...)."),
        valued("alert", "kind", "Shows a banner (input, done, mail, shield...)."),
        valued("notch", "WxH", "Acts as if the screen had a notch that size."),
        valued("customize-section", "part", "Which part of the layout editor shows first."),
        valued("customize-drag", "kind:key", "The editor holds that tab, slot or priority."),
        valued("customize-gap", "tabs,index", "The editor shows a gap among its page tiles."),
        valued("customize-hover", "target", "The editor shows that target under the pointer."),
        valued("app", "desktop id", "Opens that application's mini view at launch."),
        valued("browser-mode", "0..2", "The view the browser's mini view starts in."),
        flag("quiet", "The assistant shows replies without speaking."),
        valued("voice", "picture", "Shows a scripted assistant (listening...)."),
        valued("say", "request", "Takes a request as if spoken; prints answers."),
        valued("onboarding-step", "0-3", "Opens the onboarding window at that step."),
        valued("shield-demo", "step", "Runs the blocking demonstration (ready...)."),
    };
    return p;
}

} // namespace AppOptions
