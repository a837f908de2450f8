/*
 * Tests how launch arguments become options. LaunchOptions::parse turns an argument list, plus an
 * optional slow-motion environment value, into one record, and its controller part is compared
 * whole against defaults edited for each case. DevArgs decides whether the program is an installed
 * copy, whose arguments are dropped, by finding the executable from argv[0], PATH and the current
 * folder. Further tests cover the separate readers for file keeping, the simulated notch, the
 * slow-motion factor and integers.
 */
#include "Base/LaunchOptions.h"
#include "Base/MotionFactor.h"
#include "Base/DevArgs.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Prepends an argv[0] under a home build folder, like the path for which DevArgs::filter keeps
// arguments, so each case's list is read as options.
CorvelControllerOptions parse(std::vector<std::string> args)
{
    args.insert(args.begin(), "/home/me/build/bin/quelby");
    return LaunchOptions::parse(args).controller;
}

} // namespace

TEST(LaunchOptions, DefaultsWithoutArguments)
{
    EXPECT_EQ(parse({}), CorvelControllerOptions{});
    // These are the defaults that later cases switch off: hover and demo media start on, and demo
    // agents start as all.
    const CorvelControllerOptions o;
    EXPECT_TRUE(o.hover);
    EXPECT_TRUE(o.demoMedia);
    EXPECT_EQ(o.demoAgents, "all");
}

TEST(LaunchOptions, TableOfArgumentLists)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::function<void(CorvelControllerOptions&)> expect; // edits the defaults into the expected record
    };
    // Each case lists only the arguments after the program name. A case whose edit does nothing
    // expects those arguments to be ignored, leaving every field at its default.
    const std::vector<Case> cases = {
        {"flags", {"--pin", "--nohover", "--demo", "--peek", "--command", "--timer-done"},
         [](auto& o) {
             // Every listed flag is set, and --nohover clears hover, which is on by default.
             o.pinned = o.demo = o.peek = o.openCommand = o.timerDone = true;
             o.hover = false;
         }},
        {"flags match exactly", {"--PIN", "--pin=1", "--demo "}, [](auto&) {}},
        {"state alert gives a finished agent alert", {"--state=alert"},
         [](auto& o) {
             o.initial = CorvelMode::expanded;
             o.alert = AgentAlertKind::finished;
         }},
        {"alert input overrides the state's kind", {"--state=alert", "--alert=input"},
         [](auto& o) {
             o.initial = CorvelMode::expanded;
             o.alert = AgentAlertKind::needsInput;
         }},
        {"other alert words are demo alerts", {"--state=alert", "--alert=mail"},
         [](auto& o) {
             o.initial = CorvelMode::expanded;
             // An --alert word other than input keeps the finished kind and is kept verbatim as
             // demoAlert.
             o.alert = AgentAlertKind::finished;
             o.demoAlert = "mail";
         }},
        {"expanded by the user", {"--state=expanded"},
         [](auto& o) {
             o.initial = CorvelMode::expanded;
             // Only the expanded state marks the expansion as the user's; the alert states expand
             // without setting userExpanded.
             o.userExpanded = true;
         }},
        {"unknown state", {"--state=open"}, [](auto&) {}},
        {"first value wins", {"--state=compact", "--state=expanded"}, [](auto& o) { o.initial = CorvelMode::compact; }},
        {"page aliases", {"--page=tray"}, [](auto& o) { o.page = CorvelPage::shelf; }},
        {"page names are case-sensitive", {"--page=Timer"}, [](auto&) {}},
        {"compact app", {"--compact=app"}, [](auto& o) { o.compactApp = true; }},
        {"compact timer is not accepted", {"--compact=timer"}, [](auto&) {}},
        {"compact meeting", {"--compact=meeting"}, [](auto& o) { o.compact = CompactActivityKind::meeting; }},
        {"secondary charging is not accepted", {"--secondary=charging"}, [](auto&) {}},
        {"secondary timer", {"--secondary=timer"}, [](auto& o) { o.secondary = CompactActivityKind::timer; }},
        {"empty media value still shows media", {"--media="}, [](auto&) {}},
        {"media none", {"--media=none"}, [](auto& o) { o.demoMedia = false; }},
        {"value keeps later equals signs", {"--query=a=b"}, [](auto& o) { o.query = "a=b"; }},
        {"triggers drop empty pieces only", {"--trigger=a,, b,"},
         [](auto& o) { o.triggers = {"a", " b"}; }},
        {"timer seconds", {"--timer=90.5"}, [](auto& o) { o.timerSeconds = 90.5; }},
        {"timer not a number", {"--timer=soon"}, [](auto&) {}},
        {"timer partial number", {"--timer=5m"}, [](auto&) {}},
        {"timer infinite", {"--timer=inf"}, [](auto&) {}},
        {"timer nan", {"--timer=nan"}, [](auto&) {}},
        {"timer negative", {"--timer=-5"}, [](auto&) {}},
        {"timer beyond a week", {"--timer=1e9"}, [](auto&) {}},
        {"alert-after", {"--alert-after=2"}, [](auto& o) { o.alertAfter = 2.0; }},
        {"browser mode", {"--browser-mode=3"}, [](auto& o) { o.browserMode = 3; }},
        {"browser mode not an integer", {"--browser-mode=3.5"}, [](auto&) {}},
        {"browser mode negative", {"--browser-mode=-2"}, [](auto&) {}},
        {"weather at", {"--weather-at=52.5,13.4"}, [](auto& o) { o.weatherAt = "52.5,13.4"; }},
        {"weather at other text", {"--weather-at=Berlin"}, [](auto&) {}},
        {"agents verbatim", {"--agents=single:codex"}, [](auto& o) { o.demoAgents = "single:codex"; }},
        {"strings", {"--voice=listening", "--say=hello", "--account=demo", "--plan-mode=review"},
         [](auto& o) {
             o.voiceDemo = "listening";
             o.say = "hello";
             o.account = "demo";
             o.planMode = "review";
         }},
    };
    // Applying the case's edit to a fresh default record gives the whole expected record, so a
    // field that parse changes unexpectedly fails the comparison. Rejected values are ignored
    // rather than clamped: timers that are partly numeric, infinite, NaN, negative or beyond a
    // week leave timerSeconds at its default.
    for (const Case& c : cases) {
        CorvelControllerOptions expected;
        c.expect(expected);
        EXPECT_EQ(parse(c.args), expected) << c.name;
    }
}

