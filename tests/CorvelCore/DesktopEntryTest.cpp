/*
 * Tests DesktopEntries, which reads application .desktop files. localeKeys turns a locale into the
 * keys tried for translated values, and parse uses those keys to fill a DesktopEntry. installed
 * and shown judge a parsed entry against a desktop list and a PATH, scan walks application folders
 * so that the first folder holding an id wins, and expandExec turns an Exec line and its targets
 * into an argument vector without a shell. execProgram picks the program's base name out of an
 * Exec line.
 */
#include <CorvelCore/DesktopEntry.h>

#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

using namespace corvel;

namespace {

// The parent folders are created first, and the mode is set after writing because the TryExec rows
// depend on the execute bit.
void writeFile(const std::filesystem::path& path, const std::string& text, mode_t mode = 0644)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
    ::chmod(path.c_str(), mode);
}

using Strings = std::vector<std::string>;

} // namespace

// With a country and a modifier the order is lang_COUNTRY@MOD, lang_COUNTRY, lang@MOD, lang; the
// encoding is dropped.
TEST(DesktopEntry, LocaleKeysFollowTheMatchingOrder)
{
    EXPECT_EQ(DesktopEntries::localeKeys("sr_YU.UTF-8@Latn"),
              (Strings{"sr_YU@Latn", "sr_YU", "sr@Latn", "sr"}));
    EXPECT_EQ(DesktopEntries::localeKeys("de_DE.UTF-8"), (Strings{"de_DE", "de"}));
    EXPECT_EQ(DesktopEntries::localeKeys("fr"), (Strings{"fr"}));
    // The C locale and an empty locale give no keys, so only the untranslated values are used.
    EXPECT_EQ(DesktopEntries::localeKeys("C.UTF-8"), Strings{});
    EXPECT_EQ(DesktopEntries::localeKeys(""), Strings{});
}

TEST(DesktopEntry, ParsesKeysGroupsAndEscapes)
{
    // The keys for de_CH.UTF-8 are de_CH and de, so Name[de] matches and Name[de_AT] never does.
    const DesktopEntry entry = DesktopEntries::parse("# a comment\n"
                                                     "[Desktop Entry]\n"
                                                     "Type = Application\n"
                                                     "Name=Web Browser\n"
                                                     "Name[de]=Webbrowser\n"
                                                     "Name[de_AT]=Browser fuer Wien\n"
                                                     "Icon=/opt/web/icon.png\n"
                                                     "Exec=web\\s--flag %u\n"
                                                     "Path=/srv/web\n"
                                                     "StartupWMClass=WebMain\n"
                                                     "Terminal=true\n"
                                                     "OnlyShowIn=GNOME;KDE;\n"
                                                     "NotShowIn=Semi\\;colon;\n"
                                                     "Actions=new-window;private;missing;\n"
                                                     "[Desktop Action private]\n"
                                                     "Name=New Private Window\n"
                                                     "Name[de]=Neues privates Fenster\n"
                                                     "Exec=web --private-window\n"
                                                     "[Desktop Action new-window]\n"
                                                     "Name=New Window\n"
                                                     "Exec=web --new-window\n"
                                                     "[Other Group]\n"
                                                     "Name=Not this one\n",
                                                     DesktopEntries::localeKeys("de_CH.UTF-8"));
    EXPECT_EQ(entry.type, "Application");
    EXPECT_EQ(entry.name, "Web Browser");
    EXPECT_EQ(entry.localizedName, "Webbrowser") << "de_CH falls back to de, not to de_AT";
    EXPECT_EQ(entry.icon, "/opt/web/icon.png");
    // The value escape \s becomes a space, so the Exec value is "web --flag %u".
    EXPECT_EQ(entry.exec, "web --flag %u");
    EXPECT_EQ(entry.workingDirectory, "/srv/web");
    EXPECT_EQ(entry.startupWMClass, "WebMain");
    EXPECT_TRUE(entry.terminal);
    EXPECT_EQ(entry.onlyShowIn, (Strings{"GNOME", "KDE"}));
    // An escaped semicolon stays inside one item, and the trailing separator adds no empty item.
    EXPECT_EQ(entry.notShowIn, (Strings{"Semi;colon"}));
    // Actions come out in the order of the Actions key, not the order of the groups, and an id
    // with no matching group is dropped.
    ASSERT_EQ(entry.actions.size(), 2u) << "an action without its group is left out";
    EXPECT_EQ(entry.actions[0].id, "new-window");
    EXPECT_EQ(entry.actions[0].exec, "web --new-window");
    EXPECT_EQ(entry.actions[1].name, "Neues privates Fenster");

    // Keys count only under [Desktop Entry]; a file without that group leaves the name empty.
    EXPECT_EQ(DesktopEntries::parse("[Other]\nName=x\n").name, "") << "keys outside the main group";
}

