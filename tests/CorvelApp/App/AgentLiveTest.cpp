// The running app hands a request it cannot answer itself to the coding agent
// installed on the computer: "brief me" goes to a fake agent command first on
// the app's PATH, which is given the context and the request and whose answer
// the app gives ("--say" prints each answer); without any agent command the
// app says so, as a failure.
#include "TempDir.h"

#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Collects what one run of the app printed: its standard output and error as they arrive, and
// whether the expected answer prefix showed up before the wait ran out.
struct AppRun {
    QByteArray out;
    QByteArray err;
    bool answered = false;
};

// Runs the app once, offscreen, with HOME and the XDG folders moved into the temporary folder and
// PATH set by the caller, so the agent command it finds is the one on that PATH. It asks "brief me
// on my day" and waits up to 30 s for answerPrefix on standard output, then stops the app. If the
// prefix never appears, answered stays false and the caller prints both streams.
AppRun ask(const corvel::test::TempDir& dir, const QString& path, const QByteArray& answerPrefix)
{
    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), QString::fromStdString((dir.path() / "home").string()));
    env.insert(QStringLiteral("PATH"), path);
    env.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString((dir.path() / "data").string()));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString((dir.path() / "config").string()));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(dir.path().string()));
    // Without a session bus or a display, the app cannot reach the desktop session the tests run
    // in.
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.remove(QStringLiteral("DISPLAY"));
    app.setProcessEnvironment(env);
    AppRun run;
    // The slots append each chunk as it arrives. They run only while an event loop turns, which
    // qWaitFor below does.
    QObject::connect(&app, &QProcess::readyReadStandardOutput, &app,
                     [&] { run.out += app.readAllStandardOutput(); });
    QObject::connect(&app, &QProcess::readyReadStandardError, &app,
                     [&] { run.err += app.readAllStandardError(); });
    app.start(QStringLiteral(CORVEL_APP_PATH),
              {QStringLiteral("--allow-second"), QStringLiteral("--account=Tester"),
               QStringLiteral("--quiet"), QStringLiteral("--say=brief me on my day")});
    EXPECT_TRUE(app.waitForStarted(10000));
    // The prefix is checked against everything read so far, so an answer split across several
    // reads still matches once its prefix is complete.
    run.answered = QTest::qWaitFor([&] { return run.out.contains(answerPrefix); }, 30000);
    // A polite stop first. If the app has not exited 5 s later, it is killed and given 2 s more to
    // be reaped.
    app.terminate();
    if (!app.waitForFinished(5000)) {
        app.kill();
        app.waitForFinished(2000);
    }
    return run;
}

// The fake agent saves the standard input it is given to "input" and its working folder to "cwd".
// It then prints two JSON lines: a tool call and a final result. The app should report only the
// result's text.
TEST(AgentLive, TheAppAsksTheInstalledCodingAgent)
{
    corvel::test::TempDir dir;
    const auto bin = dir.path() / "bin";
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(dir.path() / "home");
    std::ofstream(bin / "claude")
        << "#!/bin/sh\ncat > '" << (dir.path() / "input").string() << "'\n"
        << "pwd > '" << (dir.path() / "cwd").string() << "'\n"
        << "printf '%s\\n' "
           "'{\"type\":\"assistant\",\"message\":{\"content\":[{\"type\":\"tool_use\","
           "\"name\":\"WebSearch\",\"input\":{\"query\":\"news\"}}]}}'\n"
        << "printf '%s\\n' '{\"type\":\"result\",\"result\":\"Your day is calm.\"}'\n";
    // owner_all includes the owner's execute bit, so the app can run the script.
    std::filesystem::permissions(bin / "claude", std::filesystem::perms::owner_all);
    const AppRun run =
        ask(dir, QString::fromStdString(bin.string()) + QStringLiteral(":/usr/bin:/bin"), "PEMBLE done: ");
    ASSERT_TRUE(run.answered) << "out: " << run.out.toStdString() << "\nerr: " << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("PEMBLE done: Your day is calm.")) << run.out.toStdString();
    std::ifstream in(dir.path() / "input");
    const std::string input{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // rfind with start position 0 matches only at the very start: the context handed to the agent
    // begins with "It is ".
    EXPECT_EQ(input.rfind("It is ", 0), 0u) << input;
    EXPECT_NE(input.find("Their computer is "), std::string::npos) << input;
    // The typed "brief me on my day" reaches the agent as a fuller request after a blank line that
    // ends the context.
    EXPECT_NE(input.find("\n\nTheir request: Give me a short spoken brief of my day"), std::string::npos)
        << input;
    std::ifstream cwd(dir.path() / "cwd");
    std::string folder;
    std::getline(cwd, folder);
    // Only the last component of the agent's working folder is checked.
    EXPECT_EQ(std::filesystem::path(folder).filename(), "assistant");
}

TEST(AgentLive, WithoutACodingAgentTheAppSaysSo)
{
    corvel::test::TempDir dir;
    std::filesystem::create_directories(dir.path() / "home");
    // Skipped when an agent command exists there, even though that folder is not on the PATH this
    // run is given.
    if (std::filesystem::exists("/usr/local/bin/claude"))
        GTEST_SKIP() << "a coding agent is installed for everyone here";
    // The shorter prefix matches any answer, error or not, so the test waits for whichever comes.
    const AppRun run = ask(dir, QStringLiteral("/usr/bin:/bin"), "PEMBLE ");
    ASSERT_TRUE(run.answered) << "out: " << run.out.toStdString() << "\nerr: " << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("PEMBLE error: I need Claude Code on this computer for that one."))
        << run.out.toStdString();
}

} // namespace