// Under /usr/bin or /opt every argument is dropped, argv[0] included, so the result is empty. The
// /usrlocal row shows that a bare text prefix does not count as /usr.
TEST(DevArgs, InstalledCopyIgnoresDevelopmentOptions)
{
    const std::vector<std::string> args{"quelby", "--pin"};
    EXPECT_TRUE(DevArgs::filter(args, "/usr/bin/quelby").empty());
    EXPECT_TRUE(DevArgs::filter(args, "/opt/quelby/bin/quelby").empty());
    EXPECT_EQ(DevArgs::filter(args, "/home/me/build/bin/quelby"), args);
    EXPECT_EQ(DevArgs::filter(args, "/usrlocal/quelby"), args);
}

// Where /proc/self/exe cannot be read, the installed-copy rule goes by the
// file argv[0] names, found as exec found it.
TEST(DevArgs, TheProgramIsFoundAsExecFoundIt)
{
    namespace fs = std::filesystem;
    // The root is made canonical because the path found through links/quelby is compared with the
    // real path of bin/quelby.
    const corvel::test::TempDir dir;
    const fs::path root = fs::canonical(dir.path());
    for (const char* folder : {"bin", "data", "dir/quelby", "links"})
        fs::create_directories(root / folder);
    for (const auto& [file, perms] : {std::pair{"bin/quelby", fs::perms::owner_all},
                                      std::pair{"data/quelby", fs::perms::owner_read | fs::perms::owner_write}}) {
        std::ofstream(root / file) << "#!/bin/sh\n";
        // owner_all gives bin/quelby execute permission, and data/quelby gets only read and write,
        // so the search must pass over it.
        fs::permissions(root / file, perms);
    }
    // The link target is relative, resolved from the links folder back to bin/quelby.
    fs::create_symlink("../bin/quelby", root / "links/quelby");
    const std::string program = (root / "bin/quelby").string();
    const std::string bin = (root / "bin").string();

    struct Row {
        const char* name;
        std::string argv0;
        std::string searchPath;
        fs::path folder;
        std::string found;
    };
    // Each row gives argv[0], the PATH text and the current folder that relative names are
    // resolved against. An empty found means no runnable file was located.
    const Row rows[] = {
        {"an absolute name", program, "", "/", program},
        {"a name with a slash, from the current folder", "./bin/quelby", "/nowhere", root, program},
        {"a bare name, in the folders of PATH in turn", "quelby", "/nowhere:" + bin, "/", program},
        {"past a file of the name that cannot run", "quelby", (root / "data").string() + ":" + bin, "/", program},
        {"past a folder of the name", "quelby", (root / "dir").string() + ":" + bin, "/", program},
        {"an empty entry of PATH is the current folder", "quelby", "/nowhere::", root / "bin", program},
        {"a relative entry of PATH is from the current folder", "quelby", "bin", root, program},
        // An installed copy started through a link elsewhere is still the installed file.
        {"a link, followed to the file", "quelby", (root / "links").string(), "/", program},
        {"a bare name found nowhere", "quelby", (root / "data").string(), "/", ""},
        {"a name with a slash is never searched for", "bin/quelby", bin, "/nowhere", ""},
        {"no name", "", bin, "/", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DevArgs::executableOf(row.argv0, row.searchPath, row.folder), row.found);
    }
}