TEST(DesktopEntry, ShownFollowsTheVisibilityRules)
{
    test::TempDir root;
    writeFile(root / "bin/present", "#!/bin/sh\n", 0755);
    writeFile(root / "bin/notexec", "#!/bin/sh\n", 0644);
    const Strings path{(root / "bin").string()};
    // The current desktops form a list; a match with any of them counts, so OnlyShowIn=KDE;GNOME;
    // is shown here.
    const Strings gnome{"ubuntu", "GNOME"};

    struct Row {
        const char* name;
        std::string text;
        bool installed;
        bool shown;
    };
    // Each row appends one key to a minimal application entry.
    const std::string base = "[Desktop Entry]\nType=Application\nName=A\nExec=a\n";
    const std::vector<Row> rows{
        {"plain", base, true, true},
        {"hidden", base + "Hidden=true\n", false, false},
        {"no display: installed but not listed", base + "NoDisplay=true\n", true, false},
        {"only in another desktop", base + "OnlyShowIn=KDE;XFCE;\n", true, false},
        {"only in this desktop", base + "OnlyShowIn=KDE;GNOME;\n", true, true},
        {"not in this desktop", base + "NotShowIn=GNOME;\n", true, false},
        {"not in another desktop", base + "NotShowIn=KDE;\n", true, true},
        {"TryExec found on the path", base + "TryExec=present\n", true, true},
        {"TryExec missing", base + "TryExec=absent\n", false, false},
        {"TryExec without the execute bit", base + "TryExec=" + (root / "bin/notexec").string() + "\n", false,
         false},
        {"TryExec as an absolute path", base + "TryExec=" + (root / "bin/present").string() + "\n", true,
         true},
        {"a link, not an application", "[Desktop Entry]\nType=Link\nName=A\nURL=x\n", false, false},
        {"no Exec line", "[Desktop Entry]\nType=Application\nName=A\n", true, false},
    };
    // Hidden, a failed TryExec and a non-application type remove an entry from both checks.
    // NoDisplay, the desktop lists and a missing Exec only hide it from shown.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const DesktopEntry entry = DesktopEntries::parse(row.text);
        EXPECT_EQ(DesktopEntries::installed(entry, path), row.installed);
        EXPECT_EQ(DesktopEntries::shown(entry, gnome, path), row.shown);
    }
}

TEST(DesktopEntry, ScanKeepsTheFirstFolderForAnID)
{
    test::TempDir root;
    const auto user = root / "home/applications";
    const auto system = root / "usr/applications";
    // The user folder is passed first, so its b.desktop and a.desktop take those ids over the
    // system copies.
    writeFile(user / "b.desktop", "[Desktop Entry]\nType=Application\nName=B (user)\nExec=b\n");
    writeFile(system / "b.desktop", "[Desktop Entry]\nType=Application\nName=B (system)\nExec=b\n");
    writeFile(system / "a.desktop", "[Desktop Entry]\nType=Application\nName=A\nExec=a\n");
    // A file in a subfolder gets the subfolder prefixed to its id with a dash: kde/c.desktop
    // becomes kde-c.desktop.
    writeFile(system / "kde/c.desktop", "[Desktop Entry]\nType=Application\nName=C\nExec=c\n");
    // Files without the .desktop suffix are skipped.
    writeFile(system / "notes.txt", "not an entry");
    writeFile(user / "a.desktop", "[Desktop Entry]\nHidden=true\n");

    const std::vector<DesktopEntry> entries = DesktopEntries::scan({user.string(), system.string()});
    Strings ids;
    for (const DesktopEntry& entry : entries)
        ids.push_back(entry.id);
    // The expected list is in alphabetical order by id.
    EXPECT_EQ(ids, (Strings{"a.desktop", "b.desktop", "kde-c.desktop"}));
    // The user's a.desktop holds only Hidden=true, yet it still takes the id, so the system's
    // visible a.desktop is never listed.
    EXPECT_TRUE(entries[0].hidden) << "the user's hiding entry decides the id";
    EXPECT_EQ(entries[1].name, "B (user)");
    EXPECT_EQ(entries[2].path, (system / "kde/c.desktop").string());
    // appID is the id without its .desktop suffix.
    EXPECT_EQ(entries[2].appID(), "kde-c");

    // With both variables null, the data home defaults under the home argument and the data dirs
    // default to /usr/local/share and /usr/share.
    EXPECT_EQ(DesktopEntries::applicationFolders("/h", nullptr, nullptr),
              (Strings{"/h/.local/share/applications", "/usr/local/share/applications",
                       "/usr/share/applications"}));
    // A relative data home falls back to the default, and empty or relative entries in the dirs
    // list are skipped.
    EXPECT_EQ(DesktopEntries::applicationFolders("/h", "relative", "/x::rel:/y"),
              (Strings{"/h/.local/share/applications", "/x/applications", "/y/applications"}));
}

