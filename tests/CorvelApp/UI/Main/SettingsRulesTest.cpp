// The Settings section's engines without a view: the data export on real
// folders (a plain one, the same day twice, a read-only place, a full small
// tmpfs) and the permissions list's model over a demonstration session with
// a permission centre whose waits are recorded instead of slept.
#include "AwaitTask.h"
#include "SmallTmpfs.h"
#include "TempDir.h"

#include "Base/Defaults.h"
#include "Modules/Permissions/PermissionCenter.h"
#include "UI/Main/Permissions/PermissionsModel.h"
#include "UI/Main/Settings/DataExport.h"
#include "UI/Main/Window/WindowCenter.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sys/mount.h>
#include <unistd.h>

namespace fs = std::filesystem;
using corvel::test::TempDir;

namespace {

void write(const fs::path& file, const std::string& text)
{
    // The stream is a temporary, so the file is flushed and closed by the end of this statement,
    // before any export reads it; an existing file is truncated.
    std::ofstream(file) << text;
}

std::string read(const fs::path& file)
{
    std::ifstream in(file);
    // Reads the whole file; a missing file makes the stream fail at once and yields an empty
    // string rather than an error.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> names(const fs::path& folder)
{
    std::vector<std::string> result;
    // directory_iterator throws if the folder does not exist, so callers only list folders the
    // test expects to be there.
    for (const auto& entry : fs::directory_iterator(folder))
        result.push_back(entry.path().filename().string());
    // Sorting makes the comparisons independent of the order the filesystem returns entries in.
    std::sort(result.begin(), result.end());
    return result;
}

// Every export here gets this same fixed day, so the dated folder's name is known in advance;
// exportName is that name with the day in ISO form, and the two must change together.
const QDate day(2026, 3, 9);
const std::string exportName = "Quelby export 2026-03-09";

TEST(DataExport, CopiesTheDocumentsThatExistIntoADatedFolder)
{
    TempDir support;
    TempDir chosen;
    write(support / "planner.json", "{\"planner\":1}");
    write(support / "notes.json", "{\"notes\":1}");
    // Not a document of the export: never copied.
    write(support / "usage.json", "{}");
    // Three files are present, but only two count as documents, so copied is 2 and the unknown
    // file stays behind.
    const DataExport::Result result = DataExport::run(support.path(), chosen.path(), day);
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    EXPECT_EQ(result.copied, 2);
    EXPECT_EQ(result.folder, chosen / exportName);
    // The chosen folder holds exactly one entry, the dated folder, so no stray or staging entries
    // are left next to it.
    EXPECT_EQ(names(chosen.path()), std::vector<std::string>{exportName});
    EXPECT_EQ(names(result.folder), (std::vector<std::string>{"notes.json", "planner.json"}));
    EXPECT_EQ(read(result.folder / "planner.json"), "{\"planner\":1}");
}

TEST(DataExport, TheSameDayAgainReplacesCopiesAndKeepsEarlierOnes)
{
    TempDir support;
    TempDir chosen;
    write(support / "planner.json", "old planner");
    write(support / "focus.json", "focus");
    // The first run makes the dated folder with both documents; the second run targets the same
    // folder name.
    ASSERT_TRUE(DataExport::run(support.path(), chosen.path(), day).ok());
    write(support / "planner.json", "new planner");
    fs::remove(support / "focus.json");
    // planner.json now has new text and focus.json's source is gone, yet its earlier copy must
    // survive: a rerun on the same day replaces the copies it makes and removes none.
    const DataExport::Result again = DataExport::run(support.path(), chosen.path(), day);
    ASSERT_TRUE(again.ok()) << again.error.toStdString();
    EXPECT_EQ(read(again.folder / "planner.json"), "new planner");
    EXPECT_EQ(read(again.folder / "focus.json"), "focus");
    // No staging folder is left beside it.
    EXPECT_EQ(names(chosen.path()), std::vector<std::string>{exportName});
}

TEST(DataExport, NothingToExportSaysSoAndMakesNoFolder)
{
    TempDir support;
    TempDir chosen;
    // The support folder was never created, which counts as having nothing to export: the run
    // fails with a sentence and creates nothing in the chosen folder.
    const DataExport::Result result = DataExport::run(support.path() / "never-made", chosen.path(), day);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.error.toStdString(),
              "There is nothing to export yet: no tasks, notes, plans, focus history "
              "or lists are saved on this computer.");
    EXPECT_TRUE(names(chosen.path()).empty());
}

TEST(DataExport, AFileInTheWayOfTheFolderIsNotOverwritten)
{
    TempDir support;
    TempDir chosen;
    write(support / "notes.json", "notes");
    // A plain file already has the export folder's exact name; the run must fail rather than
    // replace it, and the file's text must be unchanged afterwards.
    write(chosen / exportName, "the user's own file");
    const DataExport::Result result = DataExport::run(support.path(), chosen.path(), day);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(read(chosen / exportName), "the user's own file");
    EXPECT_EQ(names(chosen.path()), std::vector<std::string>{exportName});
}

TEST(DataExport, AReadOnlyPlaceFailsWithASentenceAndLeavesNothing)
{
    TempDir support;
    write(support / "notes.json", "notes");
    TempDir chosen;
    // Records which way the folder was made read-only, so the cleanup at the end undoes the
    // matching one.
    bool mounted = false;
    // getuid 0 means root, which ignores the folder's permission bits, so those bits alone would
    // not stop the export.
    if (::getuid() == 0) {
        // Root writes through file modes: a read-only mount is what stops it.
        if (::mount("tmpfs", chosen.path().c_str(), "tmpfs", MS_RDONLY, "size=64k") != 0)
            GTEST_SKIP() << "running as root and cannot mount a read-only tmpfs";
        // A failed mount ended the test above through GTEST_SKIP, so reaching here means the
        // read-only tmpfs sits over the chosen folder.
        mounted = true;
    } else {
        // Read and execute without write: the export cannot create its folder, while names() can
        // still list the folder's contents.
        fs::permissions(chosen.path(), fs::perms::owner_read | fs::perms::owner_exec);
    }
    // Both ways give the same error sentence and leave the folder empty.
    const DataExport::Result result = DataExport::run(support.path(), chosen.path(), day);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.error.toStdString(), "Quelby can't write in that folder. Choose another one.");
    EXPECT_TRUE(names(chosen.path()).empty());
    // The cleanup runs even after failed EXPECTs, because those do not return; it restores a
    // writable folder so TempDir can remove it.
    if (mounted)
        ::umount2(chosen.path().c_str(), MNT_DETACH);
    else
        fs::permissions(chosen.path(), fs::perms::owner_all);
}