// main() hands its arguments over, so the options are seen where /proc is
// hidden; /proc/self/cmdline holds this test program's own.
TEST(DevArgs, ArgumentsHandedOverAreTheOnesSeen)
{
    // This is captured before init so the test can show that init replaced what raw() reports.
    const std::vector<std::string> before = DevArgs::raw();
    const char* argv[] = {"quelby", "--say=note buy milk", "--allow-second"};
    DevArgs::init(3, argv);
    const std::vector<std::string> given(std::begin(argv), std::end(argv));
    EXPECT_NE(before, given);
    EXPECT_EQ(DevArgs::raw(), given);
    EXPECT_EQ(DevArgs::list(), given) << "this test program is no installed copy";
}

TEST(LaunchOptions, KeepsFilesUnlessADemonstrationRun)
{
    struct Row {
        std::vector<std::string> args;
        bool keeps;
    };
    // Only a demonstration run keeps no files: --pin, --demo, --account=demo and any --focus-demo
    // value count. Names that merely start like these, such as --demo-media or --accounts, keep
    // files.
    const Row rows[] = {
        {{"quelby"}, true},
        {{"quelby", "--pin"}, false},
        {{"quelby", "--demo"}, false},
        {{"quelby", "--account=demo"}, false},
        {{"quelby", "--focus-demo=break"}, false},
        {{"quelby", "--demo-media"}, true},
        {{"quelby", "--accounts"}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args.back());
        EXPECT_EQ(LaunchOptions::keepsFilesFor(row.args), row.keeps);
    }
}

TEST(LaunchOptions, SimulatedNotch)
{
    struct Row {
        std::vector<std::string> args;
        std::optional<QSizeF> expected;
    };
    // A notch is written as widthxheight, with two positive parts. A zero or negative part, a
    // missing or third part, or a word gives nullopt, and the first --notch wins even when a later
    // one is valid.
    const Row rows[] = {
        {{"quelby", "--notch=200x32"}, QSizeF(200, 32)},
        {{"quelby", "--notch=200x32", "--notch=10x10"}, QSizeF(200, 32)},
        {{"quelby"}, std::nullopt},
        {{"quelby", "--notch=0x32"}, std::nullopt},
        {{"quelby", "--notch=200x"}, std::nullopt},
        {{"quelby", "--notch=200x32x4"}, std::nullopt},
        {{"quelby", "--notch=-200x32"}, std::nullopt},
        {{"quelby", "--notch=big"}, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args.back());
        EXPECT_EQ(LaunchOptions::simulatedNotch(row.args), row.expected);
    }
}

