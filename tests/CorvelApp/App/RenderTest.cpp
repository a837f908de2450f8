/*
 * Starts the app on Qt's offscreen platform in a temporary home and asks it to render its panel to
 * a PNG for each of several states. It then checks the picture's size and which pixels the opaque
 * black body covers. A second test checks that a picture path that cannot be written ends the run
 * with exit code 1 and a message on standard error. runApp waits for the app to end and reports
 * its exit code and error output.
 */
#include "TempDir.h"

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

// Runs the app on the offscreen platform in its own folders until it ends.
struct AppRun {
    // Stays -1 when the app did not start, did not end within 30 s, or did not exit normally.
    int exitCode = -1;
    QString errors;
};

AppRun runApp(const corvel::test::TempDir& dir, QStringList arguments)
{
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString((dir / "data").string()));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString((dir / "config").string()));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString((dir / "run").string()));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess app;
    app.setProcessEnvironment(env);
    arguments.prepend(QStringLiteral("--allow-second"));
    app.start(QStringLiteral(CORVEL_APP_PATH), arguments);
    AppRun run;
    // If the app has not started within 5 s or not ended within 30 s, it is killed and the run
    // comes back with exit code -1 and no errors.
    if (!app.waitForStarted(5000) || !app.waitForFinished(30000)) {
        app.kill();
        app.waitForFinished(5000);
        return run;
    }
    run.exitCode = app.exitStatus() == QProcess::NormalExit ? app.exitCode() : -1;
    run.errors = QString::fromLocal8Bit(app.readAllStandardError());
    return run;
}

// True only for a fully opaque, pure black pixel.
bool opaqueBlack(const QImage& image, int x, int y)
{
    const QRgb p = image.pixel(x, y);
    return qAlpha(p) == 255 && qRed(p) == 0 && qGreen(p) == 0 && qBlue(p) == 0;
}

} // namespace

TEST(PanelRender, EachStateDrawsThePanelToAPicture)
{
    struct Row {
        const char* name;
        QStringList arguments;
        int bodyBottom; // a point of the centre line that the body covers
        int clearBelow; // a point of the centre line below the body
    };
    // Off screen the notch is the virtual one: 190 x 24.
    const Row rows[] = {
        {"idle", {QStringLiteral("--pin")}, 20, 30},
        {"compact", {QStringLiteral("--demo"), QStringLiteral("--state=compact")}, 20, 30},
        {"alert", {QStringLiteral("--pin"), QStringLiteral("--demo"), QStringLiteral("--alert=done")}, 60, 100},
        {"hub",
         {QStringLiteral("--demo"), QStringLiteral("--state=expanded"), QStringLiteral("--page=agents")},
         270,
         290},
    };
    for (const Row& row : rows) {
        // Each row gets a fresh folder, so no saved state carries from one render into the next.
        corvel::test::TempDir dir;
        const QString file = QString::fromStdString((dir / "panel.png").string());
        const AppRun run = runApp(dir, row.arguments + QStringList{QStringLiteral("--render=") + file});
        ASSERT_EQ(run.exitCode, 0) << row.name << ": " << run.errors.toStdString();
        const QImage image(file);
        ASSERT_FALSE(image.isNull()) << row.name;
        EXPECT_EQ(image.size(), QSize(600, 520)) << row.name;
        EXPECT_TRUE(opaqueBlack(image, 300, row.bodyBottom)) << row.name << ": the body hangs from the top";
        // Below the body the picture must be transparent: on the centre line x 300, the idle body
        // covers y 20 but not y 30.
        EXPECT_EQ(qAlpha(image.pixel(300, row.clearBelow)), 0) << row.name << ": clear below the body";
        EXPECT_EQ(qAlpha(image.pixel(5, 5)), 0) << row.name << ": clear beside the body";
    }
}

TEST(PanelRender, AnUnwritablePictureFailsTheRun)
{
    corvel::test::TempDir dir;
    const AppRun run =
        runApp(dir, {QStringLiteral("--pin"), QStringLiteral("--render=/proc/forbidden/panel.png")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errors.contains(QStringLiteral("could not write the panel picture")))
        << run.errors.toStdString();
}