TEST(DataExport, AFullDiskFailsWithASentenceAndLeavesNoHalfFolder)
{
    TempDir support;
    // Larger than the whole disk, after a small one that fits.
    write(support / "notes.json", "notes");
    // 600 × 1024 = 614,400 bytes, more than the 256 KiB (262,144 bytes) tmpfs can hold, so copying
    // this file fails after notes.json has been written.
    write(support / "planner.json", std::string(600 * 1024, 'p'));
    // Mounting may be refused without privileges; the disk then gives a reason and the test is
    // skipped instead of failing.
    corvel::test::SmallTmpfs disk("256k");
    if (!disk.mounted())
        GTEST_SKIP() << disk.reason();
    const DataExport::Result result = DataExport::run(support.path(), disk.path(), day);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.error.toStdString(),
              "There is not enough free space there for the export. Nothing was exported.");
    // The partly written copy and its folder are gone: a failed export leaves nothing at the
    // destination.
    EXPECT_TRUE(names(disk.path()).empty());
    // With room again it works.
    fs::resize_file(support / "planner.json", 1024);
    EXPECT_TRUE(DataExport::run(support.path(), disk.path(), day).ok());
    // The successful run made the dated folder with both documents in it.
    EXPECT_EQ(names(disk.path() / exportName), (std::vector<std::string>{"notes.json", "planner.json"}));
}

// ---------------------------------------------------------------------------

class Permissions : public ::testing::Test {
protected:
    // Every permission except automation starts granted, so automation is left for the model and
    // centre to work out from the automation targets.
    Permissions()
    {
        for (AppPermission permission : allPermissions)
            if (permission != AppPermission::automation)
                probe.setState(permission, PermissionState::granted);
        // The X server is always a target; running, it can be driven.
        probe.setRunning(QStringLiteral("org.x.Xorg"), true);
    }

    // Each call makes a fresh model over the same centre, probe and defaults, so whatever they
    // keep (such as the finished pass) outlives any one model.
    std::unique_ptr<PermissionsModel> model()
    {
        auto made = std::make_unique<PermissionsModel>();
        made->setCenter(&center);
        return made;
    }

    // Defaults kept in memory so written keys never reach disk. Members are built in declaration
    // order, and center below takes *defaults and probe, so both must stay declared before it.
    std::unique_ptr<Defaults> defaults{Defaults::inMemory()};
    DemoPermissionProbe probe;
    // Each pause the centre asks for, in order, with its length; the tests compare this list
    // against the expected count and durations.
    std::vector<std::chrono::milliseconds> sleeps;
    // Runs at each pause, as a user's press between two requests would.
    std::function<void()> duringPause;
    // The centre's pause: it records the length, runs the test's hook, and finishes without
    // waiting, so polling and settings pauses take no real time.
    PermissionCenter center{probe, *defaults, [this](std::chrono::milliseconds duration) -> QCoro::Task<> {
                                sleeps.push_back(duration);
                                if (duringPause)
                                    duringPause();
                                co_return;
                            }};
};