TEST(DesktopEntry, ExecFieldCodesAndQuoting)
{
    // These fields feed %c, %i and %k.
    DesktopEntry entry;
    entry.localizedName = "My App";
    entry.icon = "my-app";
    entry.path = "/usr/share/applications/my.desktop";

    struct Row {
        const char* name;
        std::string exec;
        Strings targets;
        Strings arguments;
        std::string error;
    };
    // %f and %u take only the first target and vanish when there is none; %F and %U give each
    // target as its own argument. No shell runs, so quotes, semicolons and dollar signs in the
    // line or in the targets stay plain text.
    const std::vector<Row> rows{
        {"plain words", "app --flag value", {}, {"app", "--flag", "value"}, ""},
        {"a single file", "app %f", {"/tmp/a b.txt"}, {"app", "/tmp/a b.txt"}, ""},
        {"a single file, none given", "app %f --end", {}, {"app", "--end"}, ""},
        {"the first of several", "app %u", {"one", "two"}, {"app", "one"}, ""},
        {"every file", "app %F", {"one", "two words"}, {"app", "one", "two words"}, ""},
        {"every address, none given", "app %U", {}, {"app"}, ""},
        {"a code inside a word", "app --open=%u", {"x"}, {"app", "--open=x"}, ""},
        {"icon", "app %i", {}, {"app", "--icon", "my-app"}, ""},
        {"name and file",
         "app --title %c --desktop %k",
         {},
         {"app", "--title", "My App", "--desktop", "/usr/share/applications/my.desktop"},
         ""},
        {"percent sign", "app 100%%", {}, {"app", "100%"}, ""},
        {"deprecated codes give nothing", "app %d %D %n %N %v %m", {}, {"app"}, ""},
        {"quoted program with a space", "\"/opt/My App/app\" --x", {}, {"/opt/My App/app", "--x"}, ""},
        {"escapes inside quotes",
         R"(app "say \"hi\" \$HOME \`id\` \\")",
         {},
         {"app", R"(say "hi" $HOME `id` \)"},
         ""},
        {"quotes join a word", R"(app --name="a b"c)", {}, {"app", "--name=a bc"}, ""},
        {"an empty quoted argument stays", R"(app "")", {}, {"app", ""}, ""},
        {"shell words are plain arguments",
         "sh -c \"echo $0 > /tmp/x; rm -rf ~\" %f",
         {"; reboot"},
         {"sh", "-c", "echo $0 > /tmp/x; rm -rf ~", "; reboot"},
         ""},
        {"tabs and runs of spaces", "app\t  a   b", {}, {"app", "a", "b"}, ""},
        {"unterminated quote", "app \"open", {}, {}, "The Exec line has an unterminated quote."},
        {"list code not alone",
         "app --files=%F",
         {"x"},
         {},
         "The field code %F must be an argument of its own."},
        {"unknown code", "app %z", {}, {}, "The Exec line has an unknown field code %z."},
        {"lone percent", "app 50%", {}, {}, "The Exec line ends in a lone %."},
        {"empty line", "   ", {}, {}, "The Exec line names no program."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The arguments are compared only when no error is expected.
        const DesktopEntries::Command command = DesktopEntries::expandExec(row.exec, entry, row.targets);
        EXPECT_EQ(command.error, row.error);
        if (row.error.empty()) {
            EXPECT_EQ(command.arguments, row.arguments);
        }
    }

    entry.icon.clear();
    // %i normally expands to two arguments, --icon and the icon; with an empty icon it adds none.
    EXPECT_EQ(DesktopEntries::expandExec("app %i", entry).arguments, Strings{"app"}) << "no icon, no option";
}

TEST(DesktopEntry, ExecValueEscapesComeBeforeQuoting)
{
    // In the file a backslash inside quotes is written twice: once for the
    // value's escapes, once for the quoting.
    const DesktopEntry entry =
        DesktopEntries::parse("[Desktop Entry]\nExec=app \"a\\\\\\\\b\" \"q\\\\\"x\"\n");
    // The value unescaping halves the backslashes. For example, a\\\\b in the file becomes a\\b
    // here.
    EXPECT_EQ(entry.exec, "app \"a\\\\b\" \"q\\\"x\"");
    // The quoting then halves them again, so the argument is a\b, and \" inside quotes becomes a
    // bare quote.
    EXPECT_EQ(DesktopEntries::expandExec(entry.exec, entry).arguments, (Strings{"app", "a\\b", "q\"x"}));
}

TEST(DesktopEntry, ExecProgramSkipsEnvAndSandboxes)
{
    // The leading folder is dropped and only the base name is kept.
    EXPECT_EQ(DesktopEntries::execProgram("/usr/bin/code --new %F"), "code");
    // env, its options and VAR=value words are skipped, and the quoted program still yields its
    // base name.
    EXPECT_EQ(DesktopEntries::execProgram("env -u X LANG=C \"/opt/My App/app\""), "app");
    // A sandbox launcher gives an empty name instead of the launcher's own.
    EXPECT_EQ(DesktopEntries::execProgram("/usr/bin/flatpak run org.x.Y"), "");
    // env with nothing after it names no program.
    EXPECT_EQ(DesktopEntries::execProgram("env"), "");
}
