/*
 * Screens the command line before anything else runs. answer picks out only -h/--help and
 * -v/--version and builds their text. displayMissing reads Qt's -platform and -display arguments
 * and the environment, and uses needsDisplay to judge whether the chosen platform lacks a display.
 * check runs answer and then displayMissing on argv, and returns an exit status as soon as one of
 * them settles the run.
 */
#include "Base/StartupGate.h"

#include <QCommandLineParser>

#include <cstdio>
#include <cstdlib>

namespace StartupGate {

std::optional<QString> answer(const QStringList& arguments, const Program& program)
{
    // Only the two questions are parsed: no other option can take "--help" as
    // its value, and the app's own "--name=value" options, Qt's "-platform
    // xcb" and what an autostart entry carries stay unknown without harm.
    QCommandLineParser parser;
    // Makes "-help" and "-version" count as the long options, just as "--help" and "--version" do.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Prints these lines and exits."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Prints the version and exits."));
    parser.addOption(help);
    parser.addOption(version);
    // The false result that unknown options bring is ignored: only isSet is consulted afterwards.
    parser.parse(arguments);
    if (parser.isSet(help)) {
        // The program's own options are added only after parsing, so they show in the help text
        // without changing what was parsed.
        parser.setApplicationDescription(program.description);
        parser.addOptions(program.options);
        // Without an application object Qt has no program name for the usage line.
        return parser.helpText().replace(QStringLiteral("<executable_name>"), program.name);
    }
    // When both are given, help wins.
    if (parser.isSet(version))
        return program.name + QLatin1Char(' ') + program.version + QLatin1Char('\n');
    return std::nullopt;
}

bool needsDisplay(std::string_view platforms)
{
    while (!platforms.empty()) {
        const std::size_t end = platforms.find(';');
        const std::string_view entry = platforms.substr(0, end);
        // For "wayland;xcb" the entry is "wayland" and "xcb" is what remains. A trailing ';'
        // leaves nothing, which ends the loop.
        platforms = end == std::string_view::npos ? std::string_view() : platforms.substr(end + 1);
        // "xcb:some=option": the platform's name comes before its options.
        const std::string_view name = entry.substr(0, entry.find(':'));
        // Empty names, as in ";;" or ":opt", are skipped rather than judged.
        if (!name.empty() && name != "xcb" && !name.starts_with("wayland"))
            return false;
    }
    return true;
}

bool displayMissing(const std::vector<std::string>& arguments, const Environment& environment)
{
    std::optional<std::string> platform;
    bool displayArgument = false;
    // Starts after the program name, and needs a following value, so the ++i below stays in range.
    // A later "-platform" overrides an earlier one.
    for (std::size_t i = 1; i + 1 < arguments.size(); ++i) {
        std::string_view argument = arguments[i];
        // Qt takes its own options with one dash or two.
        if (argument.starts_with("--"))
            argument.remove_prefix(1);
        if (argument == "-platform")
            platform = arguments[++i];
        else if (argument == "-display")
            displayArgument = !arguments[++i].empty();
    }
    if (!platform)
        platform = environment("QT_QPA_PLATFORM");
    if (!needsDisplay(platform.value_or("")))
        return false;
    const auto set = [&](const char* variable) {
        const std::optional<std::string> value = environment(variable);
        return value && !value->empty();
    };
    // An empty DISPLAY or WAYLAND_DISPLAY counts as unset.
    return !displayArgument && !set("DISPLAY") && !set("WAYLAND_DISPLAY");
}

std::optional<int> check(int argc, char** argv, const Program& program)
{
    QStringList arguments;
    std::vector<std::string> raw;
    for (int i = 0; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
        raw.emplace_back(argv[i]);
    }
    // Runs before the display check, so --help and --version answer even without a display.
    if (const std::optional<QString> text = answer(arguments, program)) {
        std::fputs(text->toLocal8Bit().constData(), stdout);
        return 0;
    }
    const Environment environment = [](const char* variable) -> std::optional<std::string> {
        const char* value = std::getenv(variable);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    if (displayMissing(raw, environment)) {
        // The precision bounds the print, since a string_view's data need not end in a null.
        std::fprintf(stderr, "%.*s\n", int(noDisplayLine.size()), noDisplayLine.data());
        return 1;
    }
    return std::nullopt;
}

} // namespace StartupGate