TEST_F(Permissions, ACreatedModelHasEightStatesAndNoAutomationYet)
{
    auto permissions = model();
    EXPECT_FALSE(permissions->hasAutomation());
    EXPECT_EQ(permissions->state(AppPermission::automation), std::nullopt);
    EXPECT_EQ(permissions->state(AppPermission::calendar), PermissionState::granted);
    EXPECT_FALSE(permissions->allGranted());
    EXPECT_FALSE(permissions->finished());
    // The view shows automation as not asked, with its button.
    const QVariantMap automation = permissions->rows().at(6).toMap();
    EXPECT_EQ(automation.value(QStringLiteral("id")).toString().toStdString(), "automation");
    EXPECT_EQ(automation.value(QStringLiteral("state")).toString().toStdString(), "notAsked");
}

// The one target, the display server, is running, so the first refresh grants automation, which
// makes every permission granted and sends permissionsChanged once.
TEST_F(Permissions, TheFirstRefreshAddsAutomationAndTellsOnlyWhenSomethingChanged)
{
    auto permissions = model();
    QSignalSpy changed(&center, &PermissionCenter::permissionsChanged);
    corvel::test::await(permissions->refresh());
    EXPECT_EQ(permissions->state(AppPermission::automation), PermissionState::granted);
    EXPECT_TRUE(permissions->allGranted());
    EXPECT_EQ(changed.count(), 1);
    ASSERT_EQ(permissions->targets().size(), 1);
    EXPECT_EQ(permissions->targets().front().first.name.toStdString(), "X Server");
    corvel::test::await(permissions->refresh());
    // A second refresh finds the same states, and the spy's count stays at 1.
    EXPECT_EQ(changed.count(), 1) << "a refresh that changes nothing tells nobody";
}

// The probe keeps location denied when asked. The centre then polls 6 times at 700 ms (4.2 s in a
// real session) before giving up, clears working, and shows the location advice.
TEST_F(Permissions, APromptPermissionLeftUnansweredIsPolledSixTimesThenExplained)
{
    probe.setState(AppPermission::location, PermissionState::denied);
    auto permissions = model();
    corvel::test::await(permissions->allow(AppPermission::location));
    EXPECT_EQ(sleeps, std::vector<std::chrono::milliseconds>(6, std::chrono::milliseconds(700)));
    EXPECT_EQ(permissions->working(), std::nullopt);
    EXPECT_EQ(permissions->adviceShown(AppPermission::location),
              PermissionsModel::advice(AppPermission::location));
    // Only one request was made: polling re-reads the state and does not ask again.
    EXPECT_EQ(probe.requests(), QList<AppPermission>{AppPermission::location});
}

// The demonstration probe answers both requests with a grant, so there is no prompt polling and no
// settings pause, and a granted row shows no advice text.
TEST_F(Permissions, ASettingsPermissionIsNotPolledAndAGrantedOneNeedsNoAdvice)
{
    probe.setState(AppPermission::accessibility, PermissionState::notAsked);
    probe.setState(AppPermission::microphone, PermissionState::notAsked);
    auto permissions = model();
    corvel::test::await(permissions->allow(AppPermission::accessibility));
    corvel::test::await(permissions->allow(AppPermission::microphone));
    // The demonstration session says yes to both, so nothing is polled.
    EXPECT_TRUE(sleeps.empty());
    EXPECT_EQ(permissions->state(AppPermission::microphone), PermissionState::granted);
    EXPECT_TRUE(permissions->adviceShown(AppPermission::microphone).isEmpty());
}