TEST(MotionFactor, SlowMotionFromArgumentThenEnvironment)
{
    struct Row {
        const char* name;
        std::vector<std::string> args;
        std::optional<std::string> env;
        double factor;
    };
    // A positive finite argument wins over the environment, and a zero or negative argument falls
    // back to the environment. The environment must be wholly a positive finite number, or the
    // factor is 1. Only the first --slowmo counts, so an invalid first one followed by a valid one
    // still gives 1.
    const Row rows[] = {
        {"none", {"quelby"}, std::nullopt, 1},
        {"argument", {"quelby", "--slowmo=3"}, std::nullopt, 3},
        {"argument wins over environment", {"quelby", "--slowmo=2.5"}, "4", 2.5},
        {"zero falls to environment", {"quelby", "--slowmo=0"}, "4", 4},
        {"negative falls to environment", {"quelby", "--slowmo=-1"}, "4", 4},
        {"word falls to one", {"quelby", "--slowmo=fast"}, std::nullopt, 1},
        {"second valid argument is ignored", {"quelby", "--slowmo=x", "--slowmo=5"}, std::nullopt, 1},
        {"environment alone", {"quelby"}, "0.5", 0.5},
        {"environment with trailing text", {"quelby"}, "2x", 1},
        {"environment zero", {"quelby"}, "0", 1},
        {"environment infinite", {"quelby"}, "inf", 1},
        {"argument not finite", {"quelby", "--slowmo=nan"}, std::nullopt, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_DOUBLE_EQ(MotionFactor::slowMotion(row.args, row.env), row.factor);
    }
}

TEST(LaunchOptions, OneRecordOfTheDevelopmentOptions)
{
    // The trailing "5" is the environment's slow-motion value, and the --slowmo=2 argument
    // overrides it.
    const LaunchOptions o = LaunchOptions::parse(
        {"/home/me/build/bin/quelby", "--launch-trace", "--reduce-motion", "--slowmo=2", "--notch=200x32",
         "--render=/tmp/p.png", "--pin", "--page=agents"},
        "5");
    EXPECT_TRUE(o.launchTrace);
    EXPECT_TRUE(o.reduceMotion);
    EXPECT_DOUBLE_EQ(o.slowMotion, 2);
    EXPECT_EQ(o.notch, QSizeF(200, 32));
    EXPECT_EQ(o.render, QStringLiteral("/tmp/p.png"));
    // --pin makes this a run that keeps no files, even though it also renders to a file.
    EXPECT_FALSE(o.keepsFiles);
    EXPECT_TRUE(o.controller.pinned);
    EXPECT_EQ(o.controller.page, CorvelPage::agents);

    // With no --slowmo argument, the environment value 0.5 becomes the factor.
    const LaunchOptions plain = LaunchOptions::parse({"quelby", "--reduce-motion=1"}, "0.5");
    EXPECT_FALSE(plain.reduceMotion) << "flags match exactly";
    EXPECT_DOUBLE_EQ(plain.slowMotion, 0.5) << "the environment when no argument";
    EXPECT_TRUE(plain.keepsFiles);
    EXPECT_EQ(plain.render, std::nullopt);
    EXPECT_EQ(LaunchOptions::parse({}), LaunchOptions{}) << "an installed copy has no options";
}

TEST(LaunchOptions, AppAndControllerSwitches)
{
    // App switches are mixed with layout strings. Layout values such as the unknown bogus tab or
    // huge widget are kept verbatim and are not checked here.
    const LaunchOptions o = LaunchOptions::parse(
        {"quelby", "--connect-claude", "--check-permissions", "--repair-permissions", "--open-main=Settings",
         "--onboarding-step=2", "--account-window", "--login-launch", "--garden-demo", "--day-offset=-1",
         "--day-offset=5", "--quiet", "--focus-history", "--drop-demo=now", "--tabs=plan,bogus,timer",
         "--widgets=music:huge", "--cl=nothing", "--cr=music", "--priority=agents,focus", "--click-open"});
    EXPECT_TRUE(o.connectClaude && o.checkPermissions && o.repairPermissions);
    EXPECT_EQ(o.openMain, "Settings");
    EXPECT_EQ(o.onboardingStep, 2);
    EXPECT_TRUE(o.accountWindow && o.loginLaunch && o.gardenDemo && o.quiet && o.focusHistory && o.dropDemoNow);
    EXPECT_EQ(o.dayOffset, -1) << "the first --day-offset= decides";
    EXPECT_EQ(o.layout.tabs, "plan,bogus,timer");
    EXPECT_EQ(o.layout.widgets, "music:huge");
    EXPECT_EQ(o.layout.left, "nothing");
    EXPECT_EQ(o.layout.right, "music");
    EXPECT_EQ(o.layout.priority, "agents,focus");
    EXPECT_TRUE(o.layout.clickOpen);

    // A non-numeric first --day-offset blocks a later valid one, and --drop-demo sets dropDemoNow
    // only when written as --drop-demo=now.
    const LaunchOptions none = LaunchOptions::parse({"quelby", "--day-offset=x", "--day-offset=2", "--onboarding-step=two",
                                                     "--drop-demo"});
    EXPECT_EQ(none.dayOffset, std::nullopt) << "a first offset that is no number does nothing";
    EXPECT_EQ(none.onboardingStep, std::nullopt);
    EXPECT_FALSE(none.dropDemoNow);

    struct Row {
        const char* text;
        std::optional<int> value;
    };
    // integer accepts at most one leading sign followed by digits only. Empty text, a lone or
    // doubled sign, a fraction, a leading space, or a value beyond the int range gives nullopt.
    const Row rows[] = {{"3", 3}, {"+3", 3}, {"-3", -3}, {"", std::nullopt}, {"+", std::nullopt},
                        {"+-3", std::nullopt}, {"3.5", std::nullopt}, {" 3", std::nullopt},
                        {"99999999999", std::nullopt}};
    for (const Row& row : rows)
        EXPECT_EQ(LaunchOptions::integer(row.text), row.value) << row.text;
}
