#include "Base/Defaults.h"
#include "TempDir.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

using corvel::Json;

TEST(Defaults, TypesSurviveAReload)
{
    corvel::test::TempDir dir;
    const auto file = dir / "cfg" / "defaults.json";
    {
        Defaults d(file);
        d.setBool(QStringLiteral("main.showInDock"), false);
        d.setInteger(QStringLiteral("focus.focusMinutes"), 25);
        d.setNumber(QStringLiteral("corvel.speed"), 1.25);
        d.setString(QStringLiteral("main.section"), QStringLiteral("plan"));
        d.setStringList(QStringLiteral("permissions.automation.granted"), {QStringLiteral("a"), QStringLiteral("b")});
        d.setData(QStringLiteral("corvel.layout"), QByteArray("{\"tabs\":[]}\0\xff", 13));
        d.setValue(QStringLiteral("obj"), Json{{"k", {1, 2}}});
        ASSERT_TRUE(d.sync());
    }
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    Defaults d(file);
    EXPECT_EQ(d.boolean(QStringLiteral("main.showInDock")), false);
    EXPECT_EQ(d.integer(QStringLiteral("focus.focusMinutes")), 25);
    EXPECT_EQ(d.number(QStringLiteral("corvel.speed")), 1.25);
    EXPECT_EQ(d.string(QStringLiteral("main.section")), QStringLiteral("plan"));
    EXPECT_EQ(d.stringList(QStringLiteral("permissions.automation.granted")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(d.data(QStringLiteral("corvel.layout")), QByteArray("{\"tabs\":[]}\0\xff", 13));
    EXPECT_EQ(d.value(QStringLiteral("obj")), (Json{{"k", {1, 2}}}));
}

TEST(Defaults, WrongTypesReadAsMissing)
{
    Defaults d({});
    d.setString(QStringLiteral("flag"), QStringLiteral("true"));
    d.setNumber(QStringLiteral("half"), 2.5);
    d.setNumber(QStringLiteral("whole"), 3.0);
    d.setValue(QStringLiteral("mixed"), Json{"a", 1});
    EXPECT_EQ(d.boolean(QStringLiteral("flag")), std::nullopt);
    EXPECT_EQ(d.boolean(QStringLiteral("absent")), std::nullopt);
    EXPECT_EQ(d.integer(QStringLiteral("half")), std::nullopt);
    EXPECT_EQ(d.integer(QStringLiteral("whole")), 3);
    EXPECT_EQ(d.number(QStringLiteral("flag")), std::nullopt);
    EXPECT_EQ(d.stringList(QStringLiteral("mixed")), std::nullopt);
    EXPECT_EQ(d.data(QStringLiteral("flag")), std::nullopt);
}

TEST(Defaults, ChangedOncePerRealChange)
{
    Defaults d({});
    QSignalSpy spy(&d, &Defaults::changed);
    d.setInteger(QStringLiteral("n"), 1);
    d.setInteger(QStringLiteral("n"), 1);
    d.setNumber(QStringLiteral("n"), 1.0); // same value, other type: a change
    d.remove(QStringLiteral("n"));
    d.remove(QStringLiteral("n"));
    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("n"));
}

TEST(Defaults, SavesSoonAfterAChange)
{
    corvel::test::TempDir dir;
    const auto file = dir / "defaults.json";
    Defaults d(file);
    d.setBool(QStringLiteral("x"), true);
    EXPECT_FALSE(std::filesystem::exists(file));
    QCoreApplication::processEvents();
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(Defaults(file).boolean(QStringLiteral("x")), true);
}

TEST(Defaults, DamagedFileIsSetAsideNotOverwritten)
{
    corvel::test::TempDir dir;
    const auto file = dir / "defaults.json";
    std::ofstream(file) << "{ not json";
    Defaults d(file);
    EXPECT_FALSE(d.lastError().isEmpty());
    EXPECT_FALSE(d.contains(QStringLiteral("anything")));
    int asides = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        if (entry.path().filename().string().starts_with("defaults.json.damaged-")) {
            ++asides;
            std::ifstream in(entry.path());
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_EQ(text, "{ not json");
        }
    }
    EXPECT_EQ(asides, 1);
}