// Calendar, accessibility and screen recording are missing, and the desktop has no settings page
// (setHasSettings false).
TEST_F(Permissions, AllowAllAsksTheSettingsPermissionsLastThenMarksThePassDone)
{
    probe.setState(AppPermission::screenRecording, PermissionState::denied);
    probe.setState(AppPermission::accessibility, PermissionState::notAsked);
    probe.setState(AppPermission::calendar, PermissionState::notAsked);
    probe.setHasSettings(false);
    auto permissions = model();
    corvel::test::await(permissions->refresh());
    corvel::test::await(permissions->allowAll());
    // The order of requests puts the calendar first and the two settings permissions after it,
    // accessibility before screen recording.
    EXPECT_EQ(probe.requests(), (QList<AppPermission>{AppPermission::calendar, AppPermission::accessibility,
                                                      AppPermission::screenRecording}));
    // 0.6 s after each settings permission; nothing polled for the calendar the session gave.
    EXPECT_EQ(sleeps, std::vector<std::chrono::milliseconds>(2, std::chrono::milliseconds(600)));
    // Finishing the pass writes permissionsAskedKey to defaults, which is where a later model
    // reads it from.
    EXPECT_TRUE(permissions->finished());
    EXPECT_EQ(defaults->boolean(WindowCenter::permissionsAskedKey), true);
    // Screen recording is still missing and this desktop has no page for it: the row says what to do.
    EXPECT_EQ(permissions->adviceShown(AppPermission::screenRecording),
              PermissionsModel::advice(AppPermission::screenRecording));
    // A new model reads the pass as done.
    EXPECT_TRUE(model()->finished());
}

// Two settings permissions are missing, so the pass makes two requests with a pause after each,
// and the hook runs at each pause.
TEST_F(Permissions, APressDuringThePassesPausesStartsNoSecondPass)
{
    probe.setState(AppPermission::accessibility, PermissionState::notAsked);
    probe.setState(AppPermission::screenRecording, PermissionState::denied);
    probe.setHasSettings(false);
    auto permissions = model();
    corvel::test::await(permissions->refresh());
    QSignalSpy busyChanged(permissions.get(), &PermissionsModel::busyChanged);
    std::vector<bool> busyAtPauses;
    // At the first pause both buttons are pressed again while the pass is still running; neither
    // press may start a second pass or a second request.
    duringPause = [&] {
        busyAtPauses.push_back(permissions->busy());
        // Nothing is being asked between two permissions; the buttons are pressed again, once.
        if (busyAtPauses.size() == 1) {
            permissions->allowEverything();
            permissions->allowNamed(QStringLiteral("accessibility"));
        }
    };
    // Not awaited: the pass runs in the event loop that qWaitFor spins.
    permissions->allowEverything();
    ASSERT_TRUE(QTest::qWaitFor([&] { return permissions->finished(); }));
    // busy stays true at both pauses, even though nothing is being asked at those moments.
    EXPECT_EQ(busyAtPauses, std::vector<bool>(2, true));
    EXPECT_EQ(probe.requests(), (QList<AppPermission>{AppPermission::accessibility, AppPermission::screenRecording}));
    EXPECT_FALSE(permissions->busy());
    // The spy sees busy go on at the press and off at the end, so the two presses made during the
    // pass did not toggle it.
    EXPECT_EQ(busyChanged.count(), 2) << "busy from the press to the end of the pass, once";
    // Once the pass is over, a press starts one again.
    duringPause = nullptr;
    // Screen recording is still denied after the pass, so a new pass asks only for it, which
    // brings the request count to 3.
    permissions->allowEverything();
    EXPECT_TRUE(QTest::qWaitFor([&] { return probe.requests().size() == 3; }));
    EXPECT_EQ(probe.requests().back(), AppPermission::screenRecording);
}

// With everything granted, allowAll asks nothing, but it still marks the pass finished and writes
// the key.
TEST_F(Permissions, AllowAllWithEverythingGrantedAsksNothingAndStillRecordsThePass)
{
    auto permissions = model();
    corvel::test::await(permissions->refresh());
    corvel::test::await(permissions->allowAll());
    EXPECT_TRUE(probe.requests().isEmpty());
    EXPECT_TRUE(permissions->finished());
    EXPECT_EQ(defaults->boolean(WindowCenter::permissionsAskedKey), true);
}

// An installed target that is not running is shown as not asked, which leaves automation as a
// whole not asked; once it runs, a refresh grants it and the centre remembers it.
TEST_F(Permissions, AnAutomationTargetThatIsNotRunningIsNotAskedAndShownSo)
{
    const QString firefox = QStringLiteral("org.mozilla.firefox");
    probe.setInstalled(firefox, true);
    auto permissions = model();
    corvel::test::await(permissions->refresh());
    // Two targets, the display server first and the newly installed one second.
    ASSERT_EQ(permissions->targets().size(), 2);
    EXPECT_EQ(permissions->targets()[1].second, PermissionState::notAsked);
    EXPECT_EQ(permissions->state(AppPermission::automation), PermissionState::notAsked);
    probe.setRunning(firefox, true);
    corvel::test::await(permissions->refresh());
    EXPECT_EQ(permissions->state(AppPermission::automation), PermissionState::granted);
    EXPECT_EQ(center.rememberedAutomation().contains(firefox), true);
}

} // namespace
