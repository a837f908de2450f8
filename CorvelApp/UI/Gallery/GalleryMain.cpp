// quelby-gallery: every token and component of the design kit on one page.
//   quelby-gallery [--gallery]                     shows the gallery in a window
//   quelby-gallery --render=<Component> --out=x.png [--size=WxH]
// renders one view (a Quelby.Kit type, "Gallery" for the whole page) to a PNG,
// also on the offscreen platform (QT_QPA_PLATFORM=offscreen).
#include "Base/DevArgs.h"
#include "Base/LaunchOptions.h"
#include "Base/StartupGate.h"
#include "UI/Gallery/OffscreenRender.h"
#include "UI/Kit/KitServices.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <cstdlib>

// Links the statically built Quelby.Kit QML plugin in, so "import Quelby.Kit" resolves without a
// plugin on disk.
Q_IMPORT_QML_PLUGIN(Quelby_KitPlugin)

int main(int argc, char** argv)
{
    DevArgs::init(argc, argv);
    const QCommandLineOption gallery(QStringLiteral("gallery"),
                                     QStringLiteral("Show the gallery (the default)."));
    const QCommandLineOption renderOpt(QStringLiteral("render"), QStringLiteral("Render one component."),
                                       QStringLiteral("component"));
    const QCommandLineOption outOpt(QStringLiteral("out"), QStringLiteral("PNG file to write."),
                                    QStringLiteral("file"));
    const QCommandLineOption sizeOpt(QStringLiteral("size"), QStringLiteral("View size, WxH."),
                                     QStringLiteral("size"));
    const QCommandLineOption slowmo(QStringLiteral("slowmo"), QStringLiteral("Slow-motion factor."),
                                    QStringLiteral("factor"));
    const QCommandLineOption reduce(QStringLiteral("reduce-motion"), QStringLiteral("Force reduced motion."));
    // One option list feeds both the startup gate's help text and the parser below, so the two
    // always accept the same options.
    const QList<QCommandLineOption> galleryOptions{gallery, renderOpt, outOpt, sizeOpt, slowmo, reduce};
    // --help, --version and a missing display, before the application object.
    if (const std::optional<int> status = StartupGate::check(
            argc, argv,
            {QStringLiteral("quelby-gallery"), QStringLiteral(QUELBY_VERSION),
             QStringLiteral("Every token and component of Quelby's design kit on one page."),
             galleryOptions}))
        return *status;

    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("quelby-gallery"));

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOptions(galleryOptions);
    parser.process(app);

    // The same motion options as the app's: "--slowmo=", CORVEL_SLOWMO, "--reduce-motion".
    const char* slowMotion = std::getenv("CORVEL_SLOWMO");
    // The motion options come from DevArgs' own copy of the arguments and the CORVEL_SLOWMO
    // variable, the same sources the app uses; an unset variable passes nullopt rather than an
    // empty string.
    const LaunchOptions options = LaunchOptions::parse(
        DevArgs::list(), slowMotion ? std::optional<std::string>(slowMotion) : std::nullopt);
    // The kit services are installed into the engine before any QML is loaded, since both the
    // render path and the gallery window create Quelby.Kit types through it.
    KitServices::Setup setup;
    setup.slowMotion = options.slowMotion;
    setup.forceReduce = options.reduceMotion;
    KitServices kit(setup);
    QQmlApplicationEngine engine;
    kit.install(engine);

    if (parser.isSet(renderOpt)) {
        QSize size;
        // "--size=640x480" gives 640×480; anything that does not split into exactly two parts
        // leaves the size empty, and so does a part that is not a number, since it reads as 0;
        // either way the view's implicit size is used.
        const QStringList wh = parser.value(sizeOpt).split(QLatin1Char('x'));
        if (wh.size() == 2)
            size = QSize(wh[0].toInt(), wh[1].toInt());
        // Without --out the PNG is named after the component: "--render=HubChip" writes
        // HubChip.png in the working directory.
        const QString out =
            parser.isSet(outOpt) ? parser.value(outOpt) : parser.value(renderOpt) + QStringLiteral(".png");
        const QString error = OffscreenRender::renderToFile(engine, parser.value(renderOpt), out, {}, size);
        // A failure prints the render error and exits with status 1; on success the written path
        // goes to stdout.
        if (!error.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        std::printf("%s\n", qPrintable(out));
        return 0;
    }

    // The gallery sits in a Flickable whose content height follows the gallery's height, so the
    // whole page scrolls inside a fixed 760×980 window.
    engine.loadData(
        "import Quelby.Kit\nimport QtQuick\nimport QtQuick.Window\nWindow { width: 760; height: 980; "
        "visible: true; color: \"black\";"
        " title: \"Quelby design kit\"; Flickable { anchors.fill: parent; contentHeight: g.height;"
        " Gallery { id: g; width: parent.width } } }\n");
    // QML that fails to load leaves no root object, and the program exits with status 1 instead of
    // running an empty event loop.
    if (engine.rootObjects().isEmpty())
        return 1;
    return app.exec();
}
