// Frame times of the plan page with 2,000 tasks on the software renderer,
// offscreen: the Today list scrolled a few points per frame from top to
// bottom and back, and one frame per keystroke of a quick-add line with its
// chips. Prints the median, the 95th percentile and the slowest frame in
// milliseconds; nothing is asserted.
#include "QuickRender.h"

#include "Modules/Planner/PlannerStore.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <vector>

// Links the statically built QML modules in, so the imports in the inline QML below resolve.
Q_IMPORT_QML_PLUGIN(Quelby_PanelPartsPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_PanelPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_ModulesPlugin)

using corvel::SysTime;

namespace {

// Depth-first search of visual children by objectName, returning the first match in pre-order; a
// null start gives null, so chained calls pass a missing item through.
QQuickItem* below(QQuickItem* in, const QString& name)
{
    if (!in)
        return nullptr;
    for (QQuickItem* item : in->childItems()) {
        if (item->objectName() == name)
            return item;
        if (QQuickItem* found = below(item, name))
            return found;
    }
    return nullptr;
}

// Takes the upper middle as median and the 95th percentile at index min(size-1, size*95/100): 40
// frames give index 38; 16.7 ms is one frame at 60 Hz.
void report(const char* name, std::vector<double> ms)
{
    if (ms.empty()) {
        std::printf("%s: no frames\n", name);
        return;
    }
    std::sort(ms.begin(), ms.end());
    const auto late = std::count_if(ms.begin(), ms.end(), [](double t) { return t > 16.7; });
    std::printf("%-28s frames=%zu median=%.2fms p95=%.2fms max=%.2fms over 16.7ms=%td\n", name, ms.size(),
                ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 95 / 100)], ms.back(), late);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The software backend makes each grab a CPU render, so the times include painting.
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);

    PlannerStore::Setup setup;
    setup.file = std::filesystem::temp_directory_path() / "quelby-plan-frames-unused.json";
    // With persistence off, the file path is never written.
    setup.persists = false;
    PlannerStore planner(setup);
    const SysTime now = std::chrono::system_clock::now();
    // A fixed seed gives the same 2,000 tasks on every run.
    std::mt19937 random(11);
    for (int i = 0; i < 2000; ++i) {
        PlannerStore::Task task;
        task.title = QStringLiteral("Task number %1 with a title of ordinary length").arg(i);
        // Most due today or earlier, so the Today list is long.
        task.due = now - std::chrono::hours(int(random() % 72));
        task.hasTime = random() % 2;
        task.priority = int(random() % 5);
        if (random() % 4 == 0)
            task.recurrence = corvel::Recurrence::weekly;
        planner.add(task);
    }

    corvel::test::QuickView view(QStringLiteral(R"(
import Quelby.PanelParts
import QtQuick
Rectangle {
    color: "black"
    property QtObject planner
    PlanPage { objectName: "planPage"; width: 376; height: 204; live: false; planner: parent.planner }
})"),
                                 {{QStringLiteral("planner"), QVariant::fromValue(&planner)}},
                                 QSize(376, 204));
    if (!view.error().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(view.error()));
        return 1;
    }
    view.settle(200);
    QQuickItem* page = view.find(QStringLiteral("planPage"));
    auto* rows =
        qobject_cast<QQuickItem*>(below(below(page, QStringLiteral("todayList")), QStringLiteral("rows")));
    if (!rows) {
        std::fprintf(stderr, "no list\n");
        return 1;
    }
    // bottom is the largest contentY; a list shorter than the view makes it negative, the scroll
    // loop then runs no frames, and report prints "no frames".
    const double bottom = rows->property("contentHeight").toDouble() - rows->height();
    std::printf("today rows: %d, list height %.0f\n", int(rows->property("count").toInt()),
                bottom + rows->height());

    std::vector<double> scroll;
    QElapsedTimer timer;
    for (int pass = 0; pass < 2; ++pass) {
        // The first pass scrolls down 6 points per frame and the second back up, each frame timed
        // from event processing through the grab.
        for (double y = 0; y <= bottom; y += 6) {
            rows->setProperty("contentY", pass == 0 ? y : bottom - y);
            timer.start();
            QCoreApplication::processEvents();
            view.grab();
            scroll.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
    }
    report("scroll Today (6 pt/frame)", scroll);

    std::vector<double> typing;
    QQuickItem* input = below(page, QStringLiteral("quickAddInput"));
    const QString line = QStringLiteral("write report next friday 9:30am #work p1");
    // One timed frame per prefix: the 40-character line gives 40 frames.
    for (qsizetype n = 1; n <= line.size(); ++n) {
        timer.start();
        input->setProperty("text", line.left(n));
        // Setting text from code does not emit textEdited, so it is invoked by hand, as a typed
        // key would emit it.
        QMetaObject::invokeMethod(input, "textEdited");
        QCoreApplication::processEvents();
        view.grab();
        typing.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    report("quick add, a key per frame", typing);
    return 0;
}
